#!/usr/bin/env bash
# Cross-builds sxk_sample for Windows with mingw-w64 and runs its tests under wine, in a
# build folder and wine prefix of their own. Wine's first boot of the prefix is the slow
# part (seconds to a minute), so the whole step is bounded.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build/wine

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTB_WINE_TESTS=ON \
  -DTB_BENCH=OFF -DTB_QT=OFF >/dev/null
cmake --build "$build" -j4 --target sxk_sample_windows wine_sxk_sample_wine_test

# One .exe that needs no DLL of the compiler beside it.
exe=$build/sample-windows/sxk_sample.exe
if x86_64-w64-mingw32-objdump -p "$exe" | grep -iE 'DLL Name: *(libstdc|libgcc|libwinpthread)'; then
  echo "sxk_sample.exe is not linked statically"
  exit 1
fi

start=$(date +%s)
timeout 1200 ctest --test-dir "$build" -L wine --output-on-failure
echo "wine tests took $(( $(date +%s) - start )) s"
