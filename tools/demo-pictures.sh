#!/usr/bin/env bash
# Prints a folder holding the demo pictures of the local run, the end-to-end
# test and the matting benchmark: astronaut.png (public-domain NASA portrait),
# coffee.png, horse.png, chelsea.png, grass.png, brick.png and gravel.png
# (CC0), from the data folder of Debian's python3-skimage. The package is
# fetched with apt-get download and unpacked with dpkg-deb, never installed,
# into the dependency cache, once per package version.
set -euo pipefail

package=python3-skimage
version=$(apt-cache policy "$package" | awk '/Candidate:/ {print $2}')
if [ -z "$version" ] || [ "$version" = "(none)" ]; then
  echo "demo-pictures: apt knows no $package (run apt-get update)" >&2
  exit 1
fi
folder=${XDG_CACHE_HOME:-$HOME/.cache}/snipvera-deps/demo-pictures-${version//[^A-Za-z0-9.+-]/_}
pictures=(astronaut.png coffee.png horse.png chelsea.png grass.png brick.png gravel.png)
if [ -f "$folder/.complete" ]; then
  echo "$folder"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get download -qq "$package=$version" >/dev/null 2>&1) || {
  echo "demo-pictures: apt-get download $package=$version failed" >&2
  exit 1
}
dpkg-deb -x "$work"/"$package"_*.deb "$work/tree"
data=$work/tree/usr/lib/python3/dist-packages/skimage/data
rm -rf "$folder"
mkdir -p "$folder"
for p in "${pictures[@]}"; do
  cp "$data/$p" "$folder/$p"
done
touch "$folder/.complete"
echo "$folder"
