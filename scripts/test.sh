#!/usr/bin/env bash
# Set-up, build and every test, from a fresh machine: scripts/test.sh [preset]
# (release by default; asan and tsan are the sanitizer builds).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-release}

scripts/install-deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset" -j "$(nproc)"
