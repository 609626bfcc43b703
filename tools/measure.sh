#!/usr/bin/env bash
# How fast karpo runs, as a small table. It reports; it never judges a figure.
#
#   tools/measure.sh [BUILD_DIR]        (default: build)
#
# Figures:
#   - the composer against a plain memcpy of a frame (karpo_bench, when it has been built);
#   - the start of the game to its first frame: the window's own timing line when KARPO_TIMING=1
#     makes it print one, and always the headless start to the first snapshot (the records screen);
#   - CPU used by a window waiting at the records screen, by a window on floor 1 with a cursor key
#     held down, and on floor 1 with no key, each over ten seconds under Xvfb (utime + stime from
#     /proc/PID/stat);
#   - CPU time of one complete headless game: the key script of a lock-step playthrough (written by
#     karpo_playthrough_tests), replayed from a file;
#   - the most resident memory (VmHWM) of a headless run on floor 1, and of the same run once 200
#     lines of "press right 1000000" (200 million keys) have been read.
# Needs Xvfb and xdotool for the window figures; skips what it cannot measure and says so.
set -u

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
build=$(cd "$build" 2>/dev/null && pwd) || { echo "no build directory $1" >&2; exit 2; }
karpo=$build/karpo
bench=$build/bench/karpo_bench
playthrough=$build/tests/karpo_playthrough_tests
[ -x "$karpo" ] || { echo "no karpo in $build: build it first" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/karpo-measure-XXXXXX")
xvfb_pid=
window_pid=
cleanup() {
  [ -n "$window_pid" ] && kill "$window_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

rows=()
row() { rows+=("$(printf '%-52s %s' "$1" "$2")"); }

now_ns() { date +%s%N; }
ticks=$(getconf CLK_TCK)
# utime + stime of a process, in clock ticks.
cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
# CPU per cent of PID over the command that follows.
cpu_over() {
  local pid=$1; shift
  local c0 t0 c1 t1
  c0=$(cpu_ticks "$pid"); t0=$(now_ns)
  "$@"
  c1=$(cpu_ticks "$pid"); t1=$(now_ns)
  awk -v c="$((c1 - c0))" -v hz="$ticks" -v ns="$((t1 - t0))" \
    'BEGIN { printf "%.1f %% of one core (%.2f s CPU in %.1f s)", 100 * c / hz / (ns / 1e9), c / hz, ns / 1e9 }'
}

# ------------------------------------------------------------------ the composer against memcpy
if [ -x "$bench" ]; then
  "$bench" --benchmark_filter='ComposeBusyFrame|MemcpyFrame' --benchmark_format=csv \
    --benchmark_min_time=0.2 2>/dev/null >"$work/bench.csv"
  while IFS=, read -r name _iter real _cpu unit bps _ipx label _rest; do
    name=${name//\"/}
    case $name in name|'') continue ;; esac
    [ -z "$real" ] && continue
    label=${label//\"/}
    awk -v n="$name${label:+ ($label)}" -v r="$real" -v u="$unit" -v b="$bps" 'BEGIN {
      f = (u == "ns") ? 1e-6 : (u == "us") ? 1e-3 : (u == "ms") ? 1 : 1e3
      printf "%s\t%.3f ms a frame, %.2f GB/s\n", n, r * f, b / 1e9 }' >>"$work/bench.txt"
  done <"$work/bench.csv"
  while IFS=$'\t' read -r name figure; do row "bench: $name" "$figure"; done <"$work/bench.txt"
else
  row "bench: composer vs memcpy" "not measured (karpo_bench not built)"
fi

# ------------------------------------------------------- start to the first snapshot, headless
mkdir -p "$work/first"
printf 'snapshot first\n' >"$work/first/keys.txt"
times=()
for _ in 1 2 3 4 5; do
  rm -rf "$work/first/snaps" "$work/first/karpo.dat"
  t0=$(now_ns)
  t1=$(cd "$work/first" && "$karpo" --headless --keys keys.txt --snapshot snaps |
    while read -r line; do [ "$line" = "snapshot first" ] && now_ns; done)
  times+=($(((t1 - t0) / 1000)))
done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 3p)
row "headless start to first snapshot (median of 5)" "$(awk -v u="$median" 'BEGIN { printf "%.1f ms", u / 1000 }') (title, pictures, records screen, one snapshot written)"

# ---------------------------------------------------------------------------- window figures
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 2>"$work/xvfb.log" &
  xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -n1 "$work/display")"
  mkdir -p "$work/window"
  t0=$(now_ns)
  (cd "$work/window" && KARPO_TIMING=1 exec "$karpo" >"$work/window.out" 2>"$work/window.err") &
  window_pid=$!
  mapped=
  for _ in $(seq 1000); do
    if xdotool search --onlyvisible --pid "$window_pid" >/dev/null 2>&1; then mapped=$(now_ns); break; fi
    kill -0 "$window_pid" 2>/dev/null || break
    sleep 0.01
  done
  if [ -n "$mapped" ]; then
    row "window start to its window shown" "$(((mapped - t0) / 1000000)) ms (polled with xdotool every 10 ms)"
    sleep 2
    timing=$(grep -i -m1 -E 'first frame|start.*ms' "$work/window.out" "$work/window.err" 2>/dev/null | sed 's/^[^:]*://')
    if [ -n "$timing" ]; then
      row "window start to first frame (KARPO_TIMING=1)" "$timing"
    else
      row "window start to first frame (KARPO_TIMING=1)" "no timing line printed; see the headless figure"
    fi
    row "window at the records screen, 10 s" "$(cpu_over "$window_pid" sleep 10)"
    # Register a player and walk floor 1: the left corridor, down and up, keys held.
    xdotool key 0 1; xdotool type Bench; xdotool key Return; sleep 0.3; xdotool key 1; sleep 1
    hold() { xdotool keydown "$1"; sleep "$2"; xdotool keyup "$1"; }
    walk() { hold Down 2.5; hold Up 2.5; hold Down 2.5; hold Up 2.5; }
    row "window on floor 1, cursor key held, 10 s" "$(cpu_over "$window_pid" walk)"
    row "window on floor 1, no key (enemies wander), 10 s" "$(cpu_over "$window_pid" sleep 10)"
    xdotool key q
    for _ in $(seq 50); do kill -0 "$window_pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$window_pid" 2>/dev/null; then
      kill "$window_pid"
      row "  (the window did not end on q)" ""
    elif [ "$(head -c 20 "$work/window/karpo.dat" 2>/dev/null | tr -d ' ')" = "Bench" ]; then
      row "  (q on the floor saved the player: the walk was on the floor)" ""
    else
      row "  (no saved player: the walk may not have been on a floor)" ""
    fi
    window_pid=
  else
    row "window figures" "not measured (no window appeared)"
  fi
