#!/bin/sh
# Runs lupdate over the sources into copies of the .ts files and fails when a text has no
# finished translation (new or changed in the sources) or a translation has lost its text.
# Usage: check_translations.sh LUPDATE SOURCE_FOLDER TS_FILE...
set -eu
lupdate="$1" sources="$2"
shift 2
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0
for ts in "$@"; do
  copy="$work/$(basename "$ts")"
  cp "$ts" "$copy"
  "$lupdate" -silent -locations none "$sources" -ts "$copy"
  left=$(grep -c 'type="unfinished"\|type="obsolete"\|type="vanished"' "$copy" || true)
  if [ "$left" -ne 0 ]; then
    echo "$(basename "$ts"): $left texts unfinished or obsolete:"
    grep -B3 'type="unfinished"\|type="obsolete"\|type="vanished"' "$copy" | grep '<source>' || true
    status=1
  else
    echo "$(basename "$ts"): every text translated, none obsolete"
  fi
done
exit $status
