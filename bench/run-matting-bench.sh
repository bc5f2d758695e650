#!/usr/bin/env bash
# Prints the matting body benchmark beside its Python reference.
#   bench/run-matting-bench.sh BUILD_DIR   (inside tools/with-wine.sh)
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
printf '%-6s %12s %12s %12s %12s %8s\n' "MB" "ours MB/s" "python MB/s" "ours peak" "python peak" "ratio"
for mb in 1 5 20; do
  read -r _ ours_rate ours_peak ours_len < <(wine "$build/bin/matting_body_bench.exe" "$mb" | tr -d '\r')
  read -r _ py_rate py_peak py_len < <(/usr/bin/python3 "$here/matting_body_reference.py" "$mb")
  ratio=$(awk -v a="$ours_rate" -v b="$py_rate" 'BEGIN { printf "%.2f", a / b }')
  printf '%-6s %12s %12s %11sx %11sx %8s\n' "$mb" "$ours_rate" "$py_rate" "$ours_peak" "$py_peak" "$ratio"
  # The bodies differ only in the time stamp and the escaped signature.
  if (( ours_len - py_len > 8 || py_len - ours_len > 8 )); then
    echo "  body sizes differ: $ours_len vs $py_len" >&2
  fi
done
