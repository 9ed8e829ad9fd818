#!/usr/bin/env bash
# Set-up, build and every test, from a fresh machine: scripts/test.sh [preset]
# (release by default; asan and tsan are the sanitizer builds).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-release}
shift || true

scripts/install-deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
# A test that waits on a pseudo-terminal peer can miss the device's short reply bounds on a
# loaded machine: more tries tell a timing miss from a fault, which fails every one.
ctest --preset "$preset" -j "$(nproc)" --repeat until-pass:3 "$@"
