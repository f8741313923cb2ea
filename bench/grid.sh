#!/usr/bin/env bash
# The benchmark grid: `inbreed inbreeding` on every generated shape at 10^5, 10^6 and 10^7
# animals on 1 and 15 threads; the 10^6 shapes again with 8 busy processes beside; `ainverse`
# and `relationship --pairs` on every 10^6 shape, `mate` of 1,000 sires x 100,000 dams; 10^8
# dairy; and, where PEER_LIB names a folder holding the R package pedigreemm
# (bench/install-peers.sh), pedigreemm's inbreeding on the same files. Writes Markdown tables
# ready for bench/RESULTS.md, with the load beside every figure.
#
#   bench/grid.sh [--quick] [--budget SECONDS] BUILD_FOLDER [OUT.md]
#
# BUILD_FOLDER is a Release build configured with -DINBREED_BENCH=ON. --quick times 10^5 and
# 10^6 only. The pedigrees are generated once into bench-pedigrees/ (BENCH_PEDIGREES names
# another folder) and reused from there. Each cell is the best of 3 runs at 10^5, of 2 at
# 10^6, one run above; each run has a time cap (60 s at 10^5, 120 s at 10^6, 300 s above) and
# a capped cell reads "over N s". Cells are timed in order of importance, and a cell whose
# estimate (from the same cell at the size below) would take the timing past the budget (1,500 s
# unless --budget says) or past twice its cap is left out; the output lists what was left out.
set -uo pipefail
quick=false
budget=1500
while [ $# -gt 0 ]; do
  case $1 in
    --quick) quick=true; shift ;;
    --budget) budget=${2:?--budget takes seconds}; shift 2 ;;
    *) break ;;
  esac
done
build=${1:?usage: bench/grid.sh [--quick] [--budget SECONDS] BUILD_FOLDER [OUT.md]}
out=${2:-/dev/stdout}
here=$(cd "$(dirname "$0")" && pwd)
bench=$build/bench/inbreed_bench
busy=$build/bench/busy
for program in "$build/inbreed" "$bench" "$busy"; do
  [ -x "$program" ] || { echo "grid: no $program; build with: cmake -S . -B $build -DCMAKE_BUILD_TYPE=Release -DINBREED_BENCH=ON && cmake --build $build -j" >&2; exit 2; }
done
folder=${BENCH_PEDIGREES:-bench-pedigrees}
mkdir -p "$folder"
work=$(mktemp -d)
busy_pid=
trap '[ -n "$busy_pid" ] && kill "$busy_pid" 2> /dev/null; rm -rf "$work"' EXIT
source "$here/candidates.sh"
note() { echo "grid: $*" >&2; }

# The shapes: a key, and the generator's options for it.
keys=(dairy cohorts1 cohorts5 cohorts20 cohorts50 everymale random closed chain shuffled)
declare -A options=(
  [dairy]="--shape dairy"
  [cohorts1]="--shape cohorts --males-used 0.01"
  [cohorts5]="--shape cohorts --males-used 0.05"
  [cohorts20]="--shape cohorts --males-used 0.2"
  [cohorts50]="--shape cohorts --males-used 0.05 --generations 50 --parent-cohorts 5"
  [everymale]="--shape cohorts --males-used 1"
  [random]="--shape random"
  [closed]="--shape closed --population 1000 --parent-cohorts 2"
  [chain]="--shape chain"
  [shuffled]="--shape dairy --unsorted"
)
sizes=(100000 1000000)
$quick || sizes+=(10000000)
cap_of() { case $1 in 100000) echo 60 ;; 1000000) echo 120 ;; *) echo 300 ;; esac; }
runs_of() { case $1 in 100000) echo 3 ;; 1000000) echo 2 ;; *) echo 1 ;; esac; }
power() { case $1 in 100000) echo "10^5" ;; 1000000) echo "10^6" ;; 10000000) echo "10^7" ;; 100000000) echo "10^8" ;; *) echo "$1" ;; esac; }

# Results by "what|shape|size|threads": time (seconds, "over N s", or why not run), peak MB,
# bytes per animal beyond the input, load, and each shape's name and path.
declare -A time peak beyond load name path sires
left_out=()

