#!/usr/bin/env bash
# Fails when an executable imports a DLL that Windows itself does not ship.
set -euo pipefail
allowed='^(kernel32|user32|gdi32|gdiplus|advapi32|shell32|shlwapi|ole32|oleaut32|comctl32|comdlg32|wininet|ws2_32|crypt32|bcrypt|secur32|version|winmm|urlmon|dbghelp|msvcrt|imm32|msimg32|uxtheme|dwmapi|normaliz|iphlpapi|psapi|userenv|wtsapi32|setupapi|rpcrt4|ntdll|shcore|duikitu)\.dll$'
status=0
for exe in "$@"; do
  while read -r dll; do
    if ! echo "$dll" | tr 'A-Z' 'a-z' | grep -Eq "$allowed"; then
      echo "$exe imports $dll, which is not part of Windows" >&2
      status=1
    fi
  done < <(i686-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ {print $3}')
done
exit $status
