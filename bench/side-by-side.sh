#!/usr/bin/env bash
# Times several builds of inbreed at the same moment on the same pedigree, so that on a
# machine shared with other work each meets the same load: every round starts them together
# and waits for all. Prints one line per run: file, program, round, the 1-minute load at the
# start, wall and user seconds, peak memory.
#
#   bench/side-by-side.sh PEDIGREE INBREED...
#
# THREADS (default 1) threads each, RUNS (default 3) rounds; outputs go to a temporary folder
# that is removed at the end.
set -euo pipefail
pedigree=${1:?the pedigree file}
shift
[ $# -ge 1 ] || { echo "name at least one inbreed program" >&2; exit 2; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for ((run = 1; run <= ${RUNS:-3}; ++run)); do
  load=$(cut -d' ' -f1 /proc/loadavg)
  i=0
  for program in "$@"; do
    i=$((i + 1))
    /usr/bin/time -f "$(basename "$pedigree") $program run $run load $load %e s user %U s %M KB" \
      nice "$program" inbreeding "$pedigree" --threads "${THREADS:-1}" -q -o "$out/$i.csv" &
  done
  wait
done
