#!/usr/bin/env bash
# The house habits, checked; the test command runs this before the suite.
#   tools/check_habits.sh [format] [shell] [js] [tidy] [python]    (no argument: all five, in that order)
#
#   format  every C/C++ file in src/ tests/ fuzz/ bench/ tools/ as clang-format 14 leaves it (.clang-format)
#   shell   shellcheck, with nothing to say, over the scripts in tools/ and fuzz/ and .ci/run
#   js      Debian's eslint (.eslintrc.json) over the page's JavaScript: the .js files and the
#           scripts inside the .html pages under src/ and tests/
#   tidy    clang-tidy 14 with the checks of .clang-tidy over every source of the desktop build
#           (build/compile_commands.json), of the browser build (build-web/, emscripten's) and of
#           the fuzz targets (build-fuzz/), each configured first when it has no compile database
#           or one older than a CMake file
#   python  Debian's flake8 (.flake8) over the Python of tools/ and tests/
#
# Each finding is printed as FILE:LINE with the command that mends or explains it; the status is 1
# when any part found something, 2 on a bad argument.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 2
root=$PWD
jobs=$(nproc 2>/dev/null || echo 2)
failed=()

indent() { sed 's/^/  /'; }
# A command whose output is shown only when it fails.
quietly() {
  local out
  out=$("$@" 2>&1) && return 0
  indent <<<"$out"
  echo "  failed: $*"
  return 1
}

# The C/C++ files the habits cover, one per line, sorted.
c_sources() {
  find src tests fuzz bench tools -type f \
    \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \) | LC_ALL=C sort
}

check_format() {
  local out files
  mapfile -t files < <(c_sources)
  out=$(clang-format-14 --dry-run --Werror "${files[@]}" 2>&1) && return 0
  out=$(grep -E '^[^ ].*:[0-9]+:[0-9]+: error:' <<<"$out")
  local bad
  mapfile -t bad < <(cut -d: -f1 <<<"$out" | LC_ALL=C sort -u)
  echo "clang-format would change ${#bad[@]} of ${#files[@]} files; the first lines it would change in each:"
  local f
  for f in "${bad[@]}"; do
    awk -F: -v f="$f" '$1 == f { print "  " $1 ":" $2 }' <<<"$out" | sort -t: -k2,2n -u | head -n 3
  done
  echo "  mend: clang-format-14 -i ${bad[*]}"
  echo "  (a table that reads better as written: // clang-format off ... // clang-format on around it)"
  return 1
}

check_shell() {
  local scripts=(.ci/run)
  mapfile -t -O 1 scripts < <(find tools fuzz -type f -name '*.sh' | LC_ALL=C sort)
  local out
  out=$(shellcheck -f gcc "${scripts[@]}" 2>&1) && return 0
  indent <<<"$out"
  local codes
  codes=$(grep -o '\[SC[0-9]*\]' <<<"$out" | tr -d '[]' | LC_ALL=C sort -u | tr '\n' ' ')
  echo "  explained: shellcheck FILE, and https://www.shellcheck.net/wiki/CODE for $codes"
  return 1
}

