#!/usr/bin/env bash
# Installs, with apt-get, what this machine lacks for the steps named (Debian package names):
#   build     the program and its manual page: cmake, g++ (scripts/demo.sh needs no more)
#   test      build, and the tests: GoogleTest and GMock, tmux (the terminal tests)
#   bench     build, and the benchmarks: Google Benchmark (scripts/bench.sh adds jq or strace
#             for the summaries that use them)
#   sanitize  the AddressSanitizer and UndefinedBehaviorSanitizer build: clang 14 and its runtimes
#   fuzz      the libFuzzer targets: the same clang 14 and runtimes
#   package   the .deb and its checks: file and dpkg-dev (cpack), lintian, groff (the manual page)
#   format    the formatting check: clang-format 14
#   ci        every step CI runs: test, sanitize, fuzz, package and format
# With no step named: build and test.
set -euo pipefail
[ $# -gt 0 ] || set -- build test

need=()
want() { need+=("$@"); }
have() { command -v "$1" >/dev/null; }
clang_runtimes() {
  have clang++-14 || want clang-14
  # The sanitizers' and libFuzzer's runtimes come in one package.
  ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a >/dev/null 2>&1 ||
    want libclang-rt-14-dev
}
step() {
  case "$1" in
    build)
      have cmake || want cmake
      have g++ || want g++
      ;;
    test)
      step build
      [ -e /usr/include/gtest/gtest.h ] || want libgtest-dev
      [ -e /usr/include/gmock/gmock.h ] || want libgmock-dev
      have tmux || want tmux
      ;;
    bench)
      step build
      [ -e /usr/include/benchmark/benchmark.h ] || want libbenchmark-dev
      ;;
    sanitize | fuzz) clang_runtimes ;;
    package)
      have file || want file
      have dpkg-shlibdeps || want dpkg-dev
      have lintian || want lintian
      have groff || want groff
      ;;
    format) have clang-format-14 || want clang-format-14 ;;
    ci) for s in test sanitize fuzz package format; do step "$s"; done ;;
    *)
      echo "setup: unknown step $1 (build, test, bench, sanitize, fuzz, package, format, ci)" >&2
      exit 2
      ;;
  esac
}
for s in "$@"; do step "$s"; done

if [ ${#need[@]} -gt 0 ]; then
  mapfile -t need < <(printf '%s\n' "${need[@]}" | sort -u)
  echo "setup: installing ${need[*]}" >&2
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
