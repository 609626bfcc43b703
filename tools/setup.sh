#!/usr/bin/env bash
# One command to play, one to test, on a fresh Debian 12 machine (run as root, or with sudo at hand).
#   tools/setup.sh play   install what is missing, build, start the game in a window (its records
#                         and pictures in build/)
#   tools/setup.sh test   install what is missing, check the habits (tools/check_habits.sh), build,
#                         run every test: the suite, the suite again
#                         built with AddressSanitizer and UndefinedBehaviorSanitizer, a short run of
#                         each fuzz target (fuzz/run.sh 10; fuzz/run.sh 600 hunts longer), and the
#                         browser build played in headless Chromium (tests/web/browser_test.py,
#                         and the others beside it: touch, app, replay, share),
#                         and the releases built, installed and removed (tools/release_check.sh)
#   tools/setup.sh web [PORT]   install what is missing, build the browser's site into
#                         build-web/site and serve it on http://127.0.0.1:PORT/ (default 8000)
#   tools/setup.sh release   install what is missing, write the Debian package and the site's
#                         archive into build-release/ (tools/release.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake pkg-config libsdl2-dev libfreetype-dev libpng-dev libgif-dev libfmt-dev
          zlib1g-dev libglib2.0-dev xfonts-shinonome libgtest-dev libbenchmark-dev)
web_packages=(emscripten libfmt-dev brotli zopfli)
test_packages=(xvfb xauth xdotool libxtst-dev x11-utils imagemagick openbox python3-pil clang-14 libclang-rt-14-dev
               "${web_packages[@]}" chromium chromium-driver python3-selenium
               clang-format-14 clang-tidy-14 shellcheck eslint)
release_packages=(debhelper lintian devscripts desktop-file-utils "${web_packages[@]}")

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

# The browser's build: the site (index.html, karpo.js, karpo.wasm) in build-web/site.
build_web() {
  # Debian's emscripten finds its JavaScript tools (acorn) through NODE_PATH.
  export NODE_PATH=/usr/share/nodejs
  emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
  cmake --build build-web -j "$jobs"
}

case "${1:-}" in
  play)
    install_missing "${packages[@]}"
    build build -DKARPO_TESTS=OFF -DKARPO_BENCH=OFF
    shift
    # Played from the build's folder: the records (karpo.dat) and F12's pictures stay there, out of
    # the source tree.
    cd build
    exec ./karpo "$@"
    ;;
  test)
    install_missing "${packages[@]}" "${test_packages[@]}" "${release_packages[@]}"
    echo "== the habits: format, shell scripts, JavaScript, clang-tidy" >&2
    tools/check_habits.sh
    echo "== the test suite" >&2
    build build -DKARPO_WERROR=ON
    ctest --test-dir build --output-on-failure -j "$jobs"

    echo "== the test suite with AddressSanitizer and UndefinedBehaviorSanitizer" >&2
    # One sanitized build, with clang, for the suite and the fuzz targets: the game's libraries
    # carry libFuzzer's coverage there, which changes nothing the tests see.
    build build-sanitize -DKARPO_WERROR=ON -DKARPO_SANITIZE=ON -DKARPO_BENCH=OFF -DKARPO_FUZZ=ON \
      -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
    # The soak plays 50 games instead of 1000 here; tests/lsan.supp names the one block a system
    # library keeps for good; the window tests stay off OpenGL (see tests/lsan.supp).
    ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp \
      UBSAN_OPTIONS=print_stacktrace=1 SDL_FRAMEBUFFER_ACCELERATION=0 KARPO_SOAK_SCALE=0.05 \
      ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

    echo "== the fuzz targets, 10 seconds each (from the same build)" >&2
    KARPO_FUZZ_BUILD=$PWD/build-sanitize KARPO_FUZZ_JOBS=$jobs fuzz/run.sh 10

    echo "== the browser build, played in headless Chromium against the headless runner" >&2
    build_web -DKARPO_WERROR=ON
    /usr/bin/python3 tests/web/browser_test.py --karpo build/karpo --site build-web/site
    /usr/bin/python3 tests/web/touch_test.py --karpo build/karpo --site build-web/site
    /usr/bin/python3 tests/web/app_test.py --karpo build/karpo --site build-web/site
    /usr/bin/python3 tests/web/replay_test.py --karpo build/karpo --site build-web/site
    /usr/bin/python3 tests/web/share_test.py --karpo build/karpo --site build-web/site

    echo "== the releases: the Debian package and the site's archive, installed and removed" >&2
    tools/release.sh
    tools/release_check.sh
    ;;
  web)
    install_missing "${packages[@]}" "${web_packages[@]}"
    build_web
    port=${2:-8000}
    echo "karpo in the browser: http://127.0.0.1:$port/ (the site is build-web/site; Ctrl+C stops)" >&2
    exec python3 tools/serve_site.py --port "$port" build-web/site
    ;;
  release)
    install_missing "${packages[@]}" "${release_packages[@]}"
    build_web
    tools/release.sh
    ;;
  *)
    echo "usage: tools/setup.sh play|test|web [PORT]|release" >&2
    exit 2
    ;;
esac
