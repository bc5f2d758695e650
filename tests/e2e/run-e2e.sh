#!/usr/bin/env bash
# Runs e2e_test.py in a fresh Wine prefix of its own (BUILD_DIR/e2e/prefix)
# on an X server of its own, whatever display and prefix the caller has
# (ctest runs inside the tests' prefix and display).
#   tests/e2e/run-e2e.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
prefix=$build/e2e/prefix
rm -rf "$build/e2e"
mkdir -p "$build/e2e"
exec env -u SNIPVERA_UNDER_XVFB -u DISPLAY SNIPVERA_WINEPREFIX="$prefix" \
  bash "$repo/tools/with-wine.sh" "$build" /usr/bin/python3 "$here/e2e_test.py" "$build"
