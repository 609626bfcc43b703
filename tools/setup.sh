#!/usr/bin/env bash
# One command to play, one to test, on a fresh Debian 12 machine (run as root, or with sudo at hand).
#   tools/setup.sh play   install what is missing, build, start the game in a window (its records
#                         and pictures in build/)
#   tools/setup.sh test   install what is missing, check the habits (tools/check_habits.sh), build,
#                         run every test: the suite, the suite again
#                         built with AddressSanitizer and UndefinedBehaviorSanitizer, a short run of
#                         each fuzz target (fuzz/run.sh 10; fuzz/run.sh 600 hunts longer), the
#                         browser build played in headless Chromium (tests/web/browser_test.py,
#                         and the others beside it: touch, app, replay, share),
#                         the site's server (tests/web/serve_test.py), and the releases built,
#                         installed and removed (tools/release_check.sh); the steps that need not
#                         wait for each other side by side, each one's output in build-ci/
#                         (printed when it fails)
#   tools/setup.sh web [PORT]   install what is missing, build the browser's site into
#                         build-web/site and serve it on http://127.0.0.1:PORT/ (default 8000)
#   tools/setup.sh release   install what is missing, write the Debian package and the site's
#                         archive into build-release/ (tools/release.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

# One package a line: each list grows by a line.
packages=(
  build-essential cmake pkg-config
  libsdl2-dev libfreetype-dev libpng-dev libgif-dev libfmt-dev libglib2.0-dev
  zlib1g-dev
  xfonts-shinonome
  libgtest-dev libbenchmark-dev
)
web_packages=(
  emscripten libfmt-dev
  brotli zopfli
  python3-waitress
)
test_packages=(
  "${web_packages[@]}"
  xvfb xauth xdotool libxtst-dev x11-utils openbox
  imagemagick python3-pil
  clang-14 libclang-rt-14-dev
  chromium chromium-driver python3-selenium
  clang-format-14 clang-tidy-14 shellcheck eslint flake8
  nodejs
)
release_packages=(
  "${web_packages[@]}"
  debhelper lintian devscripts desktop-file-utils
)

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
# shellcheck disable=SC2120  # the test command's step passes its options
configure_web() {
  # Debian's emscripten finds its JavaScript tools (acorn) through NODE_PATH.
  export NODE_PATH=/usr/share/nodejs
  emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
}
build_web() {
  # shellcheck disable=SC2119
  configure_web
  cmake --build build-web -j "$jobs"
}

# ---------------------------------------------------------------- the test command's steps
# Each step runs in the background once the steps it needs have passed, its output in
# build-ci/STEP.log (printed whole when it fails); the command fails when any step fails.
ci=build-ci
steps=()

step() {  # step NAME "NEEDED STEPS" COMMAND...
  local name=$1 needs=$2
  shift 2
  steps+=("$name")
  (
    for need in $needs; do
      until [ -f "$ci/$need.status" ]; do sleep 1; done
      if [ "$(cat "$ci/$need.status")" != 0 ]; then
        echo "not run: it needs $need, which failed" >"$ci/$name.log"
        echo 1 >"$ci/$name.status"
        exit 0
      fi
    done
    local start=$SECONDS status=0
    # In the background, not as a condition, so that the command stops at its first failure.
    ("$@") >"$ci/$name.log" 2>&1 &
    wait $! || status=$?
    echo "$status" >"$ci/$name.status"
    if ((status)); then
      echo "== $name: FAILED (status $status) after $((SECONDS - start)) s" >&2
    else
      echo "== $name: passed in $((SECONDS - start)) s" >&2
    fi
  ) &
}

sanitized() {  # the environment of the sanitized build's runs
  # tests/lsan.supp names the one block a system library keeps for good; the window tests stay off
  # OpenGL (see tests/lsan.supp); the soak plays 50 games instead of 1000.
  ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp \
    UBSAN_OPTIONS=print_stacktrace=1 SDL_FRAMEBUFFER_ACCELERATION=0 KARPO_SOAK_SCALE=0.05 "$@"
}

browser_test() {  # browser_test NAME: tests/web/NAME.py against the desktop's headless runner
  mkdir -p "$ci/$1"
  /usr/bin/python3 "tests/web/$1.py" --karpo build/karpo --site build-web/site --work "$PWD/$ci/$1"
}

run_tests() {
  rm -rf "$ci"
  mkdir -p "$ci"
  local start=$SECONDS
  echo "== the test command's steps, side by side (each one's output in $ci/STEP.log)" >&2
  export NODE_PATH=/usr/share/nodejs  # for emscripten's tools, in every step
  # The compiling steps that nothing waits for (clang-tidy, the Debian package's build) run at the
  # lowest priority, so the suites and the browser tests that run beside them keep their processors.
  local low=(nice -n 19)
  # Configured first, each build folder once, so that clang-tidy finds the compile databases.
  step configure-desktop "" cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKARPO_WERROR=ON
  # One sanitized build, with clang, for the suite and the fuzz targets: the game's libraries
  # carry libFuzzer's coverage there, which changes nothing the tests see.
  step configure-sanitize "" cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKARPO_WERROR=ON \
    -DKARPO_SANITIZE=ON -DKARPO_BENCH=OFF -DKARPO_FUZZ=ON -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
  step configure-web "" configure_web -DKARPO_WERROR=ON
  step configure-fuzz "" fuzz/run.sh --configure
  # The habits: format, shell scripts, JavaScript, clang-tidy over the three builds' sources.
  step habits "configure-desktop configure-web configure-fuzz" "${low[@]}" tools/check_habits.sh
  step desktop-build "configure-desktop" cmake --build build -j "$jobs"
  step desktop-suite "desktop-build" ctest --test-dir build --output-on-failure -j "$jobs"
  step sanitize-build "configure-sanitize" cmake --build build-sanitize -j "$jobs"
  step sanitize-suite "sanitize-build" sanitized ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
  # The fuzz targets, 10 seconds each, from the same build.
  step fuzz "sanitize-build" env KARPO_FUZZ_BUILD="$PWD/build-sanitize" KARPO_FUZZ_JOBS="$jobs" fuzz/run.sh 10
  # The browser build, played in headless Chromium against the headless runner.
  step web-build "configure-web" cmake --build build-web -j "$jobs"
  local test
  for test in browser_test touch_test pad_test app_test replay_test held_key_test share_test; do
    step "$test" "web-build desktop-build" browser_test "$test"
  done
  step serve-test "" /usr/bin/python3 tests/web/serve_test.py
  # The releases: the Debian package and the site's archive, built, installed and removed.
  step release-build "web-build" "${low[@]}" tools/release.sh
  step release-check "release-build" tools/release_check.sh
  wait

  local name failed=()
  for name in "${steps[@]}"; do
    [ "$(cat "$ci/$name.status" 2>/dev/null)" = 0 ] || failed+=("$name")
  done
  for name in "${failed[@]}"; do
    echo "======== $name failed: its output ($ci/$name.log)" >&2
    cat "$ci/$name.log" >&2
  done
  if ((${#failed[@]})); then
    echo "== FAILED after $((SECONDS - start)) s: ${failed[*]}" >&2
    return 1
  fi
  echo "== all ${#steps[@]} steps passed in $((SECONDS - start)) s" >&2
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
    run_tests
    ;;
  web)
    install_missing "${packages[@]}" "${web_packages[@]}"
    build_web
    port=${2:-8000}
    echo "karpo in the browser: http://127.0.0.1:$port/ (the site is build-web/site; Ctrl+C stops)" >&2
    exec /usr/bin/python3 tools/serve_site.py --port "$port" build-web/site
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
