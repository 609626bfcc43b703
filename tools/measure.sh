#!/usr/bin/env bash
# How fast karpo runs, each figure beside a baseline measured in the same run. It reports; it never
# judges a figure (the goals are printed beside them), and nothing in CI runs it.
#
#   tools/measure.sh [BUILD_DIR]        (default: build; build it first, RelWithDebInfo)
#   MEASURE_TURNS=N                     turns of the window figures (default 5)
#   MEASURE_KEYS_MILLIONS=N             keys of the memory figure (default 200)
#   MEASURE_KEEP=1                      keep the work folder (traces, keys, logs) and say where
#
# Takes about 13 minutes; needs Xvfb, xdotool, a C compiler, sdl2-config and libXtst's headers
# (libxtst-dev) for the window figures, and skips what it cannot measure, saying so. It prints the
# load average at the start and at the end (the machine's other work moves every figure) and:
#   - the composer's full frame against a plain memcpy of its output, a floor step's partial
#     compose, setPixel and readPixel (karpo_bench, when it has been built);
#   - the headless start to the first snapshot (the title);
#   - the headless runner's game time against its processor time, standing on a floor and waiting
#     at the records screen (the median of 3);
#   - the window under Xvfb (1600 x 1000, no GPU), karpo as players get it (--renderer auto, scale 2)
#     beside its fair baseline: bench/sdl_baseline.c's "replay" of a trace of that very run
#     (bench/sdl_trace.c, preloaded: the window's size and every rectangle sent, at the moment it was
#     sent), a bare SDL program showing the same rectangles at the same moments and asleep between.
#     CPU from /proc/PID/task/*/schedstat (every thread, nanoseconds) as a share of one core, over:
#     the title's 3 s hold, waiting at the records screen, walking on floor 1 (cursor keys held down
#     and repeated by the X server, right and left), and a battle (reached by watching a recording
#     the headless runner made; two throws in 4 s). Each the median of MEASURE_TURNS alternating
#     turns (karpo, its baseline, karpo, ...), min-max beside it; the ratio of the medians; the goal;
#   - key to the frame showing it, while walking: from the key's arrival (the X server's time of the
#     key event, sent by bench/x_keys.c through XTest) to the first picture sent after karpo took
#     that key (p50, p90, worst over every turn), and the part of it before karpo took the key;
#   - KARPO_TIMING=1's start to first frame on each presenter, against the bare OpenGL program;
#   - the window's surface at the records screen before, while and after a gamepad is plugged in
#     (the window's test pad, KARPO_TEST_PAD);
#   - CPU time of one complete headless game: the key script of a lock-step playthrough (written by
#     karpo_playthrough_tests), replayed from a file;
#   - the most resident memory (VmHWM) of a headless run on floor 1, and after 200 lines of
#     "press right 1000000" (200 million keys) have been played (a snapshot that can only be taken
#     once the queue is empty again).
set -u

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
build=$(cd "$build" 2>/dev/null && pwd) || { echo "no build directory $1" >&2; exit 2; }
karpo=$build/karpo
bench=$build/bench/karpo_bench
playthrough=$build/tests/karpo_playthrough_tests
turns=${MEASURE_TURNS:-5}
millions=${MEASURE_KEYS_MILLIONS:-200}
[ -x "$karpo" ] || { echo "no karpo in $build: build it first" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/karpo-measure-XXXXXX")
xvfb_pid=
window_pid=
cleanup() {
  [ -n "$window_pid" ] && kill "$window_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  if [ "${MEASURE_KEEP:-0}" = 1 ]; then echo "kept: $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT

rows=()
row() { rows+=("$(printf '%-52s %s' "$1" "$2")"); }
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) processors)"

now_ns() { date +%s%N; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f x", a / b; else printf "n/a" }'; }
# The median of the numbers given, and their least and greatest: "MEDIAN MIN MAX".
spread() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
  if (NR == 0) { print "? ? ?"; exit }
  m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
  print m, v[1], v[NR] }'; }

thousands() { echo "$1" | sed -e ':a' -e 's/\B[0-9]\{3\}\>/,&/' -e 'ta'; }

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

