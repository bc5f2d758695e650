#!/usr/bin/env bash
# Fails unless the program's export table holds exactly the message-filter
# forwarder, under its decorated standard-call name, at the forwarder's address.
set -euo pipefail
exe=$1
dump=$(i686-w64-mingw32-objdump -p "$exe")
names=$(awk '/\[Ordinal\/Name Pointer\] Table/ {f = 1; next} f && /\[/ {print $NF; next} f {exit}' <<<"$dump")
if [ "$names" != "_ChangeWindowMessageFilter@8" ]; then
  echo "$exe exports [$names], expected [_ChangeWindowMessageFilter@8]" >&2
  exit 1
fi
base=$(awk '$1 == "ImageBase" {print $2}' <<<"$dump")
rva=$(awk '/Export RVA/ {print $(NF - 2)}' <<<"$dump")
symbol=$(i686-w64-mingw32-nm "$exe" | awk '$3 == "_ChangeWindowMessageFilterForwarder@8" {print $1}')
if [ -z "$symbol" ] || [ $((16#$base + 16#$rva)) -ne $((16#$symbol)) ]; then
  echo "$exe: the export does not point at ChangeWindowMessageFilterForwarder" >&2
  exit 1
fi
