#!/usr/bin/env bash
# Checks what tools/release.sh wrote into build-release/ the way a player and a web host meet it:
# the site's archive holds the whole of build-web/site and its README; then (as root) the package
# installs with apt-get, runs from /usr/games/karpo (--version and a short headless game, its
# records in a temporary folder), its desktop entry validates and finds the program on a user's
# PATH, and apt-get purge leaves none of the files it put there.
set -euo pipefail
cd "$(dirname "$0")/.."

out=build-release
fail() {
  echo "tools/release_check.sh: $*" >&2
  exit 1
}

version=$(sed -n 's/^project(karpo VERSION \([^ )]*\).*/\1/p' CMakeLists.txt)
shopt -s nullglob
debs=("$out"/karpo_"$version"-*_*.deb)
shopt -u nullglob
((${#debs[@]} == 1)) || fail "expected one karpo_$version-*.deb in $out/ (tools/release.sh writes it)"
deb=${debs[0]}
web=karpo-web-$version
archive=$out/$web.tar.gz
[ -f "$archive" ] || fail "no $archive (tools/release.sh writes it)"

# ---------------------------------------------------------------- the site's archive
echo "== the archive $archive" >&2
listed=$(tar -tzf "$archive" | grep -v '/$' | sort)
wanted=$( (cd build-web/site && find . ! -type d -printf "$web/%P\n") | sort)
wanted=$(printf '%s\n%s\n' "$wanted" "$web/README" | sort)
[ "$listed" = "$wanted" ] ||
  fail "$archive does not hold exactly build-web/site and README (< missing, > extra):"$'\n'"$(
    diff <(echo "$wanted") <(echo "$listed") | grep '^[<>]')"
tar -xzOf "$archive" "$web/README" | grep -q 'application/wasm' || fail "the archive's README lacks the content types"

# ---------------------------------------------------------------- installed, played, purged
if [ "$(id -u)" -ne 0 ]; then
  echo "tools/release_check.sh: not root, so the install, play and purge of $deb are skipped" >&2
  exit 0
fi
if dpkg-query -W -f='${Status}' karpo 2>/dev/null | grep -q 'ok installed'; then
  fail "karpo is installed on this machine already; this check installs and purges it itself"
fi

# Every path of the package, and which of them were there before it (the shared folders).
mapfile -t paths < <(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|; s|/$||' | grep -v '^\.\?$')
before=()
for p in "${paths[@]}"; do
  if [ -e "$p" ] || [ -L "$p" ]; then
    [ -d "$p" ] || fail "$p is on this machine before the package is installed"
    before+=("$p")
  fi
done

work=$(mktemp -d)
installed=
cleanup() {
  [ -z "$installed" ] || DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq karpo >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "== apt-get install ./$deb" >&2
installed=yes
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$PWD/$deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fail "apt-get install failed"; }

for f in /usr/games/karpo /usr/share/applications/karpo.desktop /usr/share/man/man6/karpo.6.gz \
  /usr/share/icons/hicolor/48x48/apps/karpo.png /usr/share/icons/hicolor/96x96/apps/karpo.png \
  /usr/share/doc/karpo/README.md /usr/share/doc/karpo/doc/images/floor.png /usr/share/doc/karpo/copyright; do
  [ -f "$f" ] || fail "the package did not install $f"
done
zcat /usr/share/man/man6/karpo.6.gz | grep -q '/usr/share/doc/karpo/README\.md' ||
  fail "the manual page does not name /usr/share/doc/karpo/README.md"

said=$(/usr/games/karpo --version)
[ "$said" = "karpo $version" ] || fail "/usr/games/karpo --version says '$said', not 'karpo $version'"

# A short game: a name registered in slot 9, a walk, q (which saves the totals). The clock fixes
# the enemies' places, so the walk meets none.
cat >"$work/game.keys" <<'EOF'
clock 23:59:59.99
wait 3000
press 0
press 9
type Release Check
press enter
wait 1
press 9
wait 1
press up 1
press right 107
wait 1
press q
wait 1
EOF
status=0
(cd "$work" && /usr/games/karpo --headless --keys game.keys --records "$work/karpo.dat") \
  >"$work/game.log" 2>&1 || status=$?
((status == 0)) || { cat "$work/game.log" >&2; fail "the headless game ended with status $status, not 0"; }
[ "$(stat -c %s "$work/karpo.dat")" = 1152 ] || fail "the records file is not nine 128-byte slots"
slot9=$(tail -c +$((8 * 128 + 1)) "$work/karpo.dat" | head -c 20)
[ "$slot9" = "$(printf '%20s' 'Release Check')" ] || fail "slot 9 holds '$slot9', not the registered name"

echo "== desktop-file-validate /usr/share/applications/karpo.desktop" >&2
report=$(desktop-file-validate /usr/share/applications/karpo.desktop 2>&1) || true
[ -z "$report" ] || fail "desktop-file-validate: $report"
# Menus start Exec's program through the user's PATH, which on Debian holds /usr/games.
user_path=$(sed -n 's/^ENV_PATH[[:space:]]*PATH=//p' /etc/login.defs)
exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' /usr/share/applications/karpo.desktop)
found=$(PATH=${user_path:-/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games} command -v "$exec_program" || true)
[ "$found" = /usr/games/karpo ] || fail "Exec=$exec_program finds '${found:-nothing}' on a user's PATH, not /usr/games/karpo"

echo "== apt-get purge karpo" >&2
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq karpo >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fail "apt-get purge failed"; }
installed=
dpkg-query -W -f='${db:Status-Status}' karpo 2>/dev/null | grep -qvx 'not-installed' &&
  fail "dpkg still knows karpo after the purge: $(dpkg-query -W -f='${Status}' karpo)"
left=()
for p in "${paths[@]}"; do
  if [ -e "$p" ] || [ -L "$p" ]; then
    was=
    for b in "${before[@]}"; do [ "$b" = "$p" ] && was=yes && break; done
    [ -n "$was" ] || left+=("$p")
  fi
done
((${#left[@]} == 0)) || fail "apt-get purge left: ${left[*]}"
echo "tools/release_check.sh: $deb installed, played, validated and purged (${#paths[@]} paths, none left)" >&2