# --- The pedigrees, generated where not kept yet, and their side files.
prepared=$SECONDS
prepare() {  # key, size
  local file
  IFS=$'\t' read -r file name[$1] < <("$bench" ${options[$1]} --sizes "$2" --folder "$folder" --prepare)
  [ -s "$file" ] || { note "cannot generate $1 at $2"; exit 1; }
  path[$1|$2]=$file
  # The number of sires, counted once and kept beside the file.
  if [ "$2" -le 10000000 ]; then
    [ -s "$file.sires" ] || tail -n +2 "$file" | cut -d, -f2 | awk '$0 != "" && !seen[$0]++ { n++ } END { print n + 0 }' > "$file.sires"
    sires[$1|$2]=$(cat "$file.sires")
  fi
}
for size in "${sizes[@]}"; do
  for key in "${keys[@]}"; do prepare "$key" "$size"; done
done
$quick || prepare dairy 100000000
million=1000000
for key in "${keys[@]}"; do random_pairs "${path[$key|$million]}" "$million" 5000 > "$work/pairs-$key.csv"; done
youngest "${path[cohorts5|$million]}" 2 1000 > "$work/sires.txt"
youngest "${path[cohorts5|$million]}" 3 100000 > "$work/dams.txt"
note "pedigrees ready in $((SECONDS - prepared)) s"

peer=
if [ -n "${PEER_LIB:-}" ]; then
  if Rscript -e 'suppressPackageStartupMessages(library(pedigreemm, lib.loc = commandArgs(TRUE)[1]))' "$PEER_LIB" > /dev/null 2>&1; then
    peer=$(Rscript -e 'cat(format(packageVersion("pedigreemm", lib.loc = commandArgs(TRUE)[1])))' "$PEER_LIB")
  else
    note "pedigreemm does not load from $PEER_LIB: left out"
  fi
  if [ -n "$peer" ] && [ ! -x /usr/bin/time ]; then
    note "no /usr/bin/time (Debian package time), which measures R's memory: pedigreemm left out"
    peer=
  fi
fi

# --- Timing.
started=$SECONDS
start_date=$(date -u '+%d %B %Y, %H:%M')
seconds_of() {  # a time cell: its seconds, or nothing when it has none
  [[ ${time[$1]:-} =~ ^[0-9.]+$ ]] && echo "${time[$1]}"
}
# Whether a cell estimated at ESTIMATE seconds (nothing: unknown, taken as small; "capped": the
# cell it is estimated from reached its cap) fits; else records why it is left out.
fits() {  # key, estimate, cap, what
  local estimate=${2:-0}
  case $estimate in
    capped | "not run")
      time[$1]="not run"
      left_out+=("$4: the cell it is estimated from was $([ "$estimate" = capped ] && echo "stopped at its cap" || echo "not run")")
      return 1
      ;;
  esac
  if awk -v e="$estimate" -v c="$3" 'BEGIN { exit !(e > 2 * c) }'; then
    time[$1]="not run"
    left_out+=("$4: estimated $(printf '%.0f' "$estimate") s, past twice the cap of $3 s")
    return 1
  fi
  if awk -v e="$estimate" -v c="$3" -v t=$((SECONDS - started)) -v b="$budget" 'BEGIN { if (e > c) e = c; exit !(t + e > b) }'; then
    time[$1]="not run"
    left_out+=("$4: estimated $(printf '%.0f' "$estimate") s, and $((SECONDS - started)) s of the budget of $budget s spent")
    return 1
  fi
}
# The estimate of a cell from another cell's seconds times a factor: "capped" or "not run" when
# that one was, nothing when it has no time (failed).
estimate() {  # other key, factor, runs
  local seconds
  if ! seconds=$(seconds_of "$1"); then
    case ${time[$1]:-} in
      over*) echo capped ;;
      "not run") echo "not run" ;;
    esac
    return 0
  fi
  awk -v s="$seconds" -v f="$2" -v r="$3" 'BEGIN { printf "%.1f", s * f * r }'
}

