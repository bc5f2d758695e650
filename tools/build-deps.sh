#!/usr/bin/env bash
# Builds the third-party libraries (jsoncpp, libcurl, pugixml, libjpeg-turbo,
# GoogleTest) from Debian's source packages, static, for i686 Windows, once per
# combination of versions, toolchain and this script. Prints the prefix.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
toolchain=$here/cmake/mingw-i686.cmake
cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/snipvera-deps

src_version() {
  apt-cache showsrc "$1" | awk '/^Version:/ {print $2}' | sort -V | tail -n 1
}
jsoncpp_v=$(src_version libjsoncpp)
curl_v=$(src_version curl)
pugixml_v=$(src_version pugixml)
jpeg_v=$(src_version libjpeg-turbo)
gtest_v=$(dpkg-query -W -f='${Version}' googletest)
for v in jsoncpp_v curl_v pugixml_v jpeg_v gtest_v; do
  [ -n "${!v}" ] || { echo "build-deps: no version for ${v%_v}" >&2; exit 1; }
done

key=$( { echo "$jsoncpp_v $curl_v $pugixml_v $jpeg_v $gtest_v"
         i686-w64-mingw32-g++-posix --version | head -n 1
         dpkg-query -W -f='${Version}' libz-mingw-w64-dev
         cat "$toolchain" "$0"; } | sha256sum | cut -c1-16)
prefix=$cache_root/$key
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

work=$(mktemp -d)
log=$work/build.log
# Every step below runs under errexit (none is part of an || list, which
# would switch it off); a failed one ends the script here.
trap 'status=$?
      if [ "$status" != 0 ]; then echo "build-deps: failed, last lines of $log:" >&2; tail -n 40 "$log" >&2; fi
      rm -rf "$work"' EXIT
rm -rf "$prefix"
mkdir -p "$prefix"
jobs=$(nproc)

cmake_build() { # source-dir build-name extra-args...
  local src=$1 name=$2; shift 2
  cmake -S "$src" -B "$work/build-$name" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DSNIPVERA_DEPS_PREFIX="$prefix" "$@" >>"$log" 2>&1
  cmake --build "$work/build-$name" -j "$jobs" >>"$log" 2>&1
  cmake --install "$work/build-$name" >>"$log" 2>&1
}

fetch() { # source-package version -> prints the unpacked folder
  local pkg=$1 ver=$2
  mkdir -p "$work/src-$pkg"
  (cd "$work/src-$pkg" && apt-get source -qq "$pkg=$ver" >>"$log" 2>&1) || return 1
  find "$work/src-$pkg" -mindepth 1 -maxdepth 1 -type d | head -n 1
}

echo "build-deps: building into $prefix" >&2
src=$(fetch libjsoncpp "$jsoncpp_v")
cmake_build "$src" jsoncpp -DJSONCPP_WITH_TESTS=OFF -DJSONCPP_WITH_POST_BUILD_UNITTEST=OFF \
  -DJSONCPP_WITH_PKGCONFIG_SUPPORT=OFF -DBUILD_STATIC_LIBS=ON -DBUILD_OBJECT_LIBS=OFF

src=$(fetch pugixml "$pugixml_v")
cmake_build "$src" pugixml -DPUGIXML_BUILD_TESTS=OFF

src=$(fetch curl "$curl_v")
cmake_build "$src" curl -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DHTTP_ONLY=ON \
  -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_DISABLE_LDAP=ON -DCURL_DISABLE_LDAPS=ON \
  -DUSE_LIBIDN2=OFF -DUSE_WIN32_IDN=OFF -DUSE_NGHTTP2=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF \
  -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF -DCURL_USE_LIBPSL=OFF -DENABLE_MANUAL=OFF \
  -DCURL_ZLIB=ON -DZLIB_USE_STATIC_LIBS=ON -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none

# The JPEG decoder behind thumbnails (its scaled decode); the plain C
# build, which needs no assembler.
src=$(fetch libjpeg-turbo "$jpeg_v")
cmake_build "$src" libjpeg-turbo -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF \
  -DWITH_SIMD=OFF

cmake_build /usr/src/googletest googletest -Dgtest_disable_pthreads=OFF

touch "$prefix/.complete"
echo "$prefix"
