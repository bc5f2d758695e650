#!/usr/bin/env bash
# Starts the built program under Wine against local stand-in services: the
# matting service of tests/fixtures runs on 127.0.0.1 and the program
# folder's Config.ini [Hosts] points the program at it. Without a display of
# its own the program runs on a private X server.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
state=$build/run-services
fixturectl="/usr/bin/python3 $repo/tests/fixtures/fixturectl.py"

$fixturectl start matting --state-dir "$state"
trap '$fixturectl stop matting --state-dir "$state"' EXIT
port=$(cat "$state/matting.port")

/usr/bin/python3 - "$build/bin/Config.ini" "http://127.0.0.1:$port/snipvera/cutout.py" <<'PY'
import configparser, sys
path, url = sys.argv[1], sys.argv[2]
config = configparser.ConfigParser(interpolation=None)
config.optionxform = str
config.read(path, encoding="utf-8")
if not config.has_section("Hosts"):
    config.add_section("Hosts")
config.set("Hosts", "Matting", url)
with open(path, "w", encoding="utf-8") as f:
    config.write(f, space_around_delimiters=False)
PY

if [ -n "${DISPLAY:-}" ]; then export SNIPVERA_UNDER_XVFB=1; fi
"$here/with-wine.sh" "$build" wine "$build/bin/Snipvera.exe"
