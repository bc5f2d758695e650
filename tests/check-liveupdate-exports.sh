#!/usr/bin/env bash
# Fails unless LiveUpdate.dll exports exactly "UpdateEx", undecorated.
set -euo pipefail
dll=$1
dump=$(i686-w64-mingw32-objdump -p "$dll")
names=$(awk '/\[Ordinal\/Name Pointer\] Table/ {f = 1; next} f && /\[/ {print $NF; next} f {exit}' <<<"$dump")
if [ "$names" != "UpdateEx" ]; then
  echo "$dll exports [$names], expected [UpdateEx]" >&2
  exit 1
fi
