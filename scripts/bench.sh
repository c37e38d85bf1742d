#!/usr/bin/env bash
# Builds the project and runs benchmarks.
#   scripts/bench.sh                        every benchmark once
#   scripts/bench.sh NAME [ARGS...]         build/bench_NAME with Google Benchmark's ARGS
#   scripts/bench.sh upgrade [PLAYERS] [REPS]
#       the nightly run against its floors (bench/upgrade_run.cpp) on boards of PLAYERS (a comma
#       list, default 1000,10000), REPS interleaved runs each (default 5), then the medians and
#       the run's ratio to each floor, wall and CPU, first and second night; and the ratio of the
#       fastest runs' CPU, which a machine whose other work slows some runs moves least
#   scripts/bench.sh calls [PLAYERS]
#       system calls per copy of the run and of the floors (strace, installed if missing)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGH_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

need() {
  command -v "$1" >/dev/null && return
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "$1"
}

# Medians per benchmark and the ratios of UpgradeRun to each floor with the same arguments.
ratios() {
  jq -r '
    def median: sort | .[(length - 1) / 2 | floor];
    [.benchmarks[] | select(.run_type == "iteration" and (.error_occurred | not))
      | {family: (.run_name | split("/")[0]), board: (.run_name | split("/")[1:3] | join(" ")),
         wall: .real_time, cpu: .cpu_time, user: (.user_ms // 0), sys: (.sys_ms // 0)}]
    | group_by(.board)[]
    | (group_by(.family) | map({key: .[0].family,
        value: {wall: (map(.wall) | median), cpu: (map(.cpu) | median), fastest: (map(.cpu) | min),
                user: (map(.user) | median), sys: (map(.sys) | median), n: length}}) | from_entries) as $m
    | "\(.[0].board): run \($m.UpgradeRun.wall | round) ms wall, \($m.UpgradeRun.cpu | round) ms CPU (user \($m.UpgradeRun.user | round), system \($m.UpgradeRun.sys | round); n=\($m.UpgradeRun.n))",
      (("SafeCopier", "BareCopier") as $f | select($m[$f] != null) |
       "  \($f) \($m[$f].wall | round) ms wall, \($m[$f].cpu | round) ms CPU (user \($m[$f].user | round), system \($m[$f].sys | round)): run x \($m.UpgradeRun.wall / $m[$f].wall * 100 | round / 100) wall, x \($m.UpgradeRun.cpu / $m[$f].cpu * 100 | round / 100) CPU (fastest runs x \($m.UpgradeRun.fastest / $m[$f].fastest * 100 | round / 100))")
  ' "$1"
}

case "${1:-all}" in
  all)
    for b in "$build"/bench_*; do "$b"; done
    ;;
  upgrade)
    need jq
    out=$(mktemp --suffix=.json)
    GH_BENCH_PLAYERS=${2:-1000,10000} "$build"/bench_upgrade_run --benchmark_repetitions="${3:-5}" \
      --benchmark_enable_random_interleaving=true --benchmark_out="$out" --benchmark_out_format=json \
      >/dev/null 2>&1
    ratios "$out"
    rm -f "$out"
    ;;
  calls)
    # Each benchmark's timed part lies between two markers the bench leaves in the trace.
    need strace
    players=${2:-1000}
    for family in UpgradeRun SafeCopier BareCopier; do
      for night in 1 2; do
        trace=$(mktemp)
        GH_BENCH_PLAYERS=$players strace -f -qq -o "$trace" "$build"/bench_upgrade_run \
          --benchmark_filter="^$family/players:[0-9]+/night:$night/" >/dev/null 2>&1
        awk -v name="$family night $night" -v copies=$((players / 2 * 18)) '
          /gh-calls-begin/ { on = 1; next }
          /gh-calls-end/ { on = 0 }
          on && !/resumed>/ { calls++ }
          END { printf "%s: %d calls, %.2f a copy\n", name, calls, calls / copies }
        ' "$trace"
        rm -f "$trace"
      done
    done
    ;;
  *)
    name=$1
    shift
    "$build/bench_$name" "$@"
    ;;
esac
