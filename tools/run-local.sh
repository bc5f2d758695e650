#!/usr/bin/env bash
# Starts the built program under Wine against local stand-in services: the
# matting service, the account service (its plain port is the client host,
# its TLS port the service host) and the statistics service of tests/fixtures
# run on 127.0.0.1, and the program folder's Config.ini [Hosts] points the
# program at them. The configuration stand-in names the matting stand-in, so
# cut-outs stay local once the remote configuration has answered. Without a
# display of its own the program runs on a private X server.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
state=$build/run-services
fixturectl="/usr/bin/python3 $repo/tests/fixtures/fixturectl.py"
services=(matting account stat)

stop_services() {
  for name in "${services[@]}"; do $fixturectl stop "$name" --state-dir "$state" || true; done
}
trap stop_services EXIT
for name in "${services[@]}"; do $fixturectl start "$name" --state-dir "$state"; done
port=$(cat "$state/matting.port")

/usr/bin/python3 - "$build/bin/Config.ini" "http://127.0.0.1:$port/snipvera/cutout.py" \
  "127.0.0.1:$(cat "$state/account.port")" "127.0.0.1:$(cat "$state/account.tlsport")" \
  "127.0.0.1:$(cat "$state/stat.port")" <<'PY'
import configparser, sys
path, url, client, service, stat = sys.argv[1:6]
config = configparser.ConfigParser(interpolation=None)
config.optionxform = str
config.read(path, encoding="utf-8")
if not config.has_section("Hosts"):
    config.add_section("Hosts")
config.set("Hosts", "Matting", url)
config.set("Hosts", "Client", client)
config.set("Hosts", "Service", service)
config.set("Hosts", "Stat", stat)
# The account stand-in's plain port also serves the feedback page.
config.set("Hosts", "Feedback", client)
with open(path, "w", encoding="utf-8") as f:
    config.write(f, space_around_delimiters=False)
PY

# The update host and the tool site: [Hosts] "Update" and "ToolSite". The
# update stand-in offers version 9.0.0.0 (SNIPVERA_UPDATE_VERSION), so the
# first start of a day offers the update; the tool site serves the test
# toolbox.
update_services=(update toolbox)
stop_update_services() {
  for name in "${update_services[@]}"; do $fixturectl stop "$name" --state-dir "$state" || true; done
}
trap 'stop_services; stop_update_services' EXIT
for name in "${update_services[@]}"; do $fixturectl start "$name" --state-dir "$state"; done
/usr/bin/python3 - "$build/bin/Config.ini" "127.0.0.1:$(cat "$state/update.port")" \
  "127.0.0.1:$(cat "$state/toolbox.port")" <<'PY'
import configparser, sys
path, update, toolsite = sys.argv[1:4]
config = configparser.ConfigParser(interpolation=None)
config.optionxform = str
config.read(path, encoding="utf-8")
if not config.has_section("Hosts"):
    config.add_section("Hosts")
config.set("Hosts", "Update", update)
config.set("Hosts", "ToolSite", toolsite)
with open(path, "w", encoding="utf-8") as f:
    config.write(f, space_around_delimiters=False)
PY

if [ -n "${DISPLAY:-}" ]; then export SNIPVERA_UNDER_XVFB=1; fi
"$here/with-wine.sh" "$build" wine "$build/bin/Snipvera.exe"