# ------------------------------------------------- headless game time against processor time
# A long wait on floor 1 and at the records screen; game time over the run's processor time
# (user + system), so that the machine's other work does not count.
headless_speed() { # NAME GAME_MS SCRIPT_LINES...
  local name=$1 game_ms=$2 speeds=() user sys; shift 2
  mkdir -p "$work/speed"
  printf '%s\n' "$@" >"$work/speed/keys.txt"
  for _ in 1 2 3; do
    rm -f "$work/speed/karpo.dat"
    TIMEFORMAT='%U %S'
    { time (cd "$work/speed" && "$karpo" --headless --keys keys.txt >/dev/null 2>&1); } 2>"$work/speed/time"
    read -r user sys <"$work/speed/time"
    speeds+=("$(awk -v g="$game_ms" -v u="$user" -v s="$sys" 'BEGIN { printf "%.0f", g / 1000 / (u + s) }')")
  done
  read -r m lo hi <<<"$(spread "${speeds[@]}")"
  row "headless game time / CPU time, $name" "$(thousands "$m") x ($(thousands "$lo")-$(thousands "$hi"), median of 3)"
}
headless_speed "on floor 1" $((3000 + 200000000)) "wait 3000" "press 1" "wait 200000000"
headless_speed "at the records screen" $((3000 + 2000000000)) "wait 3000" "wait 2000000000"

# ---------------------------------------------------------------------------- window figures
# CPU of every thread of PID, in nanoseconds.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ t += $1 } END { printf "%d", t }'; }
# CPU of PID while the command that follows runs, as a percentage of one core.
share_during() {
  local pid=$1 c0 t0 c1 t1; shift
  c0=$(cpu_ns "$pid"); t0=$(now_ns)
  "$@"
  c1=$(cpu_ns "$pid"); t1=$(now_ns)
  awk -v c="$((c1 - c0))" -v ns="$((t1 - t0))" 'BEGIN { printf "%.3f", 100 * c / ns }'
}
# Sleeps until SECONDS after the moment T0 (nanoseconds).
sleep_until() { sleep "$(awk -v t0="$1" -v s="$2" -v now="$(now_ns)" 'BEGIN { d = s - (now - t0) / 1e9; print (d > 0 ? d : 0) }')"; }
seconds_since() { awk -v t0="$1" -v now="$(now_ns)" 'BEGIN { printf "%.3f", (now - t0) / 1e9 }'; }
window_of() { xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -n1; }
wait_window() { # PID: waits until the process shows a window
  for _ in $(seq 500); do
    [ -n "$(window_of "$1")" ] && return 0
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.02
  done
  return 1
}
stop() { kill "$1" 2>/dev/null; wait "$1" 2>/dev/null; }
pointer_into() { # WINDOW: the pointer over the window, which then has the keyboard (no window manager)
  local X Y WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
}

