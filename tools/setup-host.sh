#!/usr/bin/env bash
# Installs what the build and the test run need on a Debian 12 machine.
# Idempotent: a machine that already has everything costs one dpkg query.
set -euo pipefail

packages=(
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686
  mingw-w64-i686-dev libz-mingw-w64-dev
  cmake make ninja-build dpkg-dev pkg-config
  wine wine32:i386 fonts-wine fonts-liberation fonts-wqy-microhei xvfb xauth
  googletest python3 python3-olefile python3-cryptography
  imagemagick xdotool libvips-tools
  python3-opencv opencv-data
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

need_update=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  need_update=1
fi

# Third-party sources are built from Debian's own source packages.
src_list=/etc/apt/sources.list.d/snipvera-src.sources
if ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  . /etc/os-release
  cat > "$src_list" <<SRC
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: ${VERSION_CODENAME:-bookworm}
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  need_update=1
fi

if (( ${#missing[@]} )) || (( need_update )) || ! apt-cache showsrc curl >/dev/null 2>&1 \
   || [ -z "$(apt-cache showsrc curl 2>/dev/null)" ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  if (( ${#missing[@]} )); then
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
fi
