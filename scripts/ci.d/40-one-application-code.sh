#!/usr/bin/env bash
# The application runs unchanged on the headless and the live backends: outside the program's
# entry point (app/main), app/ and chiptools/ neither include a backend nor test for one.
set -euo pipefail
cd "$(dirname "$0")/../.."
found=$(grep -rnE '#include "ui/(qt|headless)/|#include <Q[A-Za-z]+>|^\s*#\s*if.*(TB_QT|QT_|Q_OS_|HEADLESS)' \
  app chiptools --include='*.cpp' --include='*.h' | grep -v '^app/main/' || true)
if [ -n "$found" ]; then
  echo "backend-specific code in the application:"
  echo "$found"
  exit 1
fi
echo "application code is the same on both backends"
