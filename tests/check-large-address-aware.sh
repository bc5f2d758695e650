#!/usr/bin/env bash
# Fails unless each executable is marked large-address-aware, which gives a
# 32-bit program up to 4 GB of address space on 64-bit Windows (the canvas
# and the batch rows hold pictures of 48 MB each).
set -euo pipefail
status=0
for exe in "$@"; do
  if ! grep -q "large address aware" <<<"$(i686-w64-mingw32-objdump -p "$exe")"; then
    echo "$exe is not large-address-aware" >&2
    status=1
  fi
done
exit $status
