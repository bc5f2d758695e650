#!/usr/bin/env bash
# Runs a Windows program under Wine for ctest (the cross-compiling
# emulator). Under heavy load Wine's own loader now and then dies of SIGSEGV
# while a process ends, after the program's work is done (measured: about 1
# start in 150 at a load of 18 on 8 cores, with a test that had passed). That
# is a Linux signal to the wine process (exit status 139), never a fault of
# the program, which ends with its Windows exception code instead; such a
# run is repeated once.
wine "$@"
status=$?
if [ "$status" -eq 139 ]; then
  echo "wine-run: wine itself died of SIGSEGV; running the program again" >&2
  wine "$@"
  status=$?
fi
exit "$status"
