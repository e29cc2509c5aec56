#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs every fuzz target of a fuzz build for a few seconds, from its seed
# corpus; the targets run side by side, each on one core.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${2:-10}
cd "$(dirname "$0")/.."
shopt -s nullglob
targets=("$build"/fuzz_*)
names=()
pids=()
for t in "${targets[@]}"; do
  [[ -x $t && -f $t ]] || continue
  name=$(basename "$t")
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  seeds="fuzz/seeds/${name#fuzz_}"
  [[ -d $seeds ]] && cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
  echo "-- $name (${seconds}s)"
  (cd "$build" && exec ./"$name" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 \
     "corpus/$name" >"$name.log" 2>&1) &
  names+=("$name")
  pids+=($!)
done
status=0
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    echo "${names[$i]} found a fault:"; tail -40 "$build/${names[$i]}.log"; status=1
  fi
done
exit $status
