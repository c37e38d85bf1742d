#!/usr/bin/env bash
# Builds ghupgrd and runs the maintenance run on a scratch copy of the sample game in examples/,
# then shows what it made: the files, the players' day stamps and daily fields, and case 1 in words.
# Works in a terminal (the run draws the door window and status line) and headless (from cron or
# CI: the run goes on without a screen).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target ghupgrd ghusers ghcase
bin=$PWD/$build
scratch=$(mktemp -d "${TMPDIR:-/tmp}/gravewood.XXXXXX")
find examples -maxdepth 1 -type f -exec cp -t "$scratch/" {} +  # the game, not examples/systemd
cd "$scratch"
echo "== The sample game in $scratch"
# The sample players played today or yesterday (or never): their day stamps are set for today.
"$bin/ghusers" stamp user.mdr
echo "== ghupgrd GAME.CFG LOCAL2"
status=0
"$bin/ghupgrd" GAME.CFG LOCAL2 || status=$?
echo
echo "ghupgrd exited with code $status"
[ "$status" -eq 0 ] || exit "$status"
echo
echo "== The files it left"
ls -l
echo
echo "== The players (today's have their daily fields reset and their own copies)"
"$bin/ghusers" list user.mdr
echo
echo "== Case 1 in words"
"$bin/ghcase" 1
