#!/usr/bin/env bash
# Builds ghupgrd and runs the maintenance run on a scratch copy of the sample game in examples/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target ghupgrd
scratch=$(mktemp -d "${TMPDIR:-/tmp}/gravewood.XXXXXX")
cp -r examples/. "$scratch/"
prog=$PWD/build/ghupgrd
cd "$scratch"
echo "Running the maintenance run in $scratch"
"$prog" GAME.CFG LOCAL2
echo "ghupgrd exited with code $?"