clock=12:00:00.00  # the same floor and the same enemies at every turn
baseline=$work/sdl_baseline
tracer=$work/sdl_trace.so
sender=$work/x_keys
sdl_flags=()
command -v sdl2-config >/dev/null && read -ra sdl_flags <<<"$(sdl2-config --cflags --libs | tr "\n" " ")"
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v sdl2-config >/dev/null &&
  cc -O2 -o "$baseline" "$here/bench/sdl_baseline.c" "${sdl_flags[@]}" 2>"$work/cc.log" &&
  c++ -O2 -fPIC -c -o "$work/monotonic_clock.o" "$here/bench/monotonic_clock.cpp" 2>>"$work/cc.log" &&
  cc -O2 -shared -fPIC -o "$tracer" "$here/bench/sdl_trace.c" "$work/monotonic_clock.o" "${sdl_flags[@]}" -ldl \
    -lstdc++ 2>>"$work/cc.log" &&
  cc -O2 -o "$sender" "$here/bench/x_keys.c" "$work/monotonic_clock.o" -lXtst -lX11 -lstdc++ 2>>"$work/cc.log"; then
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 2>"$work/xvfb.log" &
  xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  DISPLAY=":$(head -n1 "$work/display")"
  export DISPLAY
  unset SDL_RENDER_DRIVER

  # A recording that reaches a battle: walk right along the first corridor, then down, until the
  # headless runner's snapshot says "battle"; the recording is cut there.
  mkdir -p "$work/battle"
  {
    printf 'clock %s\nwait 3000\npress 1\nwait 500\n' "$clock"
    for i in $(seq 1 110); do printf 'press right\nwait 40\nsnapshot r%03d\n' "$i"; done
    for i in $(seq 1 80); do printf 'press down\nwait 40\nsnapshot d%03d\n' "$i"; done
  } >"$work/battle/walk.keys"
  (cd "$work/battle" && "$karpo" --headless --keys walk.keys --snapshot snaps >/dev/null 2>&1)
  battle_at='' n=0
  while read -r line; do
    n=$((n + 1))
    case $line in "snapshot "*)
      grep -q '"screen": *"battle"' "$work/battle/snaps/${line#snapshot }/state.json" 2>/dev/null && { battle_at=$n; break; } ;;
    esac
  done <"$work/battle/walk.keys"
  battle_ms=
  if [ -n "$battle_at" ]; then
    head -n "$battle_at" "$work/battle/walk.keys" | grep -v '^snapshot' >"$work/battle/to-battle.keys"
    name=$(sed -n "${battle_at}s/^snapshot //p" "$work/battle/walk.keys")
    battle_ms=$(sed -n 's/.*"elapsedMs": *\([0-9]*\).*/\1/p' "$work/battle/snaps/$name/state.json")
  fi

  # karpo in a fresh folder, its trace written; "$@": its arguments.
  start_karpo() { # DIR ARGS...
    local dir=$1; shift
    rm -rf "$dir" && mkdir -p "$dir"
    (cd "$dir" && KARPO_CLOCK=$clock XDG_CONFIG_HOME="$dir/config" SDL_TRACE="$dir/trace" LD_PRELOAD="$tracer" \
      exec "$karpo" --scale 2 "$@" >/dev/null 2>"$dir/err") &
    window_pid=$!
  }
  # The walk: right and left along the first corridor, each key held 1.5 s.
  walk() { printf 'hold Right 1500\nhold Left 1500\nhold Right 1500\nhold Left 1500\nhold Right 1500\nhold Left 1500\n' |
    "$sender" "$1" >>"$2"; }
  throws() { printf 'sleep 500\ntap 1\nsleep 1800\ntap 2\nsleep 1700\n' | "$sender" "$1" >>"$2"; }

  declare -A cpu  # "FIGURE WHO" -> the turns' figures
  add() { cpu[$1]="${cpu[$1]:-} $2"; }
  for turn in $(seq 1 "$turns"); do
    # karpo played: the title's hold, the records screen, floor 1 walked.
    dir=$work/live$turn
    start_karpo "$dir"
    if ! wait_window "$window_pid"; then
      row "window figures" "not measured (no window appeared: $(head -c 200 "$dir/err"))"
      stop "$window_pid"; window_pid=
      break
    fi
    t0=$(now_ns)
    w=$(window_of "$window_pid")
    sleep_until "$t0" 0.3
    add "title karpo" "$(share_during "$window_pid" sleep 2.2)"
    sleep_until "$t0" 3.5
    add "records karpo" "$(share_during "$window_pid" sleep 4)"
    pointer_into "$w"
    printf 'tap 1\nsleep 1200\n' | "$sender" "$w" >"$dir/keys"
    walk_from=$(seconds_since "$t0")
    add "walk karpo" "$(share_during "$window_pid" walk "$w" "$dir/keys")"
    walk_to=$(seconds_since "$t0")
    xdotool key q
    for _ in $(seq 100); do kill -0 "$window_pid" 2>/dev/null || break; sleep 0.05; done
    stop "$window_pid"; window_pid=

    # Its baseline: the same rectangles at the same moments, measured over the same stretches.
    "$baseline" replay "$dir/trace" >/dev/null 2>&1 &
    window_pid=$!
    if wait_window "$window_pid"; then
      t0=$(now_ns)
      sleep_until "$t0" 0.3
      add "title baseline" "$(share_during "$window_pid" sleep 2.2)"
      sleep_until "$t0" 3.5
      add "records baseline" "$(share_during "$window_pid" sleep 4)"
      sleep_until "$t0" "$walk_from"
      add "walk baseline" "$(share_during "$window_pid" sleep "$(awk -v a="$walk_from" -v b="$walk_to" 'BEGIN { print b - a }')")"
    fi
    stop "$window_pid"; window_pid=

    # A battle: the recording watched up to its start, then two throws in 4 s.
    [ -n "$battle_ms" ] || continue
    dir=$work/battle$turn
    start_karpo "$dir" --replay "$work/battle/to-battle.keys"
    wait_window "$window_pid" || { stop "$window_pid"; window_pid=; continue; }
    t0=$(now_ns)
    w=$(window_of "$window_pid")
    pointer_into "$w"
    battle_from=$(awk -v m="$battle_ms" 'BEGIN { print m / 1000 + 0.8 }')
    sleep_until "$t0" "$battle_from"
    add "battle karpo" "$(share_during "$window_pid" throws "$w" "$dir/keys")"
    battle_to=$(seconds_since "$t0")
    stop "$window_pid"; window_pid=
    "$baseline" replay "$dir/trace" >/dev/null 2>&1 &
    window_pid=$!
    if wait_window "$window_pid"; then
      t0=$(now_ns)
      sleep_until "$t0" "$battle_from"
      add "battle baseline" "$(share_during "$window_pid" sleep "$(awk -v a="$battle_from" -v b="$battle_to" 'BEGIN { print b - a }')")"
    fi
    stop "$window_pid"; window_pid=
  done

  figure_row() { # KEY LABEL GOAL_TEXT
    local k b
    # shellcheck disable=SC2086 # the turns' figures, one word each
    read -r km klo khi <<<"$(spread ${cpu[$1 karpo]:-})"
    # shellcheck disable=SC2086
    read -r bm blo bhi <<<"$(spread ${cpu[$1 baseline]:-})"
    k="?" b="?"
    [ "$km" = "?" ] || k=$(printf '%.3f %% (%.3f-%.3f)' "$km" "$klo" "$khi")
    [ "$bm" = "?" ] || b=$(printf '%.3f %% (%.3f-%.3f)' "$bm" "$blo" "$bhi")
    printf '%-40s %-24s %-24s %-9s %s\n' "$2" "$k" "$b" "$(ratio "$km" "$bm")" "$3" >>"$work/window.txt"
  }
  {
    echo "window, CPU of every thread as % of one core, the median of $turns turns (min-max):"
    printf '%-40s %-24s %-24s %-9s %s\n' "" "karpo" "baseline (replay)" "ratio" "goal"
  } >"$work/window.txt"
  figure_row walk "walking floor 1 (keys held)" "<= 1.2 x"
  figure_row battle "a battle (two throws in 4 s)" "<= 1.2 x"
  figure_row title "the title's 3 s hold" "<= 0.05 %"
  figure_row records "waiting at the records screen" "<= 0.05 %"
  [ -n "$battle_ms" ] || echo "  (no battle measured: the headless walk met no enemy)" >>"$work/window.txt"
  presenter=$(awk '$1 == "s" { print "the window surface"; exit } $1 == "p" { print "the renderer"; exit }' "$work/live1/trace" 2>/dev/null)
  echo "  karpo presented through ${presenter:-?}; the baseline the same way, the same $(sed -n 's/^window \([0-9]*\) \([0-9]*\)/\1 x \2/p' "$work/live1/trace" 2>/dev/null) window" >>"$work/window.txt"

  # Key to the frame showing it, walking: the n-th key press the window received (the server's
  # time, milliseconds of CLOCK_MONOTONIC) against the n-th key karpo took and the first picture
  # sent after it.
  for dir in "$work"/live*; do
    if [ ! -f "$dir/keys" ] || [ ! -f "$dir/trace" ]; then continue; fi
    awk 'FNR == NR { if ($1 == "key") { x[++nx] = $2; m[nx] = $3 } next }
      $1 == "k" { taken[++nk] = $2 / 1e6; next }
      ($1 == "s" || $1 == "p") { shown[++ns] = $2 / 1e6 }
      END {
        j = 1
        for (i = 1; i <= nx && i <= nk; ++i) {
          # The server counts milliseconds of the same clock modulo 2^32.
          base = m[i] - (m[i] % 4294967296); at = base + x[i]; if (at > m[i] + 1) at -= 4294967296
          while (j <= ns && shown[j] < taken[i]) ++j
          if (j > ns) break
          printf "%.3f %.3f\n", shown[j] - at, taken[i] - at
        }
        # The keys sent and those karpo took (besides the q that ends the turn): matched in order.
        printf "%d %d\n", nx, nk - 1 >"/dev/stderr"
      }' "$dir/keys" "$dir/trace" >>"$work/latency.txt" 2>>"$work/key-counts.txt"
  done
  if [ -s "$work/latency.txt" ]; then
    sort -g -k1,1 "$work/latency.txt" | awk '{ v[NR] = $1 } END {
      printf "key (X server time) to the frame showing it, walking: p50 %.1f ms, p90 %.1f ms, worst %.1f ms (%d keys)   goal p90 <= one refresh\n",
        v[int(NR * 0.5) + 1], v[int(NR * 0.9) + 1], v[NR], NR }'
    sort -g -k2,2 "$work/latency.txt" | awk '{ v[NR] = $2 } END {
      printf "  of which the key waited for karpo to take it: p50 %.1f ms, p90 %.1f ms\n", v[int(NR * 0.5) + 1], v[int(NR * 0.9) + 1] }'
    awk '{ sent += $1; taken += $2 } END {
      printf "  keys the window received %d, keys karpo took %d%s\n", sent, taken, sent == taken ? "" : " (NOT the same: the pairs above are off)" }' "$work/key-counts.txt"
    awk '$1 == "s" || $1 == "p" { if (!first) first = $2; t[++n] = $2 }
      $1 == "k" { if (++keys == 2) k0 = $2; k1 = $2 }  # from the first cursor key on
      END { c = 0; for (i = 1; i <= n; ++i) if (t[i] >= k0 && t[i] <= k1) ++c
        if (k1 > k0) printf "  pictures sent a second while walking: %.1f (turn 1)\n", c / ((k1 - k0) / 1e9) }' \
      "$work/live1/trace"
  fi >>"$work/window.txt"

  # Start to the first frame, each presenter, against the bare OpenGL program.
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
  done

  # A gamepad plugged in: the window's test pad (SDL's virtual joystick, KARPO_TEST_PAD) at the
  # records screen. With a pad there SDL itself looks at the joysticks while it waits.
  rm -rf "$work/pad" && mkdir -p "$work/pad" && mkfifo "$work/pad/pad.fifo"
  (cd "$work/pad" && KARPO_TEST_PAD="$work/pad/pad.fifo" XDG_CONFIG_HOME="$work/config" exec "$karpo" --renderer software --scale 2 >/dev/null 2>"$work/pad.err") &
  window_pid=$!
  if wait_window "$window_pid"; then
    exec 4>"$work/pad/pad.fifo"
    sleep 3.5
    row "karpo surface: records screen, no pad" "$(share_during "$window_pid" sleep 10) % of a core"
    echo attach >&4
    sleep 1
    row "karpo surface: records screen, a pad plugged in" "$(share_during "$window_pid" sleep 10) % of a core"
    echo detach >&4
    sleep 1
    row "karpo surface: records screen, the pad pulled out" "$(share_during "$window_pid" sleep 10) % of a core"
    exec 4>&-
  else
    row "karpo surface with a pad" "not measured (no window appeared)"
  fi
  stop "$window_pid"; window_pid=