else
  row "window figures" "not measured (Xvfb or xdotool missing)"
fi

# --------------------------------------------------------------- one complete headless game
if [ -x "$playthrough" ]; then
  mkdir -p "$work/scripts" "$work/game"
  KARPO_PLAYTHROUGH_SCRIPT_DIR="$work/scripts" "$playthrough" --gtest_filter='*slot1' >"$work/playthrough.log" 2>&1
  script=$work/scripts/slot1.keys
  if [ -s "$script" ]; then
    clock=$(sed -n '1s/.*--clock //p' "$script")
    TIMEFORMAT='%U %S %R'
    { time (cd "$work/game" && "$karpo" --headless --keys "$script" --clock "$clock" >/dev/null 2>&1; echo "$?" >"$work/game.status"); } 2>"$work/game.time"
    read -r user sys real <"$work/game.time"
    games=$(grep -m1 '^clock' "$work/playthrough.log" | sed 's/^clock [^:]*: //')
    row "complete headless game, replayed ($(wc -l <"$script") lines)" \
      "$(awk -v u="$user" -v s="$sys" -v r="$real" 'BEGIN { printf "%.3f s CPU (user %.3f, sys %.3f), %.3f s real", u + s, u, s, r }'), exit $(cat "$work/game.status")"
    row "  the game played" "$games (five floors, results, g, a little more, q)"
  else
    row "complete headless game" "not measured (the playthrough wrote no script; see its log)"
  fi
else
  row "complete headless game" "not measured (karpo_playthrough_tests not built)"
fi

# ------------------------------------------------- memory of a script of huge counts, headless
mkdir -p "$work/memory"
mkfifo "$work/memory/in"
(cd "$work/memory" && exec "$karpo" --headless --snapshot shots <in >out 2>err) &
memory_pid=$!
exec 3>"$work/memory/in"
# The run announces each snapshot when its files are complete; wait for an announcement.
announced() {
  local i
  for i in $(seq 1 600); do
    grep -qx "snapshot $1" "$work/memory/out" 2>/dev/null && return 0
    kill -0 "$memory_pid" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}
peak_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$memory_pid/status" 2>/dev/null; }
printf 'press 1\nwait 50\nsnapshot floor\n' >&3
if announced floor; then
  row "peak resident memory, headless on floor 1" "$(peak_kb) kB"
  for _ in $(seq 1 200); do echo "press right 1000000"; done >&3
  echo "snapshot queued" >&3
  if announced queued; then
    row "  after 200 x press right 1000000 (goal < 50 MB)" "$(peak_kb) kB"
  else
    row "  after 200 x press right 1000000" "not measured (the run ended: $(head -c 200 "$work/memory/err"))"
  fi
else
  row "peak resident memory, headless" "not measured (no first snapshot)"
fi
kill -TERM "$memory_pid" 2>/dev/null
exec 3>&-
wait "$memory_pid" 2>/dev/null

printf '%-52s %s\n' "figure" "value"
printf '%-52s %s\n' "------" "-----"
printf '%s\n' "${rows[@]}"