# One cell of inbreed: the timing tool's row, kept by its key.
cell() {  # key, shape, size, threads, command, further words...
  local key=$1 shape=$2 size=$3 threads=$4 command=$5 row t p b l
  shift 5
  row=$("$bench" ${options[$shape]} --sizes "$size" --threads "$threads" --runs "$(runs_of "$size")" \
    --cap "$(cap_of "$size")" --folder "$folder" --output "$work/output" --command "$command" -- "$@" 2> "$work/error" | tail -n 1)
  if [[ $row != "| "* ]]; then
    time[$key]="failed"
    left_out+=("$key: inbreed failed: $(head -c 300 "$work/error")")
    return
  fi
  IFS='|' read -r _ _ _ _ _ t p b l _ <<< "$row"
  time[$key]=$(echo $t)
  peak[$key]=$(echo $p)
  beyond[$key]=$(echo $b)
  load[$key]=$(echo $l)
  rm -rf "$work/output"*
  note "$key: ${time[$key]} (load ${load[$key]})"
}

# pedigreemm on one file: the call alone and with the reading, as bench/pedigreemm-inbreeding.R
# times them, and the peak memory of the R process.
peer_cell() {  # key, shape, size
  local key=$1 cap status result
  cap=$(cap_of "$3")
  /usr/bin/time -f "%M" -o "$work/peer-memory" timeout "$cap" \
    Rscript "$here/pedigreemm-inbreeding.R" "${path[$2|$3]}" "$PEER_LIB" > "$work/peer" 2> "$work/error"
  status=$?
  if [ "$status" = 124 ] || grep -q "Command terminated by signal" "$work/peer-memory"; then
    time[$key]="over $cap s"
  elif [ "$status" != 0 ]; then
    time[$key]="failed"
    left_out+=("$key: pedigreemm failed: $(tail -c 300 "$work/error")")
  else
    read -r reading call _ < "$work/peer"
    time[$key]=$call
    time[$key|reading]=$(awk -v r="$reading" -v c="$call" 'BEGIN { printf "%.3f", r + c }')
    peak[$key]=$(awk -v k="$(tail -n 1 "$work/peer-memory")" 'BEGIN { printf "%.1f", k * 1024 / 1e6 }')
  fi
  load[$key]=$(cut -d' ' -f1 /proc/loadavg)
  note "$key: ${time[$key]} (load ${load[$key]})"
}

# The inbreeding of every shape at SIZE on 1 and 15 threads, estimated from the size below.
inbreeding_cells() {  # size, below, threads...
  local size=$1 below=$2 threads key
  shift 2
  for threads in "$@"; do
    for key in "${keys[@]}"; do
      local e=
      [ -n "$below" ] && e=$(estimate "inbreeding|$key|$below|$threads" 12 "$(runs_of "$size")")
      fits "inbreeding|$key|$size|$threads" "$e" "$(cap_of "$size")" "inbreeding, $key, $(power "$size"), threads $threads" &&
        cell "inbreeding|$key|$size|$threads" "$key" "$size" "$threads" inbreeding
    done
  done
}

# pedigreemm on every shape at SIZE (one run a cell; it needs parents before offspring, so not
# on the shuffled lines), estimated from the size below.
peer_at() {  # size, below
  local key
  [ -n "$peer" ] || return 0
  for key in "${keys[@]}"; do
    [ "$key" = shuffled ] && continue
    local e=
    [ -n "$2" ] && e=$(estimate "pedigreemm|$key|$2|1" 12 1)
    fits "pedigreemm|$key|$1|1" "$e" "$(cap_of "$1")" "pedigreemm, $key, $(power "$1")" &&
      peer_cell "pedigreemm|$key|$1|1" "$key" "$1"
  done
}

