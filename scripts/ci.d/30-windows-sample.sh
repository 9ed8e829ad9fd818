#!/usr/bin/env bash
# Cross-builds sxk_sample for Windows with mingw-w64 and runs its tests under wine, in the
# release build folder (whose libraries the test program reuses) and a wine prefix of its own.
# Wine's first boot of the prefix is the slow part (seconds to a minute), so the step is bounded.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build/release

# The tests start these programs by name; without one they could only say that the prefix
# was not made.
for program in wine wineboot wineserver x86_64-w64-mingw32-g++ x86_64-w64-mingw32-objdump; do
  command -v "$program" >/dev/null || {
    echo "the Windows-sample step needs '$program' on the PATH (scripts/install-deps.sh installs it)"
    exit 1
  }
done

cmake --preset release -DTB_WINE_TESTS=ON >/dev/null
# The release folder goes back to its own targets and tests afterwards, failed or not.
trap 'cmake --preset release -DTB_WINE_TESTS=OFF >/dev/null' EXIT
cmake --build "$build" --target sxk_sample_windows wine_sxk_sample_wine_test

# One .exe that needs no DLL of the compiler beside it.
exe=$build/sample-windows/sxk_sample.exe
if x86_64-w64-mingw32-objdump -p "$exe" | grep -iE 'DLL Name: *(libstdc|libgcc|libwinpthread)'; then
  echo "sxk_sample.exe is not linked statically"
  exit 1
fi

timeout 1200 ctest --test-dir "$build" -L wine --output-on-failure
