#!/usr/bin/env bash
# The layers of the tree, checked on every include of the product code:
# - the application runs unchanged on the headless and the live backends: outside the program's
#   entry point (shell/main.cpp) it neither includes a backend nor tests for one;
# - includes point down only: shell/ -> chiptools/ stations/ cameratools/ -> app/ -> res/ ui/,
#   and the application and devlib/ -> platform/; sim/ stands on devlib/ and platform/ alone,
#   sample/ on itself; devlib/ and sim/ include no application folder; two exceptions beside:
#   the utilities page (stations/utilities/) opens the chip tools' command interface
#   (chiptools/prottest/), which includes nothing of stations/; and the live backend (ui/qt/)
#   reads the pictures beside the program through platform/'s file door;
# - the application reaches the device core through devlib/devcore/devcore.h only, and never
#   includes the core's own headers;
# - the headers of the core's concerns (devlib/devcore/<concern>/) are included only inside
#   devlib/ and by tests, benchmarks and fuzz targets; devcore_internal.h, which includes them
#   all, only by tests, benchmarks and fuzz targets.
set -euo pipefail
cd "$(dirname "$0")/../.."

app_folders="shell chiptools stations cameratools app"
status=0
report() {
  echo "$1"
  echo "$2"
  status=1
}

found=$(grep -rnE '#include "ui/(qt|headless)/|#include <Q[A-Za-z]+>|^\s*#\s*if.*(TB_QT|QT_|Q_OS_|HEADLESS)' \
  $app_folders --include='*.cpp' --include='*.h' | grep -v '^shell/main\.cpp:' || true)
[ -z "$found" ] || report "backend-specific code in the application:" "$found"

# The folders a folder's files may include from.
allowed() {
  case $1 in
    shell) echo "shell chiptools stations cameratools app res ui devlib platform" ;;
    chiptools | stations | cameratools) echo "$1 app res ui devlib platform" ;;
    app) echo "app res ui devlib platform" ;;
    res) echo "res ui" ;;
    ui) echo "ui" ;;
    devlib) echo "devlib platform" ;;
    platform) echo "platform" ;;
    sim) echo "sim devlib platform" ;;
    sample) echo "sample" ;;
  esac
}

for folder in shell chiptools stations cameratools app res ui devlib platform sim sample; do
  [ -d "$folder" ] || continue
  ok=" $(allowed "$folder") "
  wrong=$(grep -rnE '^\s*#\s*include\s*"[^"]+"' "$folder" --include='*.cpp' --include='*.h' |
    while IFS= read -r line; do
      target=${line#*\"}
      target=${target%%\"*}
      top=${target%%/*}
      [ "$top" != "$target" ] && [[ "$ok" == *" $top "* ]] && continue
      [[ "$line" == stations/utilities/* && "$target" == chiptools/prottest/* ]] && continue
      [[ "$line" == ui/qt/* && "$target" == platform/* ]] && continue
      echo "$line"
    done)
  [ -z "$wrong" ] || report "$folder/ includes what lies above it or beside it (it may include $(allowed "$folder")):" "$wrong"
done

core=$(grep -rnE '^\s*#\s*include\s*"devlib/devcore/' $app_folders --include='*.cpp' --include='*.h' |
  grep -v '"devlib/devcore/devcore\.h"' || true)
prottest=$(grep -rnE '^\s*#\s*include\s*"stations/' chiptools/prottest --include='*.cpp' --include='*.h' || true)
[ -z "$prottest" ] || report "chiptools/prottest/ includes stations/, which opens it:" "$prottest"

[ -z "$core" ] || report "the application includes the device core past devlib/devcore/devcore.h:" "$core"

concerns=$(grep -rnE '^\s*#\s*include\s*"devlib/devcore/[a-z]+/' $app_folders res ui platform sim sample \
  --include='*.cpp' --include='*.h' || true)
[ -z "$concerns" ] || report "a concern header of the device core is included outside devlib/, tests, benchmarks and fuzz targets:" "$concerns"
umbrella=$(grep -rnE '^\s*#\s*include\s*"devlib/devcore/devcore_internal\.h"' devlib --include='*.cpp' --include='*.h' || true)
[ -z "$umbrella" ] || report "a file of devlib/ includes devcore_internal.h (it includes the headers of the concerns it uses):" "$umbrella"

[ "$status" -eq 0 ] && echo "the layers hold: includes point down, one application code on both backends"
exit "$status"
