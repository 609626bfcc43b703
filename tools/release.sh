#!/usr/bin/env bash
# The releases a player installs, written into build-release/:
#   karpo_VERSION-1_ARCH.deb    the Debian package (debian/), checked by lintian
#   karpo-web-VERSION.tar.gz    the browser's site (build-web/site, built beforehand) with a README
# The version is project(karpo VERSION ...) in CMakeLists.txt; debian/changelog, the program's
# --version and the site's build must agree with it. tools/setup.sh release builds the site, then
# runs this; tools/release_check.sh installs and removes the package.
set -euo pipefail
cd "$(dirname "$0")/.."

out=build-release
jobs=$(nproc 2>/dev/null || echo 2)

fail() {
  echo "tools/release.sh: $*" >&2
  exit 1
}

# ---------------------------------------------------------------- the version, said once
version=$(sed -n 's/^project(karpo VERSION \([^ )]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no project(karpo VERSION ...) line in CMakeLists.txt"
deb_version=$(dpkg-parsechangelog -S Version)
if [ "${deb_version%-*}" != "$version" ]; then
  fail "CMakeLists.txt says version $version but debian/changelog's last entry is $deb_version;" \
    "add an entry for it (dch -v $version-1) or correct project(karpo VERSION ...)"
fi
[ -d build-web/site ] || fail "no build-web/site: build the browser's site first (tools/setup.sh release does)"
site_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-web/CMakeCache.txt 2>/dev/null || true)
[ "$site_version" = "$version" ] ||
  fail "build-web/site was built from version '${site_version:-unknown}', not $version: build it again"

# Every file of the package and the archive carries the changelog's date.
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -S Timestamp)
export SOURCE_DATE_EPOCH

rm -rf "$out"
mkdir -p "$out/source/karpo-$version"

# ---------------------------------------------------------------- the Debian package
# It is built in a copy of the tree (the files git knows, without build folders), so the build
# leaves nothing in the working tree and dpkg-buildpackage's files land in build-release/source/.
tree=$out/source/karpo-$version
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
    tar -c --null -T - | tar -x -C "$tree"
else
  tar -c --exclude='./build*' --exclude=./.git . | tar -x -C "$tree"
fi
echo "== building the Debian package karpo $deb_version" >&2
(cd "$tree" && DEB_BUILD_OPTIONS="parallel=$jobs ${DEB_BUILD_OPTIONS:-}" \
  dpkg-buildpackage -b --no-sign >../build.log 2>&1) ||
  { tail -n 40 "$out/source/build.log" >&2; fail "the package did not build (all of it: $out/source/build.log)"; }
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
deb=karpo_${deb_version}_$arch.deb
mv "$out/source/$deb" "$out/"

unpacked=$out/source/unpacked
dpkg-deb -x "$out/$deb" "$unpacked"
program_version=$("$unpacked/usr/games/karpo" --version)
[ "$program_version" = "karpo $version" ] ||
  fail "the packaged program says '$program_version', not 'karpo $version'"

echo "== lintian $deb" >&2
# As root (in CI) lintian first says that it would rather not be; that line is no finding.
report=$(lintian --fail-on none "$out/$deb" 2>&1 | grep -vx 'running with root privileges is not recommended!' || true)
if [ -n "$report" ]; then
  printf '%s\n' "$report" >&2
  fail "lintian has something to say about $deb"
fi

# ---------------------------------------------------------------- the site as an archive
web=karpo-web-$version
mkdir -p "$out/source/$web"
cp -a build-web/site/. "$out/source/$web/"
find "$out/source/$web" -type d -exec chmod 755 {} + -o -type f -exec chmod 644 {} +
cat >"$out/source/$web/README" <<EOF
karpo $version in the browser
$(printf '%*s' $((${#version} + 21)) '' | tr ' ' '=')

This folder is the whole site: static files, no server code. Copy it into any folder a web
server serves and open that folder's address, for example

    rsync -a $web/ user@host:/var/www/html/karpo/

Serve it over http:// or https:// (a service worker, where the site has one, needs https:// or
http://localhost). Opened straight from the disk (file://) the page does not start: the browser
will not fetch karpo.wasm for it.

Content types the server should send (Apache, nginx and most hosts do by default):
    .html          text/html; charset=utf-8
    .js            text/javascript
    .wasm          application/wasm  (with another type the browser warns and starts more slowly)
    .json          application/json
    .webmanifest   application/manifest+json

Files ending in .gz and .br, where present, are precompressed copies of the file of the same name
without that ending (gzip and Brotli). A server may send one in place of the original to a browser
whose Accept-Encoding allows it, with "Content-Encoding: gzip" or "Content-Encoding: br" and the
original's content type (nginx: gzip_static on; brotli_static on, with its brotli module). A
server that does not simply serves the originals, which are all there.

The records live in the browser's storage for the site's address: a site moved to another
address starts with an empty records table ("download karpo.dat" on the page keeps them).
EOF
# The same bytes for the same tree: sorted names, no owners, the changelog's date.
tar -C "$out/source" --sort=name --owner=0 --group=0 --numeric-owner \
  --mtime="@$SOURCE_DATE_EPOCH" -c "$web" | gzip -9n >"$out/$web.tar.gz"

echo "== written:" >&2
(cd "$out" && ls -l "$deb" "$web.tar.gz" >&2)
