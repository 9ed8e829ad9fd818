# step NAME COMMAND...: runs the command and prints its wall time, so each step's cost stays
# visible in CI's log.
step() {
  local name=$1 start rc=0
  shift
  start=$(date +%s)
  "$@" || rc=$?
  echo "== $name: $(($(date +%s) - start)) s$([ $rc -eq 0 ] || echo ", failed ($rc)")"
  return $rc
}

# quietly COMMAND...: the command with its standard output dropped (errors still show).
quietly() { "$@" >/dev/null; }
