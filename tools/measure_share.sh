#!/usr/bin/env bash
# How long the link of a whole game is: a five-floor game played in the window under Xvfb with
# --record at a person's pace (tests/measure/window_player.cpp: a scripted player with a person's
# pauses, taps and held keys), then karpo --share of its recording. It reports; it never judges a
# figure (the goal is a link of at most 4,000 characters).
#
#   tools/measure_share.sh [BUILD_DIR] [GAMES] [SITE]   (default: build, 1,
#                                                        https://example.org/karpo/)
#
# A game takes some minutes of real time: the player plays it as a person would. Each game's
# recording is kept as BUILD_DIR/share-game-N.keys.
set -u

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
build=$(cd "$build" 2>/dev/null && pwd) || { echo "no build directory $1" >&2; exit 2; }
games=${2:-1}
site=${3:-https://example.org/karpo/}
karpo=$build/karpo
player=$build/tests/karpo_window_player
[ -x "$karpo" ] || { echo "no karpo in $build: build it first" >&2; exit 2; }
[ -x "$player" ] || { echo "no karpo_window_player in $build: build the tests first" >&2; exit 2; }

printf '%-6s %-36s %10s %9s %9s %9s\n' game played "recording" "lines" fragment link
for n in $(seq 1 "$games"); do
  keys=$build/share-game-$n.keys
  if ! played=$("$player" "$keys" "$n"); then
    echo "game $n: the player did not finish" >&2
    continue
  fi
  fragment=$("$karpo" --share "$keys") || continue
  link=$("$karpo" --share "$keys" --site "$site") || continue
  printf '%-6s %-36s %10s %9s %9s %9s\n' "$n" "${played#played in }" "$(stat -c %s "$keys")" \
    "$(wc -l <"$keys")" "${#fragment}" "${#link}"
done
echo "link: $site#karpo1.… (karpo --share FILE --site $site)"
