#!/usr/bin/env bash
# Set-up, build and every test, from a fresh machine: scripts/test.sh [preset] [ctest args...]
# (release by default; asan and tsan are the sanitizer builds).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/steptime.sh
preset=${1:-release}
shift || true

step "install what is missing" scripts/install-deps.sh
step "configure $preset" quietly cmake --preset "$preset"
step "build $preset" cmake --build --preset "$preset"

# Every test must pass on its first run. Only tests labelled "timing", whose outcome hangs on
# the machine keeping a prescribed short wait, get two more tries; one that passes only on a
# retry is named, so a fault that shows one run in three stays visible.
failed_log=build/$preset/Testing/Temporary/LastTestsFailed.log
step "tests $preset" ctest --preset "$preset" -j "$(nproc)" -LE 'timing|wine' "$@"
if ! step "timing tests $preset" ctest --preset "$preset" -j "$(nproc)" -L timing -LE wine \
  --no-tests=ignore "$@"; then
  mapfile -t missed < <(cut -d: -f2- "$failed_log")
  step "timing tests $preset, retried" ctest --preset "$preset" --rerun-failed \
    --repeat until-pass:2 "$@"
  echo "timing tests that passed only on a retry: ${missed[*]}"
fi
