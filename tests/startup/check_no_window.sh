#!/usr/bin/env bash
# check_no_window.sh <zarvogui> <version>: help, version and misuse print, exit, and open no window.
set -uo pipefail
program="$1"
version="$2"
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
failed=0

# expect <exit code> <stdout pattern or -> <stderr pattern or -> <arguments...>
expect() {
  local code="$1" outPattern="$2" errPattern="$3"
  shift 3
  local rc=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 "$program" "$@" >"$out" 2>"$err" || rc=$?
  local problem=""
  [ "$rc" -eq "$code" ] || problem="exit code $rc, not $code"
  if [ "$outPattern" = - ]; then [ ! -s "$out" ] || problem+=" output on stdout"
  else grep -qE "$outPattern" "$out" || problem+=" stdout lacks /$outPattern/"; fi
  if [ "$errPattern" = - ]; then [ ! -s "$err" ] || problem+=" output on stderr"
  else grep -qE "$errPattern" "$err" || problem+=" stderr lacks /$errPattern/"; fi
  if [ -n "$problem" ]; then
    echo "FAIL zarvogui $*: $problem"
    sed 's/^/  stdout: /' "$out"
    sed 's/^/  stderr: /' "$err"
    failed=1
  else
    echo "ok   zarvogui $*"
  fi
}

expect 0 "^Usage: zarvogui " - --help
expect 0 "^Usage: zarvogui " - -h a.wav
expect 0 "^zarvogui ${version//./\\.}\$" - --version
expect 0 "^zarvogui ${version//./\\.}\$" - -platform xcb -v
expect 2 - "^zarvogui: unknown option '--bogus'\$" a.wav --bogus
expect 2 - "^Usage: zarvogui " -x
exit "$failed"