# ainverse and relationship --pairs on every 10^6 shape, and mate on one, with THREADS.
commands_at() {  # threads
  local threads=$1 key
  for key in "${keys[@]}"; do
    fits "ainverse|$key|$million|$threads" "$(estimate "inbreeding|$key|$million|$threads" 1.5 2)" 120 "ainverse, $key, threads $threads" &&
      cell "ainverse|$key|$million|$threads" "$key" "$million" "$threads" ainverse
    fits "pairs|$key|$million|$threads" "$(estimate "inbreeding|$key|$million|$threads" 1.5 2)" 120 "relationship --pairs, $key, threads $threads" &&
      cell "pairs|$key|$million|$threads" "$key" "$million" "$threads" relationship --pairs "$work/pairs-$key.csv"
  done
  fits "mate|cohorts5|$million|$threads" "$(estimate "inbreeding|cohorts5|$million|$threads" 3 2)" 120 "mate, threads $threads" &&
    cell "mate|cohorts5|$million|$threads" cohorts5 "$million" "$threads" mate --sires "$work/sires.txt" --dams "$work/dams.txt" --best 3
}

# The 10^6 shapes on 15 threads with 8 busy processes beside.
busy_cells() {
  local key
  "$busy" --processes 8 --seconds $((budget + 600)) > /dev/null &
  busy_pid=$!
  sleep 2  # the busy processes running, and counted in the load
  for key in "${keys[@]}"; do
    fits "busy|$key|$million|15" "$(estimate "inbreeding|$key|$million|15" 3 2)" 120 "busy, $key" &&
      cell "busy|$key|$million|15" "$key" "$million" 15 inbreeding
  done
  kill "$busy_pid"
  wait "$busy_pid" 2> /dev/null
  busy_pid=
}

# In order of importance, so that what the budget leaves out is what matters least.
start_load=$(cut -d' ' -f1-3 /proc/loadavg)
inbreeding_cells 100000 "" 1 15
inbreeding_cells 1000000 100000 1 15
if ! $quick; then
  inbreeding_cells 10000000 1000000 15
  fits "inbreeding|dairy|100000000|15" "$(estimate "inbreeding|dairy|10000000|15" 12 1)" 300 "inbreeding, dairy, 10^8, threads 15" &&
    cell "inbreeding|dairy|100000000|15" dairy 100000000 15 inbreeding
fi
busy_cells
commands_at 15
if ! $quick; then
  fits "ainverse|dairy|10000000|15" "$(estimate "inbreeding|dairy|10000000|15" 1.5 1)" 300 "ainverse, dairy, 10^7, threads 15" &&
    cell "ainverse|dairy|10000000|15" dairy 10000000 15 ainverse
fi
peer_at 100000 ""
peer_at 1000000 100000
commands_at 1
if ! $quick; then
  inbreeding_cells 10000000 1000000 1
  peer_at 10000000 1000000
fi
# The 10^6 5 % cell on one thread once more at the end, whatever the budget: on this virtual
# machine the same binary has taken twice as long at one moment as at another, and a drift
# during the grid shows here rather than as a change of the program.
control="inbreeding|cohorts5|$million|1"
seconds_of "$control" > /dev/null && cell "control|cohorts5|$million|1" cohorts5 "$million" 1 inbreeding
took=$((SECONDS - started))

