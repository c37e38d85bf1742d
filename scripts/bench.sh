#!/usr/bin/env bash
# Builds the project and runs benchmarks.
#   scripts/bench.sh                        every benchmark once
#   scripts/bench.sh NAME [ARGS...]         build/bench_NAME with Google Benchmark's ARGS
#   scripts/bench.sh upgrade [PLAYERS] [REPS]
#       the nightly run against its floors (bench/upgrade_run.cpp) on boards of PLAYERS (a comma
#       list, default 1000,10000), first and second night: REPS rounds (default 5), each the run
#       and its floors side by side in a random order on a fresh board. Printed: the medians, wall
#       and CPU, and the run's ratio to each floor by the median of the rounds' own ratios (a
#       round's run and floors meet the same machine, so what else it does moves them together),
#       with the middle half of those ratios and the ratio of the medians beside it
#   scripts/bench.sh calls [PLAYERS]
#       system calls per copy of the run and of the floors (strace, installed if missing)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh bench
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

# Medians per benchmark, and the run's ratio to each floor, from one JSON file per round.
ratios() {
  jq -rs '
    def median: sort | if length % 2 == 1 then .[length / 2 | floor]
                       else (.[length / 2 - 1] + .[length / 2]) / 2 end;
    def quarter(q): sort | .[(length - 1) * q | round];
    def r2: . * 100 | round / 100;
    [.[] | [.benchmarks[] | select(.run_type == "iteration" and (.error_occurred | not))
        | {family: (.run_name | split("/")[0]), board: (.run_name | split("/")[1:3] | join(" ")),
           wall: .real_time, cpu: .cpu_time, user: (.user_ms // 0), sys: (.sys_ms // 0)}]
      | group_by(.board)[] | {board: .[0].board, by: (map({key: .family, value: .}) | from_entries)}]
    | group_by(.board)[]
    | . as $rounds
    | (map(.by | to_entries[] | .value) | group_by(.family) | map({key: .[0].family,
        value: {wall: (map(.wall) | median), cpu: (map(.cpu) | median),
                user: (map(.user) | median), sys: (map(.sys) | median), n: length}})
       | from_entries) as $m
    | "\(.[0].board): run \($m.UpgradeRun.wall | round) ms wall, \($m.UpgradeRun.cpu | round) ms CPU (user \($m.UpgradeRun.user | round), system \($m.UpgradeRun.sys | round); n=\($m.UpgradeRun.n))",
      (("SafeCopier", "BlockCopier", "BareCopier") as $f | select($m[$f] != null)
       | [$rounds[] | select(.by.UpgradeRun != null and .by[$f] != null)
          | {wall: (.by.UpgradeRun.wall / .by[$f].wall), cpu: (.by.UpgradeRun.cpu / .by[$f].cpu)}] as $pairs
       | "  \($f) \($m[$f].wall | round) ms wall, \($m[$f].cpu | round) ms CPU (user \($m[$f].user | round), system \($m[$f].sys | round)): run x \($pairs | map(.wall) | median | r2) wall, x \($pairs | map(.cpu) | median | r2) CPU (rounds x \($pairs | map(.cpu) | quarter(0.25) | r2)-\($pairs | map(.cpu) | quarter(0.75) | r2) CPU in the middle half; medians x \($m.UpgradeRun.cpu / $m[$f].cpu | r2) CPU)")
  ' "$@"
}

case "${1:-all}" in
  all)
    for b in "$build"/bench_*; do "$b"; done
    ;;
  upgrade)
    need jq
    out=$(mktemp -d)
    IFS=, read -ra boards <<<"${2:-1000,10000}"
    for ((round = 1; round <= ${3:-5}; round++)); do
      for players in "${boards[@]}"; do
        for night in 1 2; do
          GH_BENCH_PLAYERS=$players "$build"/bench_upgrade_run \
            --benchmark_filter="^[A-Za-z]+/players:$players/night:$night/" \
            --benchmark_enable_random_interleaving=true \
            --benchmark_out="$out/$round-$players-$night.json" --benchmark_out_format=json \
            >/dev/null 2>&1
        done
      done
    done
    ratios "$out"/*.json
    rm -rf "$out"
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
