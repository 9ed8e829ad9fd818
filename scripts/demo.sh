#!/usr/bin/env bash
# Opens Tollbench on a simulated Strixel chip: installs what is missing, builds, starts vtsim on
# a pseudo-terminal in a folder of its own and points the program at it (never at the machine's
# own serial ports). Options are handed to vtsim: scripts/demo.sh --scenario boresight
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "demo: no display to open the windows on." >&2
  echo "      Run it on a desktop session, or under a virtual display:  xvfb-run -a scripts/demo.sh" >&2
  exit 2
fi

scripts/install-deps.sh demo
cmake --preset release >/dev/null
cmake --build --preset release -j4 --target tollbench vtsim

ports="$(mktemp -d /tmp/tollbench-demo.XXXXXX)"
mkdir -p "$ports/dev"
log="$ports/vtsim.log"
build/release/sim/vtsim --chips 1 --comdir "$ports" --devdir "$ports/dev" --com 3 "$@" >"$log" 2>&1 &
sim=$!
trap 'kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null; rm -rf "$ports"' EXIT

# vtsim prints "ready" once its ports exist.
for _ in $(seq 1 100); do
  grep -q '^ready' "$log" && break
  kill -0 "$sim" 2>/dev/null || { cat "$log" >&2; echo "demo: vtsim did not start" >&2; exit 1; }
  sleep 0.1
done
grep -q '^ready' "$log" || { echo "demo: vtsim did not get ready" >&2; exit 1; }
echo "demo: simulated chip on $(grep -v '^ready' "$log" | tr '\n' ' ')"

VT_COMDIR="$ports" SXK_DEV_DIR="$ports/dev" build/release/shell/tollbench