check_js() {
  local files pages page out status=0
  mapfile -t files < <(find src tests -type f \( -name '*.js' -o -name '*.mjs' \) | LC_ALL=C sort)
  mapfile -t pages < <(find src tests -type f -name '*.html' | LC_ALL=C sort)
  # Debian's eslint finds its modules in /usr/share/nodejs.
  local eslint=(env "NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
                eslint --no-eslintrc -c .eslintrc.json -f unix)
  if ((${#files[@]})) && ! out=$("${eslint[@]}" "${files[@]}" 2>&1); then
    status=1
    sed -e "s|$root/||" -e '/^$/d' <<<"$out" | indent
  fi
  # The scripts inside each page, at their own line numbers (the rest of the page blanked).
  local scripts
  for page in "${pages[@]}"; do
    scripts=$(/usr/bin/python3 - "$page" <<'EOF'
import html.parser, sys
source = open(sys.argv[1], encoding="utf-8").read()
lines = [""] * (source.count("\n") + 1)
found = False
class Scripts(html.parser.HTMLParser):
    inside = False
    def handle_starttag(self, tag, attrs):
        self.inside = tag == "script" and not dict(attrs).get("src")
    def handle_endtag(self, tag):
        self.inside = False
    def handle_data(self, data):
        global found
        if self.inside and data.strip():
            first = self.getpos()[0] - 1
            for i, text in enumerate(data.split("\n")):
                lines[first + i] = text
            found = True
Scripts().feed(source)
if found:
    sys.stdout.write("\n".join(lines))
EOF
    ) || return 1
    [ -n "$scripts" ] || continue
    if ! out=$("${eslint[@]}" --stdin --stdin-filename "$page.js" <<<"$scripts" 2>&1); then
      status=1
      sed -e "s|^\($root/\)\{0,1\}$page\.js:|$page:|" -e '/^$/d' <<<"$out" | indent
    fi
  done
  if ((status)); then
    echo "  mend: what each line says (eslint's rules: https://eslint.org/docs/rules/);" \
      "the configuration is .eslintrc.json"
  fi
  return "$status"
}

# The flags emscripten's em++ hands to its clang, for clang-tidy reading the browser build's
# compile database (its compiler is em++, which clang-tidy does not know).
emscripten_args() {
  local flags i
  read -ra flags < <(em++ --cflags 2>/dev/null)
  for ((i = 0; i < ${#flags[@]}; i++)); do
    case ${flags[i]} in
      -mllvm) ((i++)) ;;  # code generation only
      -target) ((i++)); echo "-extra-arg-before=--target=${flags[i]}" ;;
      *) echo "-extra-arg-before=${flags[i]}" ;;
    esac
  done
  # The composer's SIMD flags are em++'s own to translate.
  echo "-extra-arg=-Wno-unused-command-line-argument"
}

# A build directory configured by the command given when it has no compile database; configured
# afresh, its own settings kept, when a CMake file changed since its compile database was written
# (a source added, moved or removed would be missed or linted from where it no longer is).
configure() {
  local dir=$1
  shift
  if [ ! -f "$dir/compile_commands.json" ]; then
    quietly "$@"
  elif [ -n "$(find src tests fuzz bench tools CMakeLists.txt \( -name CMakeLists.txt -o -name '*.cmake' \) \
                 -newer "$dir/compile_commands.json" -print -quit)" ]; then
    NODE_PATH=/usr/share/nodejs quietly cmake -S . -B "$dir"
  fi
}

check_tidy() {
  local fuzz_build=${KARPO_FUZZ_BUILD:-$root/build-fuzz}
  configure build cmake -S . -B build -DKARPO_WERROR=ON || return 1
  configure build-web env NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B build-web \
    -DCMAKE_BUILD_TYPE=Release -DKARPO_WERROR=ON || return 1
  configure "$fuzz_build" fuzz/run.sh --configure || return 1
  local here ours web_args out
  here=$(/usr/bin/python3 -c 'import re, sys; print(re.escape(sys.argv[1]))' "$root")
  ours="^$here/(src|tests|fuzz|bench|tools)/"
  mapfile -t web_args < <(emscripten_args)
  # -quiet: no summary of the checks' own counts; the findings are the lines with file:line:col.
  out=$({
    run-clang-tidy-14 -p build -quiet -j "$jobs" -header-filter="$ours" "$ours" 2>&1
    run-clang-tidy-14 -p build-web -quiet -j "$jobs" -header-filter="$ours" "${web_args[@]}" "$ours" 2>&1
    run-clang-tidy-14 -p "$fuzz_build" -quiet -j "$jobs" -header-filter="$ours" "^$here/fuzz/" 2>&1
  } | sed 's/\x1b\[[0-9;]*m//g')
  local findings
  findings=$(grep -E '^[^ ]+:[0-9]+:[0-9]+: (warning|error):|^Error while processing' <<<"$out" |
    sed "s|$root/||" | LC_ALL=C sort -u)
  [ -z "$findings" ] && return 0
  indent <<<"$findings"
  echo "  shown in full: clang-tidy-14 -p build FILE (for fuzz/: -p build-fuzz; for src/host/web:"
  echo "  -p build-web and the flags of 'em++ --cflags', each as --extra-arg-before=);"
  echo "  again: tools/check_habits.sh tidy"
  return 1
}

check_python() {
  local files out
  mapfile -t files < <(find tools tests -type f -name '*.py' | LC_ALL=C sort)
  out=$(flake8 --config .flake8 "${files[@]}" 2>&1) && return 0
  indent <<<"$out"
  echo "  mend: what each line says (flake8's codes: https://flake8.pycqa.org/en/latest/user/error-codes.html,"
  echo "  E and W: https://pycodestyle.pycqa.org/en/latest/intro.html#error-codes); the configuration is .flake8"
  return 1
}

parts=("$@")
((${#parts[@]})) || parts=(format shell js tidy python)
for part in "${parts[@]}"; do
  case $part in
    format|shell|js|tidy|python) ;;
    *) echo "usage: tools/check_habits.sh [format] [shell] [js] [tidy] [python]" >&2; exit 2 ;;
  esac
done
for part in "${parts[@]}"; do
  start=$EPOCHREALTIME
  if "check_$part"; then verdict=passed; else verdict=FAILED; failed+=("$part"); fi
  seconds=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
  echo "habits: $part $verdict in $seconds s"
done
if ((${#failed[@]})); then
  echo "habits: failed: ${failed[*]}" >&2
  exit 1
fi
