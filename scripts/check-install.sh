#!/usr/bin/env bash
# Installs a build into a staging prefix and checks the tree a sysop gets: the program answers
# --version, the manual page formats cleanly, the licence, changelog and systemd units are there,
# and a copy of the installed sample game runs; then makes the .deb, checks it holds the same and
# that lintian finds no error or warning in it (nor a binary built without Debian's hardening).
# Usage: scripts/check-install.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh package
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
man=$stage/usr/share/man/man1/ghupgrd.1.gz
[ -s "$man" ] || fail "no manual page at usr/share/man/man1/ghupgrd.1.gz"
warnings=$(zcat "$man" | groff -man -Tutf8 -ww -z 2>&1)
[ -z "$warnings" ] || fail "the manual page does not format cleanly: $warnings"
for section in EXAMPLES "SEE ALSO" "EXIT STATUS"; do
  zcat "$man" | grep -q "^\.SH \"*$section\"*\$" || fail "the manual page has no $section section"
done
zcat "$man" | grep -q '^\.TH GHUPGRD 1 "[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]"' || fail "the manual page's .TH has no date"
doc=$stage/usr/share/doc/$name
for f in README.md copyright changelog.gz examples/systemd/gravewood-nightly.service \
  examples/systemd/gravewood-nightly.timer; do
  [ -s "$doc/$f" ] || fail "no $f in usr/share/doc/$name"
done
# The changelog's latest entry is this version.
changed=$(zcat "$doc/changelog.gz" | sed -n '1s/^[^(]*(\([^)]*\)).*/\1/p')
[ "$changed" = "$version" ] || fail "packaging/changelog's latest entry is $changed, the program is $version"
examples=$stage/usr/share/$name/examples
for f in GAME.CFG Daily.fil murder1.leg open.fil open0.ans open1.ans user.mdr; do
  [ -s "$examples/$f" ] || fail "the sample game lacks $f"
done
[ ! -e "$examples/systemd" ] || fail "the sample game directory holds the systemd units"

# The README's way to start a game: copy the examples, run the nightly run there, no terminal.
cp -r "$examples" "$stage/game"
(cd "$stage/game" && setsid -w "$bin" GAME.CFG LOCAL2 </dev/null >"$stage/run.log" 2>&1) ||
  { cat "$stage/run.log" >&2; fail "the nightly run in a copy of the installed sample failed"; }
[ -s "$stage/game/case1.mas" ] || fail "the nightly run made no case1.mas"

(cd "$build" && cpack -G DEB >"$stage/cpack.log" 2>&1) || { cat "$stage/cpack.log" >&2; fail "cpack -G DEB failed"; }
deb=$(ls "$build/${name}_${version}_"*.deb)
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/ghupgrd ./usr/share/man/man1/ghupgrd.1.gz ./usr/share/$name/examples/GAME.CFG \
  ./usr/share/doc/$name/copyright; do
  grep -q " $f\$" <<<"$contents" || fail "$deb lacks $f"
done
# Errors and warnings fail; of the notes, those that say the binary lacks Debian's hardening.
lintian --version
tags=$(lintian --info "$deb" 2>/dev/null | grep -E '^(E|W): |^I: .*(hardening-|binary-has-unneeded-section)' || true)
[ -z "$tags" ] || fail "lintian on $(basename "$deb"):
$tags"
echo "check-install: lintian finds no error or warning in $(basename "$deb")"
echo "check-install: $build installs and packages as $(basename "$deb")"
