#!/usr/bin/env bash
# How fast karpo runs, as a small table. It reports; it never judges a figure.
#
#   tools/measure.sh [BUILD_DIR]        (default: build)
#
# Figures:
#   - the composer's full frame against a plain memcpy of its output, a floor step's partial
#     compose, setPixel and readPixel (karpo_bench, when it has been built);
#   - the headless start to the first snapshot (the title);
#   - side by side in one run under Xvfb (1600 x 1000, no GPU), CPU as a share of one core from
#     /proc/PID/stat: the bare SDL programs of bench/sdl_baseline.c (built here with cc and
#     sdl2-config) doing the least each way of presenting needs, and karpo on each presenter
#     (--renderer software: the window surface; gpu: SDL's renderer) waiting at the records screen
#     and playing floor 1 (a fixed key sequence at 8 keys a second, every key a step), with its ratio
#     to the bare program; KARPO_TIMING=1's start to first frame (against the bare OpenGL program),
#     key taken to its frame presented (median, 90th percentile, worst) and presents a second;
#     and the surface at the records screen before, while and after a gamepad is plugged in;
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
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f x", a / b; else printf "n/a" }'; }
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
  # The median of five runs of each.
  "$bench" --benchmark_filter='ComposeBusyFrame|MemcpyFrame|ComposeFloorStep|SetPixel|ReadPixel' --benchmark_format=csv \
    --benchmark_min_time=0.2 --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null >"$work/bench.csv"
  while IFS=, read -r name _iter real _cpu unit bps _ipx label _rest; do
    name=${name//\"/}
    case $name in *_median) name=${name%_median} ;; *) continue ;; esac
    [ -z "$real" ] && continue
    label=${label//\"/}
    awk -v n="$name${label:+ ($label)}" -v r="$real" -v u="$unit" -v b="$bps" 'BEGIN {
      f = (u == "ns") ? 1e-6 : (u == "us") ? 1e-3 : (u == "ms") ? 1 : 1e3
      if (n ~ /Pixel/) printf "%s\t%.2f ns a call\n", n, r * f * 1e6
      else if (b == "") printf "%s\t%.4f ms a step\n", n, r * f
      else printf "%s\t%.4f ms a frame, %.2f GB/s\n", n, r * f, b / 1e9 }' >>"$work/bench.txt"
  done <"$work/bench.csv"
  while IFS=$'\t' read -r name figure; do row "bench: $name" "$figure"; done <"$work/bench.txt"
  full=$(awk -F'\t' '$1 == "BM_ComposeBusyFrame" { print $2 + 0 }' "$work/bench.txt")
  copy=$(awk -F'\t' '$1 == "BM_MemcpyFrame" { print $2 + 0 }' "$work/bench.txt")
  step=$(awk -F'\t' '$1 ~ /^BM_ComposeFloorStep/ { print $2 + 0 }' "$work/bench.txt")
  row "bench: full compose / memcpy of its output" "$(ratio "${full:-0}" "${copy:-0}")"
  row "bench: a floor step's partial compose / full" "$(ratio "${step:-0}" "${full:-0}")"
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
row "headless start to first snapshot (median of 5)" "$(awk -v u="$median" 'BEGIN { printf "%.1f ms", u / 1000 }') (title, pictures, one snapshot written)"

# ---------------------------------------------------------------------------- window figures
# Side by side in one run on one X server: karpo waiting and playing on each presenter, and the
# bare SDL programs of bench/sdl_baseline.c doing the least each needs.
percent_of() { # PID SECONDS: CPU of PID over SECONDS as a percentage of one core
  local pid=$1 c0 t0 c1 t1
  c0=$(cpu_ticks "$pid"); t0=$(now_ns)
  sleep "$2"
  c1=$(cpu_ticks "$pid"); t1=$(now_ns)
  awk -v c="$((c1 - c0))" -v hz="$ticks" -v ns="$((t1 - t0))" 'BEGIN { printf "%.2f", 100 * c / hz / (ns / 1e9) }'
}
percent_during() { # PID COMMAND...: CPU of PID while COMMAND runs
  local pid=$1 c0 t0 c1 t1; shift
  c0=$(cpu_ticks "$pid"); t0=$(now_ns)
  "$@"
  c1=$(cpu_ticks "$pid"); t1=$(now_ns)
  awk -v c="$((c1 - c0))" -v hz="$ticks" -v ns="$((t1 - t0))" 'BEGIN { printf "%.2f", 100 * c / hz / (ns / 1e9) }'
}
wait_window() { # PID: waits until the process shows a window
  for _ in $(seq 500); do
    xdotool search --onlyvisible --pid "$1" >/dev/null 2>&1 && return 0
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.02
  done
  return 1
}
stop() { kill "$1" 2>/dev/null; wait "$1" 2>/dev/null; }
# Ten seconds of play at 8 keys a second, every key a step of the figure: down and up the first
# corridor of floor 1.
play_keys() {
  for _ in 1 2 3 4; do
    xdotool key --delay 125 Down Down Down Down Down Down Down Down Down Down Up Up Up Up Up Up Up Up Up Up
  done
}

