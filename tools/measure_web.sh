#!/usr/bin/env bash
# Figures of the browser build, measured side by side in one run of headless Chromium:
#   tools/measure_web.sh [SITE [BEFORE]]   (default build-web/site-test, the test build's site, which
#   has the figures' hooks; tools/setup.sh web or test builds it; BEFORE: another build's site, walked
#   on a floor in the same run for comparison)
# Sizes, load to first frame, CPU idle and walking against a blank page and a plain JS page, game
# time against real time (tools/measure_web.py; MEASURE_SECONDS, MEASURE_PLAY change the lengths).
set -euo pipefail
cd "$(dirname "$0")/.."
site=${1:-build-web/site-test}
[ -f "$site/karpo.wasm" ] || { echo "measure_web: no site in $site (build it with tools/setup.sh web)" >&2; exit 1; }
before=()
if [ -n "${2:-}" ]; then
  [ -f "$2/karpo.wasm" ] || { echo "measure_web: no site in $2" >&2; exit 1; }
  before=(--before "$2")
fi
exec /usr/bin/python3 tools/measure_web.py --site "$site" "${before[@]}" --seconds "${MEASURE_SECONDS:-20}" --play "${MEASURE_PLAY:-60}"
