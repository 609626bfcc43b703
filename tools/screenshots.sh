#!/usr/bin/env bash
# Makes the README's screenshots from the key scripts in doc/shots/ with the headless runner, so
# they always show the current game:  tools/screenshots.sh [path/to/karpo]
# Each doc/shots/NAME.keys runs in a fresh directory (its first line, "clock HH:MM:SS.CC", sets the
# clock) and must write a snapshot called NAME; its screen.png becomes doc/images/NAME.png.
set -euo pipefail
cd "$(dirname "$0")/.."
karpo=${1:-build/karpo}
[ -x "$karpo" ] || { echo "screenshots: build karpo first (or give its path)" >&2; exit 1; }
karpo=$(realpath "$karpo")
mkdir -p doc/images
for script in doc/shots/*.keys; do
  name=$(basename "$script" .keys)
  work=$(mktemp -d)
  status=0
  (cd "$work" && "$karpo" --headless --keys "$OLDPWD/$script" --snapshot shots >/dev/null) || status=$?
  if [ ! -f "$work/shots/$name/screen.png" ]; then
    echo "screenshots: $script wrote no snapshot '$name' (exit status $status)" >&2
    rm -rf "$work"
    exit 1
  fi
  cp "$work/shots/$name/screen.png" "doc/images/$name.png"
  rm -rf "$work"
  echo "doc/images/$name.png"
done