# --- The tables.
show() {  # key: the time cell as written in a table
  local t=${time[$1]:-}
  case $t in
    "") echo "–" ;;
    [0-9]*) echo "$t s" ;;
    *) echo "$t" ;;
  esac
}
pair() {  # array name, key of the 1-thread cell, key of the 15-thread cell
  local -n values=$1
  echo "${values[$2]:-–} / ${values[$3]:-–}"
}
{
  echo "Measured with \`bench/grid.sh$($quick && echo " --quick") --budget $budget $build\` on $start_date to $(date -u '+%H:%M UTC'),"
  echo "$(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')), $(free -g | awk '/^Mem:/ { print $2 }') GB;"
  echo "load (1, 5, 15 minutes) $start_load before the timing; timing took $took s."
  echo "Best of 3 runs at 10^5, of 2 at 10^6, one run at 10^7 and above; time caps 60 s at 10^5,"
  echo "120 s at 10^6, 300 s above. Time and peak memory of the whole process; \"beyond input\" is"
  echo "the peak less the input file's size, per animal; the load is the 1-minute average when the"
  echo "cell ended."
  echo
  header="| shape | animals | sires | 1 thread | 15 threads | peak MB, 1 / 15 | beyond input, bytes/animal, 1 / 15 | load, 1 / 15 |"
  rule="|---|--:|--:|--:|--:|--:|--:|--:|"
  if [ -n "$peer" ]; then
    header+=" pedigreemm $peer, call / with reading | pedigreemm peak MB, load |"
    rule+="--:|--:|"
  fi
  echo "$header"
  echo "$rule"
  for size in "${sizes[@]}" 100000000; do
    [ "$size" = 100000000 ] && $quick && continue
    for key in "${keys[@]}"; do
      [ "$size" = 100000000 ] && [ "$key" != dairy ] && continue
      one="inbreeding|$key|$size|1" all="inbreeding|$key|$size|15" p="pedigreemm|$key|$size|1"
      line="| ${name[$key]} | $(power "$size") | ${sires[$key|$size]:-–} | $(show "$one") | $(show "$all") |"
      line+=" $(pair peak "$one" "$all") | $(pair beyond "$one" "$all") | $(pair load "$one" "$all") |"
      if [ -n "$peer" ]; then
        if [ -n "${time[$p|reading]:-}" ]; then
          line+=" ${time[$p]} s / ${time[$p|reading]} s | ${peak[$p]}, ${load[$p]} |"
        else
          line+=" $(show "$p") | –, ${load[$p]:-–} |"
        fi
      fi
      echo "$line"
    done
  done
  [ -n "$peer" ] && echo && echo "pedigreemm: one run a cell; \"call\" is \`inbreeding(ped)\` alone, \"with reading\" adds \`read.csv\` and \`pedigree()\` (not R's start); not run on shuffled lines, which it refuses (parents must come first)."
  echo
  echo "With 8 busy processes beside (\`bench/busy --processes 8\`), 10^6 animals, 15 threads:"
  echo
  echo "| shape | idle | with 8 busy | ratio | load, idle / busy |"
  echo "|---|--:|--:|--:|--:|"
  for key in "${keys[@]}"; do
    idle="inbreeding|$key|$million|15" loaded="busy|$key|$million|15"
    ratio=–
    a=$(seconds_of "$idle") && b=$(seconds_of "$loaded") && ratio=$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", b / a }')
    echo "| ${name[$key]} | $(show "$idle") | $(show "$loaded") | $ratio | $(pair load "$idle" "$loaded") |"
  done
  echo
  echo "The commands around the engine (\`relationship --pairs\`: 5,000 pairs drawn over the pedigree; \`mate\`: the 1,000 youngest sires and 100,000 youngest dams, \`--best 3\`):"
  echo
  echo "| command | shape | animals | 1 thread | 15 threads | peak MB, 1 / 15 | load, 1 / 15 |"
  echo "|---|---|--:|--:|--:|--:|--:|"
  for command in ainverse pairs mate; do
    for key in "${keys[@]}"; do
      [ "$command" = mate ] && [ "$key" != cohorts5 ] && continue
      label=$command
      [ "$command" = pairs ] && label="relationship --pairs"
      one="$command|$key|$million|1" all="$command|$key|$million|15"
      echo "| $label | ${name[$key]} | 10^6 | $(show "$one") | $(show "$all") | $(pair peak "$one" "$all") | $(pair load "$one" "$all") |"
    done
  done
  if ! $quick; then
    all="ainverse|dairy|10000000|15"
    echo "| ainverse | ${name[dairy]} | 10^7 | not run | $(show "$all") | – / ${peak[$all]:-–} | – / ${load[$all]:-–} |"
  fi
  echo
  if [ -n "${time[control|cohorts5|$million|1]:-}" ]; then
    echo "The 10^6 ${name[cohorts5]} cell on one thread timed again at the end: $(show "control|cohorts5|$million|1") (load ${load[control|cohorts5|$million|1]:-–}), against $(show "$control") (load ${load[$control]:-–}) in the table."
    echo
  fi
  if [ ${#left_out[@]} -eq 0 ]; then
    echo "Nothing was left out."
  else
    echo "Left out or failed:"
    echo
    for item in "${left_out[@]}"; do echo "- $item"; done
  fi
  $quick && echo && echo "(--quick: 10^7, 10^8 and pedigreemm at 10^7 not run.)"
} > "$out"
