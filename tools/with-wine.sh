#!/usr/bin/env bash
# Runs a command with a 32-bit Wine prefix inside the build folder, under a
# private X server (Xvfb), and stops that prefix's wineserver afterwards.
#   tools/with-wine.sh BUILD_DIR command [args...]
# SNIPVERA_WINEPREFIX names another prefix (the local run's, the end-to-end
# test's) in place of the tests' BUILD_DIR/wineprefix.
set -euo pipefail

build=$(mkdir -p "$1" && cd "$1" && pwd)
shift
export WINEPREFIX=${SNIPVERA_WINEPREFIX:-$build/wineprefix}
bootlog=$build/wineboot.log
if [ -n "${SNIPVERA_WINEPREFIX:-}" ]; then bootlog=$WINEPREFIX.boot.log; fi
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

if [ -z "${SNIPVERA_UNDER_XVFB:-}" ]; then
  export SNIPVERA_UNDER_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build" "$@"
fi

mkdir -p "$WINEPREFIX"
wineserver -p
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
# wineboot's helpers outlive it; their output must not reach the caller's
# pipes, or a test runner waits on them for ever.
wineboot -i >"$bootlog" 2>&1 </dev/null

stamp=$WINEPREFIX/.snipvera-ready-2
if [ ! -f "$stamp" ]; then
  fonts=$WINEPREFIX/drive_c/windows/Fonts
  mkdir -p "$fonts"
  cp -f /usr/share/wine/fonts/*.ttf "$fonts/"
  cp -f /usr/share/fonts/truetype/liberation/LiberationSans-*.ttf "$fonts/"
  cp -f /usr/share/fonts/truetype/wqy/wqy-microhei.ttc "$fonts/"
  # "Managed"="N": Xvfb runs no window manager, and Wine would wait for
  # one (two seconds) every time a top-level window goes. WenQuanYi Micro
  # Hei gives the skins' font its CJK glyphs.
  reg=$(mktemp --suffix=.reg)
  cat >"$reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Decorated"="N"
"Managed"="N"

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes]
"Arial"="Liberation Sans"
"Microsoft YaHei"="WenQuanYi Micro Hei"
"Segoe UI"="Liberation Sans"

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\Fonts]
"Liberation Sans (TrueType)"="LiberationSans-Regular.ttf"
"Liberation Sans Bold (TrueType)"="LiberationSans-Bold.ttf"
"WenQuanYi Micro Hei (TrueType)"="wqy-microhei.ttc"
REG
  wine regedit /S "$(winepath -w "$reg")" >>"$bootlog" 2>&1 </dev/null
  rm -f "$reg"
  touch "$stamp"
fi

# Web addresses the programs open (ShellExecute "open" of http and https
# goes to Wine's winebrowser, which runs the first program of the
# WineBrowser "Browsers" list) are appended to $WINEPREFIX/opened-urls.txt
# by a recorder in place of a browser. The local run asks for the user's
# browser with SNIPVERA_REAL_BROWSER=1 when its prefix is made.
urls_stamp=$WINEPREFIX/.snipvera-url-recorder
if [ -z "${SNIPVERA_REAL_BROWSER:-}" ] && [ ! -f "$urls_stamp" ]; then
  cat >"$WINEPREFIX/record-url.sh" <<'SH'
#!/bin/sh
printf '%s\n' "$*" >>"$(dirname "$0")/opened-urls.txt"
SH
  chmod +x "$WINEPREFIX/record-url.sh"
  wine reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /d "$WINEPREFIX/record-url.sh" /f \
    >>"$bootlog" 2>&1 </dev/null
  touch "$urls_stamp"
fi

"$@"
