#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (nothing else of the tree) and runs each one briefly
# from its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${FUZZ_SECONDS:-20}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
mapfile -t fuzzers < <(find build/fuzz/fuzz -type f -executable -name 'fuzz_*' 2>/dev/null | sort)
[ ${#fuzzers[@]} -gt 0 ] || { echo "no fuzz targets"; exit 0; }
for f in "${fuzzers[@]}"; do
  name=$(basename "$f")
  corpus=build/fuzz/corpus/$name
  mkdir -p "$corpus"
  seeds=fuzz/corpus/${name#fuzz_}
  echo "== $name (${seconds}s)"
  args=("$corpus")
  [ -d "$seeds" ] && args+=("$seeds")
  "$f" -max_total_time="$seconds" -print_final_stats=0 "${args[@]}" 2>&1 | tail -n 3
  [ "${PIPESTATUS[0]}" -eq 0 ] || { echo "$name failed"; exit 1; }
done
echo "${#fuzzers[@]} passed, 0 failed"
