#!/usr/bin/env bash
# One command to play, one to test, on a fresh Debian 12 machine (run as root, or with sudo at hand).
#   tools/setup.sh play   install what is missing, build, start the game in a window
#   tools/setup.sh test   install what is missing, build, run every test
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake pkg-config libsdl2-dev libfreetype-dev libpng-dev xfonts-shinonome
          libgtest-dev libbenchmark-dev)
test_packages=(xvfb xauth xdotool x11-utils imagemagick clang-14 libclang-rt-14-dev)

install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "Installing: ${missing[*]}" >&2
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

jobs=$(nproc 2>/dev/null || echo 2)

build() {  # build DIR [cmake options...]
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

case "${1:-}" in
  play)
    install_missing "${packages[@]}"
    build build -DKARPO_TESTS=OFF -DKARPO_BENCH=OFF
    shift
    exec ./build/karpo "$@"
    ;;
  test)
    install_missing "${packages[@]}" "${test_packages[@]}"
    build build
    (cd build && ctest --output-on-failure -j "$jobs")
    ;;
  *)
    echo "usage: tools/setup.sh play|test" >&2
    exit 2
    ;;
esac
