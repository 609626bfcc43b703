#!/usr/bin/env bash
# How large karpo's moving pictures are and how long they take to make, as a small table. It
# reports; it never judges a figure.
#
#   tools/measure_gif.sh [BUILD_DIR]        (default: build)
#
# Figures:
#   - a battle of 20 s of game time (the first enemy of floor 1, a throw every 3 s) cut out of a
#     headless run with --gif --from --to;
#   - a whole game, headless: the browser test's game (tests/web/play.keys, five floors), and the
#     lock-step playthrough's complete game (written by karpo_playthrough_tests, when built);
#   - one minute of the window under Xvfb: Shift+F12, a game watched with --replay (the
#     playthrough's complete game, else the browser test's, which ends sooner), Shift+F12 again
#     after 60 s (or the clip saved as the game's own quit closes the window).
# Needs Xvfb and xdotool for the window's figure; skips what it cannot measure and says so.
set -u

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
build=$(cd "$build" 2>/dev/null && pwd) || { echo "no build directory $1" >&2; exit 2; }
karpo=$build/karpo
playthrough=$build/tests/karpo_playthrough_tests
[ -x "$karpo" ] || { echo "no karpo in $build: build it first" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/karpo-measure-gif-XXXXXX")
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
bytes() { stat -c %s "$1"; }
kb() { awk -v b="$1" 'BEGIN { printf "%.1f KB", b / 1000 }'; }
frames() { identify -format '%n\n' "$1" 2>/dev/null | head -n1; }
TIMEFORMAT='%R'
# DIR OUT.gif ARGS...: a headless run in DIR writing OUT.gif; "SIZE, FRAMES frames, in TIME s".
clip() {
  local dir=$1 out=$2 seconds; shift 2
  mkdir -p "$dir"
  seconds=$({ time (cd "$dir" && "$karpo" --headless --gif "$out" "$@" >/dev/null 2>&1); } 2>&1)
  if [ -s "$dir/$out" ]; then
    echo "$(kb "$(bytes "$dir/$out")"), $(frames "$dir/$out") frames, made in $seconds s"
  else
    echo "not made"
  fi
}

# ---------------------------------------------------------------- a battle of 20 s
battle=$work/battle.keys
{
  printf 'clock 21:00:00.00\npress 0\npress 1\ntype Ann\npress enter\npress 1\nwait 100\n'
  printf 'press right 115\nwait 3000\nsnapshot start\n'
  for throw in 2 1 3 2 1 3 2; do printf 'wait 1500\npress %s\nwait 1500\npress g\n' "$throw"; done
} >"$battle"
mkdir -p "$work/start"
(cd "$work/start" && "$karpo" --headless --keys "$battle" --snapshot shots >/dev/null 2>&1)
from=$(sed -n 's/.*"elapsedMs": *\([0-9]*\).*/\1/p' "$work/start/shots/start/state.json" 2>/dev/null)
if [ -n "$from" ]; then
  row "a battle, 20 s of game time ($from..$((from + 20000)) ms)" \
    "$(clip "$work/battle" battle.gif --keys "$battle" --from "$from" --to "$((from + 20000))")"
else
  row "a battle, 20 s of game time" "not measured (no battle came)"
fi

# ---------------------------------------------------------------- whole games
row "the browser test's game (tests/web/play.keys)" \
  "$(clip "$work/play" play.gif --keys "$here/tests/web/play.keys" --clock 23:59:59.99)"
watched=$here/tests/web/play.keys
watched_clock=23:59:59.99
if [ -x "$playthrough" ]; then
  mkdir -p "$work/scripts"
  KARPO_PLAYTHROUGH_SCRIPT_DIR="$work/scripts" "$playthrough" --gtest_filter='*slot1' >"$work/playthrough.log" 2>&1
  script=$work/scripts/slot1.keys
  if [ -s "$script" ]; then
    clock=$(sed -n '1s/.*--clock //p' "$script")
    row "the playthrough's complete game" "$(clip "$work/whole" whole.gif --keys "$script" --clock "$clock")"
    watched=$script
    watched_clock=$clock
  else
    row "the playthrough's complete game" "not measured (the playthrough wrote no script)"
  fi
else
  row "the playthrough's complete game" "not measured (karpo_playthrough_tests not built)"
fi

# ---------------------------------------------------------------- a minute of the window
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 2>"$work/xvfb.log" &
  xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  DISPLAY=":$(head -n1 "$work/display")"
  export DISPLAY
  mkdir -p "$work/window"
  (cd "$work/window" && XDG_CONFIG_HOME="$work/window" KARPO_CLOCK=$watched_clock \
    exec "$karpo" --scale 1 --replay "$watched" 2>"$work/window.log") &
  window_pid=$!
  w=
  for _ in $(seq 500); do
    w=$(xdotool search --onlyvisible --pid "$window_pid" 2>/dev/null | head -n1)
    [ -n "$w" ] && break
    sleep 0.02
  done
  if [ -n "$w" ]; then
    eval "$(xdotool getwindowgeometry --shell "$w")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
    xdotool key shift+F12
    t0=$(date +%s)
    sleep 60
    xdotool key shift+F12
    seconds=$(($(date +%s) - t0))
    for _ in $(seq 100); do compgen -G "$work/window/karpo-*.gif" >/dev/null && break; sleep 0.1; done
    kill "$window_pid" 2>/dev/null
    wait "$window_pid" 2>/dev/null
    window_pid=
    made=$(compgen -G "$work/window/karpo-*.gif" | head -n1)
    if [ -n "$made" ]; then
      row "one minute of the window (Shift+F12, --replay)" \
        "$(kb "$(bytes "$made")"), $(frames "$made") frames, $seconds s of $(basename "$watched")"
    else
      row "one minute of the window" "not measured (no clip was saved; see the window's stderr)"
    fi
  else
    row "one minute of the window" "not measured (no window came)"
  fi
else
  row "one minute of the window" "not measured (Xvfb or xdotool missing)"
fi

printf '%s\n' "${rows[@]}"
