#!/usr/bin/env bash
# Figures of the browser build, measured side by side in one run of headless Chromium (1280 x 800
# window). It reports; it never judges a figure (the goals are printed beside them), and nothing in
# CI runs it.
#
#   tools/measure_web.sh [SITE [BEFORE]]   (default build-web/site-test, the test build's site, which
#                                          has the game time and the compose figures to read;
#                                          tools/setup.sh web or test builds it; BEFORE: another
#                                          build's site, walked in the same run)
#   MEASURE_TURNS=N      turns of each CPU pair (default 5)
#   MEASURE_SECONDS=S    each CPU measurement (default 10)
#   MEASURE_PLAY=S       the game-time measurement (default 60)
#
# Takes about 5 minutes (tools/measure_web.py). Prints the load average at the start and the end,
# and: the site's sizes (and gzipped); load to first frame (also on a slow 1.6 Mbit/s link); the CPU
# of all Chromium threads (schedstat, nanoseconds) as a share of one core, in alternating turns,
# median (min-max): a blank page against karpo idle at the records screen (goal: idle <= blank
# + 0.1), karpo walking on floor 1 against a plain page drawing the same regions at the same moments
# into a 640 x 400 canvas shown by CSS at karpo's size (goal: walking <= 1.0 x plain); composing one
# picture on the page's two paths; game time against real time over a minute of play, and behind
# another tab.
set -euo pipefail
cd "$(dirname "$0")/.."
site=${1:-build-web/site-test}
[ -f "$site/karpo.wasm" ] || { echo "measure_web: no site in $site (build it with tools/setup.sh web)" >&2; exit 1; }
before=()
if [ -n "${2:-}" ]; then
  [ -f "$2/karpo.wasm" ] || { echo "measure_web: no site in $2" >&2; exit 1; }
  before=(--before "$2")
fi
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) processors)"
status=0
/usr/bin/python3 tools/measure_web.py --site "$site" "${before[@]}" --turns "${MEASURE_TURNS:-5}" \
  --seconds "${MEASURE_SECONDS:-10}" --play "${MEASURE_PLAY:-60}" || status=$?
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
exit "$status"
