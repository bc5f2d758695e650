#!/usr/bin/env bash
# Starts the built program under Wine. Without a display of its own it runs
# on a private X server.
set -euo pipefail
build=$(cd "$1" && pwd)
if [ -n "${DISPLAY:-}" ]; then export SNIPVERA_UNDER_XVFB=1; fi
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/with-wine.sh" "$build" wine "$build/bin/Snipvera.exe"
