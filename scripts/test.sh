#!/usr/bin/env bash
# Builds the project (warnings as errors) and runs every test. Arguments go to cmake; a
# sanitizer build (-DGH_SANITIZE=ON) gets clang's runtimes installed too.
set -euo pipefail
cd "$(dirname "$0")/.."
case " $* " in
  *GH_SANITIZE=ON*) scripts/setup.sh test sanitize ;;
  *) scripts/setup.sh test ;;
esac
build=${BUILD_DIR:-build}
jobs=$(nproc)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGH_WERROR=ON "$@" >/dev/null
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
