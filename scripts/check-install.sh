#!/usr/bin/env bash
# Installs a build into a staging prefix and checks the tree a sysop gets: the program answers
# --version, the manual page is there, and a copy of the installed sample game runs; then makes
# the .deb and checks it holds the same. Usage: scripts/check-install.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?build directory}
stage=$(mktemp -d "${TMPDIR:-/tmp}/gh-stage.XXXXXX")
trap 'rm -rf "$stage"' EXIT
fail() { echo "check-install: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$stage/usr" >/dev/null
name=$(sed -n 's/^CMAKE_PROJECT_NAME:STATIC=//p' "$build/CMakeCache.txt")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
bin=$stage/usr/bin/ghupgrd
[ -x "$bin" ] || fail "no program at usr/bin/ghupgrd"
[ "$("$bin" --version | head -1)" = "ghupgrd $version" ] || fail "--version does not say ghupgrd $version"
[ -s "$stage/usr/share/man/man1/ghupgrd.1" ] || fail "no manual page at usr/share/man/man1/ghupgrd.1"
if command -v groff >/dev/null; then
  warnings=$(groff -man -Tutf8 -ww -z "$stage/usr/share/man/man1/ghupgrd.1" 2>&1)
  [ -z "$warnings" ] || fail "the manual page does not format cleanly: $warnings"
fi
[ -s "$stage/usr/share/doc/$name/README.md" ] || fail "no README in usr/share/doc/$name"
examples=$stage/usr/share/$name/examples
for f in GAME.CFG Daily.fil murder1.leg open.fil open0.ans open1.ans user.mdr; do
  [ -s "$examples/$f" ] || fail "the sample game lacks $f"
done

# The README's way to start a game: copy the examples, run the nightly run there, no terminal.
cp -r "$examples" "$stage/game"
(cd "$stage/game" && setsid -w "$bin" GAME.CFG LOCAL2 </dev/null >"$stage/run.log" 2>&1) ||
  { cat "$stage/run.log" >&2; fail "the nightly run in a copy of the installed sample failed"; }
[ -s "$stage/game/case1.mas" ] || fail "the nightly run made no case1.mas"

(cd "$build" && cpack -G DEB >"$stage/cpack.log" 2>&1) || { cat "$stage/cpack.log" >&2; fail "cpack -G DEB failed"; }
deb=$(ls "$build/${name}_${version}_"*.deb)
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/ghupgrd ./usr/share/man/man1/ghupgrd.1 ./usr/share/$name/examples/GAME.CFG; do
  grep -q " $f\$" <<<"$contents" || fail "$deb lacks $f"
done
echo "check-install: $build installs and packages as $(basename "$deb")"
