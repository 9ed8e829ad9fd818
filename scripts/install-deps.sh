#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and runs with. Safe to run again:
# it installs only what is missing. "install-deps.sh demo" installs only what building and
# running the program and vtsim needs; without an argument the whole toolchain follows (clang
# for the fuzz targets, Google Benchmark, the Windows cross build and wine, tmux).
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  googletest libgtest-dev libgmock-dev
  libcairo2-dev libfontconfig-dev qt6-base-dev libfreeimage-dev fonts-liberation
  xvfb xauth
)
if [ "${1:-}" != demo ]; then
  packages+=(
    git
    clang-14 libclang-rt-14-dev
    libbenchmark-dev
    g++-mingw-w64-x86-64 wine wine64
    tmux
  )
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