baseline=$work/sdl_baseline
sdl_flags=()
command -v sdl2-config >/dev/null && read -ra sdl_flags <<<"$(sdl2-config --cflags --libs | tr "\n" " ")"
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v sdl2-config >/dev/null &&
  cc -O2 -o "$baseline" "$here/bench/sdl_baseline.c" "${sdl_flags[@]}" 2>"$work/cc.log"; then
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 2>"$work/xvfb.log" &
  xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  DISPLAY=":$(head -n1 "$work/display")"
  export DISPLAY
  unset SDL_RENDER_DRIVER

  # The bare programs.
  declare -A bare
  for run in "surface 16" "surface 60" "renderer 16" "wait 10" "wait 100" "wait 0"; do
    read -ra run_args <<<"$run"
    "$baseline" "${run_args[@]}" >/dev/null 2>&1 &
    pid=$!
    if wait_window "$pid"; then
      sleep 1
      bare[$run]=$(percent_of "$pid" 10)
      row "bare SDL: ${run/ 0/ (SDL_WaitEvent)}" "${bare[$run]} % of a core"
    fi
    stop "$pid"
  done
  firsts=()
  for _ in 1 2 3 4 5; do
    firsts+=("$("$baseline" first-frame 2>/dev/null | sed -n 's/^first frame \([0-9.]*\) ms.*/\1/p')")
  done
  bare_first=$(printf '%s\n' "${firsts[@]}" | sort -n | sed -n 3p)
  row "bare SDL: accelerated renderer to first frame" "${bare_first:-?} ms (median of 5)"

  for way in software gpu; do
    name=$([ "$way" = software ] && echo "surface" || echo "renderer")
    starts=()
    for _ in 1 2 3 4 5; do
      mkdir -p "$work/start"
      (cd "$work/start" && KARPO_TIMING=1 XDG_CONFIG_HOME="$work/config" exec "$karpo" --renderer "$way" --scale 2 2>"$work/start.err" >/dev/null) &
      pid=$!
      for _ in $(seq 500); do grep -q 'first frame' "$work/start.err" 2>/dev/null && break; sleep 0.01; done
      starts+=("$(sed -n 's/^karpo: first frame \([0-9.]*\) ms.*/\1/p' "$work/start.err")")
      stop "$pid"
    done
    first=$(printf '%s\n' "${starts[@]}" | sort -n | sed -n 3p)
    row "karpo $name: start to first frame" "${first:-?} ms (median of 5), $(ratio "${first:-0}" "${bare_first:-0}") the bare GL program"

    rm -rf "$work/game" && mkdir -p "$work/game"
    (cd "$work/game" && KARPO_TIMING=1 XDG_CONFIG_HOME="$work/config" exec "$karpo" --renderer "$way" --scale 2 >/dev/null 2>"$work/game.err") &
    window_pid=$!
    if ! wait_window "$window_pid"; then
      row "karpo $name" "not measured (no window appeared)"
      stop "$window_pid"; window_pid=
      continue
    fi
    sleep 3.5  # past the title, which stays 3 s
    waiting=$(percent_of "$window_pid" 10)
    row "karpo $name: waiting at the records screen" "$waiting % of a core, $(ratio "$waiting" "${bare[wait 10]:-0}") the 10 ms wait loop"
    w=$(xdotool search --onlyvisible --pid "$window_pid" | head -n1)
    geometry=$(xdotool getwindowgeometry --shell "$w")
    eval "$geometry"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
    xdotool key 1
    sleep 1.5
    playing=$(percent_during "$window_pid" play_keys)
    base_run=$([ "$way" = software ] && echo "surface 16" || echo "renderer 16")
    row "karpo $name: playing floor 1 (8 steps a second)" "$playing % of a core, $(ratio "$playing" "${bare[$base_run]:-0}") the bare $base_run"
    sleep 0.3
    xdotool key q
    for _ in $(seq 100); do kill -0 "$window_pid" 2>/dev/null || break; sleep 0.05; done
    stop "$window_pid"; window_pid=
    keys=$(sed -n 's/^karpo: keys taken to their frame presented: //p' "$work/game.err")
    if [ -n "$keys" ]; then
      row "karpo $name: key taken to its frame presented" "${keys%%; from*}"
      row "karpo $name: presents while playing" "${keys#*; from the first key taken to the last }"
    fi
  done

  # A gamepad plugged in: the window's test pad (SDL's virtual joystick, KARPO_TEST_PAD) at the
  # records screen. With a pad there SDL itself looks at the joysticks while it waits.
  rm -rf "$work/pad" && mkdir -p "$work/pad" && mkfifo "$work/pad/pad.fifo"
  (cd "$work/pad" && KARPO_TEST_PAD="$work/pad/pad.fifo" XDG_CONFIG_HOME="$work/config" exec "$karpo" --renderer software --scale 2 >/dev/null 2>"$work/pad.err") &
  window_pid=$!
  if wait_window "$window_pid"; then
    exec 4>"$work/pad/pad.fifo"
    sleep 3.5
    row "karpo surface: records screen, no pad" "$(percent_of "$window_pid" 10) % of a core"
    echo attach >&4
    sleep 1
    row "karpo surface: records screen, a pad plugged in" "$(percent_of "$window_pid" 10) % of a core"
    echo detach >&4
    sleep 1
    row "karpo surface: records screen, the pad pulled out" "$(percent_of "$window_pid" 10) % of a core"
    exec 4>&-
  else
    row "karpo surface with a pad" "not measured (no window appeared)"
  fi
  stop "$window_pid"; window_pid=
else
  row "window figures" "not measured (Xvfb, xdotool, sdl2-config or a C compiler missing; see cc.log)"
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
  for _ in $(seq 1 600); do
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
