#!/usr/bin/env bash
# Checks the spinning program: it stops by itself when its time is up, refuses to start with no
# time given, and leaves no process spinning when it is stopped by a signal or killed outright.
#
#   bench/busy-test.sh BUSY_BINARY
set -uo pipefail
busy=${1:?the busy program}
out=$(mktemp)
parent=
# A check that fails leaves nothing running, which would hold the test's output open.
trap '[ -n "$parent" ] && kill -9 "$parent" 2> /dev/null; rm -f "$out"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# A process counts as stopped when it is gone or a zombie (dead, not yet reaped by its reaper).
spinning() {
  local pid state
  for pid in "$@"; do
    state=$(ps -o stat= -p "$pid" 2> /dev/null) || continue
    [[ $state == Z* ]] || return 0
  done
  return 1
}
children() { cut -d: -f3 "$out"; }

"$busy" --processes 2 > /dev/null 2>&1 && fail "started with no --seconds"

start=$SECONDS
timeout 20 "$busy" --processes 2 --seconds 1 > "$out" || fail "did not stop by itself after 1 s"
(( SECONDS - start <= 5 )) || fail "took $((SECONDS - start)) s for 1 s"
[ "$(children | wc -w)" = 2 ] || fail "did not name its 2 processes: $(cat "$out")"
spinning $(children) && fail "processes left after the time was up"

for signal in TERM INT KILL; do
  : > "$out"  # emptied here, so that the last round's names are never read as this one's
  "$busy" --processes 2 --seconds 60 > "$out" &
  parent=$!
  for _ in $(seq 50); do [ -s "$out" ] && break; sleep 0.1; done
  pids=$(children)
  spinning $pids || fail "no process spinning before SIG$signal"
  kill -"$signal" "$parent"
  wait "$parent" 2> /dev/null
  for _ in $(seq 50); do spinning $pids || break; sleep 0.1; done
  spinning $pids && { kill -9 $pids; fail "processes left spinning after SIG$signal to the program"; }
  parent=
done
echo "busy: all checks passed"
