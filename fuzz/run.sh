#!/bin/sh
# Builds the libFuzzer targets in build-fuzz (clang 14, AddressSanitizer and UndefinedBehaviorSanitizer)
# when needed and runs each for SECONDS seconds on a scratch copy of its seed corpus; fails when any
# target crashes, leaks or breaks one of its checks.
#
#   fuzz/run.sh        every target for 10 seconds (what the test command runs: fuzz/run.sh 10)
#   fuzz/run.sh 600    every target for ten minutes, a longer hunt
#   fuzz/run.sh --configure   only the build directory configured (its compile database is what
#                      tools/check_habits.sh hands clang-tidy for the targets' sources)
#
# The seed corpora in fuzz/corpus/<target>/ are never written to; new inputs found in a run stay in
# the scratch copy, and an input that makes a target fail is kept as fuzz/artifacts/<target>/crash-*
# (under the build directory) and named in the output.
# Environment: KARPO_FUZZ_BUILD (build directory, default build-fuzz in the source tree),
# KARPO_FUZZ_JOBS (build jobs, default 8), KARPO_FUZZ_TARGETS (a blank-separated subset of the targets).
set -eu

configure_only=false
if [ "${1:-}" = --configure ]; then configure_only=true; shift; fi
seconds=${1:-10}
case $seconds in
  ''|*[!0-9]*) echo "usage: $0 [SECONDS]" >&2; exit 2 ;;
esac

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${KARPO_FUZZ_BUILD:-$source_dir/build-fuzz}
jobs=${KARPO_FUZZ_JOBS:-8}
targets=${KARPO_FUZZ_TARGETS:-"fuzz_records fuzz_name_line fuzz_picture fuzz_key_script fuzz_share_link"}

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DKARPO_FUZZ=ON -DKARPO_SANITIZE=ON -DKARPO_TESTS=OFF -DKARPO_BENCH=OFF >/dev/null
fi
if $configure_only; then exit 0; fi
# shellcheck disable=SC2086
cmake --build "$build_dir" -j "$jobs" --target $targets

scratch=$(mktemp -d "${TMPDIR:-/tmp}/karpo-fuzz-run.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM

# Leaks count as failures; a failed check aborts, which libFuzzer reports as a crash.
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export ASAN_OPTIONS UBSAN_OPTIONS

failed=""
for target in $targets; do
  corpus=$scratch/corpus/$target
  artifacts=$build_dir/fuzz/artifacts/$target
  mkdir -p "$corpus" "$artifacts"
  cp "$source_dir/fuzz/corpus/$target/"* "$corpus/"
  echo "== $target: $seconds s"
  if ! (cd "$scratch" && TMPDIR=$scratch "$build_dir/fuzz/$target" -max_total_time="$seconds" \
          -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
          -artifact_prefix="$artifacts/" "$corpus" >"$scratch/$target.log" 2>&1); then
    tail -n 60 "$scratch/$target.log"
    echo "== $target FAILED (inputs kept in $artifacts)"
    failed="$failed $target"
  else
    grep -E '^(Done|stat::number_of_executed_units|stat::new_units_added)' "$scratch/$target.log" || true
  fi
done

if [ -n "$failed" ]; then
  echo "fuzzing failed:$failed" >&2
  exit 1
fi
echo "fuzzing clean: $targets"
