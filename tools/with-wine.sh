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

# Wine links the user's Desktop, Documents, Pictures, ... to the host
# user's home (and links them again after an update of Wine): programs run
# here save into plain folders of the prefix instead.
for folder in "$WINEPREFIX"/drive_c/users/*/*; do
  if [ -L "$folder" ]; then rm -f "$folder" && mkdir "$folder"; fi
done

# A prefix made by an older version of this script gets the settings again.
stamp=$WINEPREFIX/.snipvera-ready-3
if [ ! -f "$stamp" ]; then
  fonts=$WINEPREFIX/drive_c/windows/Fonts
  mkdir -p "$fonts"
  cp -f /usr/share/wine/fonts/*.ttf "$fonts/"
  cp -f /usr/share/fonts/truetype/liberation/LiberationSans-*.ttf "$fonts/"
  cp -f /usr/share/fonts/truetype/wqy/wqy-microhei.ttc "$fonts/"
  # "Managed"="N": Xvfb runs no window manager, and Wine would wait for
  # one (two seconds) every time a top-level window goes. "ShowDotFiles":
  # Wine would hide files and folders whose names begin with a dot, and the
  # folder dialog could not reach anything below one (a checkout under
  # ~/.cache, say). WenQuanYi Micro Hei gives the skins' font its CJK
  # glyphs, and those of the system's own dialogs: linked to Tahoma and
  # Tahoma Bold (Wine's "MS Shell Dlg" and caption fonts; a link names one
  # face) for the text GDI draws, and as Uniscribe's fallback for the Han,
  # Kana and Hangul scripts (values named by the script's tag in hex) for
  # the text of edit boxes.
  reg=$(mktemp --suffix=.reg)
  cat >"$reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine]
"ShowDotFiles"="Y"

[HKEY_CURRENT_USER\Software\Wine\Uniscribe\Fallback]
"696e6168"="WenQuanYi Micro Hei"
"616e616b"="WenQuanYi Micro Hei"
"676e6168"="WenQuanYi Micro Hei"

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
  for face in Tahoma 'Tahoma Bold'; do
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v "$face" \
      /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei' /f >>"$bootlog" 2>&1 </dev/null
  done
  rm -f "$WINEPREFIX/.snipvera-ready-2"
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
