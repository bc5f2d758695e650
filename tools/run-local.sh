#!/usr/bin/env bash
# Starts the built program under Wine against local stand-in services on
# 127.0.0.1 (tools/local-services.sh): every stand-in runs on a free port with
# its state and log in BUILD_DIR/run-services, and the program folder's
# Config.ini [Hosts] points the program at them (other sections are kept).
# The program runs in a Wine prefix of its own (BUILD_DIR/run-prefix, not the
# tests'), on the user's display when DISPLAY is set, else on a private X
# server. When it ends, or
# on Ctrl+C, the stand-ins and the prefix's wineserver stop.
#   tools/run-local.sh BUILD_DIR [--lcid N] [--offer-update]
#     --lcid N          the language of the user's Config.ini [Setting] "LCID",
#                       a Windows locale id the program knows (1033 English, the
#                       default; 2052 Simplified Chinese, 1028 Traditional
#                       Chinese, 1041 Japanese, ...)
#     --offer-update    the update stand-in offers a newer version
set -euo pipefail
build=$(cd "$1" && pwd)
shift
here=$(cd "$(dirname "$0")" && pwd)
lcid=1033
offer_update=
while (( $# )); do
  case $1 in
    --lcid) lcid=$2; shift 2 ;;
    --offer-update) offer_update=--offer-update; shift ;;
    *) echo "run-local: unknown switch $1" >&2; exit 2 ;;
  esac
done
# The locale ids the program maps to a language file (1025 to 16385 in
# steps of 1024: the Arabic locales); any other id would quietly give English.
case $lcid in
  1028|1031|1033|1034|1036|1041|1042|1046|1049|1057|2052|2070) ;;
  *)
    if ! [[ $lcid =~ ^[0-9]+$ ]] || (( lcid < 1025 || lcid > 16385 || (lcid - 1025) % 1024 != 0 )); then
      echo "run-local: --lcid $lcid is not a locale id the program knows" \
        "(1033 English, 2052 Simplified Chinese, 1028 Traditional Chinese, 1041 Japanese," \
        "1042 Korean, 1025 Arabic, 1036 French, 1031 German, 1034 Spanish, 1046 or 2070" \
        "Portuguese, 1049 Russian, 1057 Indonesian)" >&2
      exit 2
    fi ;;
esac

state=$build/run-services
prefix=$build/run-prefix
# The stand-ins live as long as a long session; stopping the run stops them.
lifetime=43200
stop_services() {
  bash "$here/local-services.sh" stop "$state"
  WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
}
trap stop_services EXIT
trap 'exit 130' INT TERM
bash "$here/local-services.sh" start "$state" "$build/bin" "$lifetime" $offer_update
write_ini="/usr/bin/python3 $here/write-ini.py"

# --- the program's prefix, language and demo pictures -----------------------
# The prefix's shell folders (Pictures, Desktop, ...) may be links to the
# host user's home folders: nothing is written there. The demo pictures go
# to a folder of the run tree, the program's current folder, where its file
# dialog opens.
pictures=$build/run-pictures
mkdir -p "$pictures"
cp -f "$(bash "$here/demo-pictures.sh")"/*.png "$pictures/"
export SNIPVERA_WINEPREFIX=$prefix SNIPVERA_REAL_BROWSER=1
if [ -n "${DISPLAY:-}" ]; then export SNIPVERA_UNDER_XVFB=1; fi
"$here/with-wine.sh" "$build" true  # makes the prefix on the first run
user_folder=$(find "$prefix/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)
$write_ini "$user_folder/AppData/Roaming/Snipvera/Config.ini" Setting "LCID=$lcid"

echo "run-local: stand-ins on 127.0.0.1 (logs in $state):"
while read -r name; do echo "  $name on port $(cat "$state/$name.port")"; done <"$state/services.list"
echo "run-local: what is simulated:"
sed 's/^/  /' "$state/simulated.txt"
echo "run-local: demo pictures (scikit-image's data: astronaut.png public domain, NASA;"
echo "  the others CC0) in $pictures, where the file dialog opens"
echo "run-local: Wine prefix $prefix; the user's Config.ini LCID $lcid"

cd "$pictures"
"$here/with-wine.sh" "$build" bash -c '
  x="DISPLAY=$DISPLAY${XAUTHORITY:+ XAUTHORITY=$XAUTHORITY}"
  echo "run-local: Snipvera.exe on display $DISPLAY; from another shell, a screenshot:"
  echo "  $x import -window root shot.png"
  echo "  and a click: $x xdotool mousemove X Y click 1"
  wine "$1"' run-local "$build/bin/Snipvera.exe"
