#!/usr/bin/env bash
# How long the link of a whole game is: a five-floor game played in the window under Xvfb with
# --record at a person's pace (tests/measure/window_player.cpp: a scripted player with a person's
# pauses, taps and held keys), then karpo --share of its recording. It reports; it never judges a
# figure (the goal is a link of at most 4,000 characters).
#
#   tools/measure_share.sh [BUILD_DIR] [GAMES] [SITE]   (default: build, 1,
#                                                        https://example.org/karpo/)
#
# A game takes some minutes of real time: the player plays it as a person would. It begins with a
# records file of nine players who have played for a while (names and totals in every slot), so the
# recording's records line is as long as it gets; the player registers itself over slot 4. Each
# game's recording is kept as BUILD_DIR/share-game-N.keys.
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

work=$(mktemp -d "${TMPDIR:-/tmp}/karpo-measure-share-XXXXXX")
trap 'rm -rf "$work"' EXIT
# Nine slots as the game writes them: the name right-justified in 20 bytes, the throws won and lost
# as little-endian doubles, 92 zero bytes.
/usr/bin/python3 - "$work/karpo.dat" <<'PY'
import struct, sys
names = ["Ann", "Bob", "Chiyo", "Daisuke", "Emi", "Fumio", "Goro", "Hana", "Ichiro"]
slots = b"".join(name.rjust(20).encode() + struct.pack("<dd", 37 * k + 12, 29 * k + 9) + bytes(92)
                 for k, name in enumerate(names, 1))
with open(sys.argv[1], "wb") as f:
    f.write(slots)
PY

printf '%-6s %-36s %10s %9s %9s %9s %9s\n' game played "recording" "lines" "records" fragment link
for n in $(seq 1 "$games"); do
  keys=$build/share-game-$n.keys
  if ! played=$("$player" "$keys" "$n" "$work/karpo.dat"); then
    echo "game $n: the player did not finish" >&2
    continue
  fi
  fragment=$("$karpo" --share "$keys") || continue
  link=$("$karpo" --share "$keys" --site "$site") || continue
  records=$(grep -m1 '^records ' "$keys")
  printf '%-6s %-36s %10s %9s %9s %9s %9s\n' "$n" "${played#played in }" "$(stat -c %s "$keys")" \
    "$(wc -l <"$keys")" "${#records}" "${#fragment}" "${#link}"
done
echo "link: $site#karpo1.… (karpo --share FILE --site $site)"