else
  row "window figures" "not measured (Xvfb, xdotool, sdl2-config, libxtst-dev or a C compiler missing; see cc.log)"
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
announced() { # NAME SECONDS
  for _ in $(seq 1 $(($2 * 20))); do
    grep -qx "snapshot $1" "$work/memory/out" 2>/dev/null && return 0
    kill -0 "$memory_pid" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}
peak_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$memory_pid/status" 2>/dev/null; }
printf 'press 1\nwait 50\nsnapshot floor\n' >&3
if announced floor 30; then
  row "peak resident memory, headless on floor 1" "$(peak_kb) kB"
  for _ in $(seq 1 "$millions"); do echo "press right 1000000"; done >&3
  # Read once the queue is empty again: every key has been played.
  printf 'wait 1\nsnapshot played\n' >&3
  t0=$(now_ns)
  if announced played 1800; then
    row "  after $millions x press right 1000000, played (goal < 50 MB)" \
      "$(peak_kb) kB ($(seconds_since "$t0") s to play them)"
  else
    row "  after $millions x press right 1000000" "not measured (not played in 30 min, or the run ended: $(head -c 200 "$work/memory/err"))"
  fi
else
  row "peak resident memory, headless" "not measured (no first snapshot)"
fi
kill -TERM "$memory_pid" 2>/dev/null
exec 3>&-
wait "$memory_pid" 2>/dev/null

echo
[ -f "$work/window.txt" ] && { cat "$work/window.txt"; echo; }
printf '%-52s %s\n' "figure" "value"
printf '%-52s %s\n' "------" "-----"
printf '%s\n' "${rows[@]}"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
