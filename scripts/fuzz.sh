#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a few seconds (FUZZ_SECONDS, 7 by
# default: the whole step stays near a minute on two cores), starting from its committed corpus
# (fuzz/corpus/<target>), with a 5-second limit per input so a hang is reported as one.
# FUZZ_MERGE=1 folds what the runs found into the committed corpora, minimised, for the next
# commit: every run then starts where the last left off.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh fuzz
cxx=$(command -v clang++-14 || command -v clang++ || true)
if [ -z "$cxx" ]; then echo "fuzz: no clang++ on this machine" >&2; exit 1; fi
build=${FUZZ_BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-7}
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGH_FUZZ=ON -DGH_BENCH=OFF >/dev/null
targets=$(cd fuzz && ls *.cpp 2>/dev/null | sed 's/\.cpp$//' | sed 's/^/fuzz_/')
[ -n "$targets" ] || { echo "fuzz: no targets"; exit 0; }
cmake --build "$build" -j "$(nproc)" --target $targets
for t in $targets; do
  corpus="fuzz/corpus/${t#fuzz_}"
  found="$build/corpus-$t"
  mkdir -p "$found" "$corpus"
  echo "fuzz: $t, $seconds seconds"
  "$build/$t" -max_total_time="$seconds" -seed=1 -max_len=4096 -timeout=5 "$found" "$corpus" 2>&1 |
    tail -3
  if [ "${FUZZ_MERGE:-0}" = 1 ]; then
    merged="$build/merged-$t"
    rm -rf "$merged" && mkdir -p "$merged"
    "$build/$t" -merge=1 -max_len=4096 -timeout=5 "$merged" "$corpus" "$found" 2>&1 | tail -1
    rm -rf "$corpus" && mv "$merged" "$corpus"
  fi
done
