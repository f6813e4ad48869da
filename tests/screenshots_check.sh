#!/usr/bin/env bash
# scripts/screenshots for one language into a fresh folder: every screen's picture is there
# (the script checks each one as it takes it), nothing is left in the home or the temporary
# folder it was given, and a language it does not know is refused by name.
# Usage: screenshots_check.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/screenshots-check-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/out" "$work/home" "$work/tmp"

if HOME=$work/home TMPDIR=$work/tmp BUILD_DIR=$build HARVEST_SCREENSHOT_LANGUAGES=xx \
  "$source/scripts/screenshots" "$work/out" 2>"$work/refused.txt"; then
  echo "FAIL: an unknown language was accepted"
  exit 1
fi
grep -q "unknown language 'xx'" "$work/refused.txt" || { cat "$work/refused.txt"; exit 1; }

HOME=$work/home TMPDIR=$work/tmp BUILD_DIR=$build HARVEST_SCREENSHOT_LANGUAGES=en \
  "$source/scripts/screenshots" "$work/out"

failed=0
for screen in 01-backups 02-no-backups 03-password 04-contacts 05-filter 06-recovered \
  07-messages 08-camera-roll 09-preview 10-search 11-about 12-menu; do
  file=$work/out/$screen-en.png
  if [ "$(identify -format '%m' "$file" 2>/dev/null)" != "PNG" ]; then
    echo "FAIL: $file is not a picture"
    failed=1
  fi
done
extra=$(find "$work/out" -type f ! -name '*-en.png')
[ -z "$extra" ] || { echo "FAIL: other files in the output: $extra"; failed=1; }
for folder in home tmp; do
  left=$(find "$work/$folder" -mindepth 1)
  [ -z "$left" ] || { echo "FAIL: left in $folder: $left"; failed=1; }
done
exit $failed
