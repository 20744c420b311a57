#!/usr/bin/env bash
# Every #include in core/, touch/ and pads/ goes to its own layer or one below it:
# pads -> touch -> core -> runtime. Within pads/, only each Key Pad's own folder
# (pads/keypad/full, pads/keypad/compact) reaches into it. Prints each include that goes up
# and ends with status 1 if there is one. Run from anywhere; $1 is the source tree.
set -u
cd "${1:-$(dirname "$0")/..}" || exit 2

rank() {
  case $1 in
    pads/keypad/full/* | pads/keypad/compact/*) echo 5 ;;
    pads/*) echo 4 ;;
    touch/*) echo 3 ;;
    core/*) echo 2 ;;
    runtime/*) echo 1 ;;
    *) echo 99 ;;  # backends/, os/, apps/, tests/: nothing here may include them
  esac
}

bad=0
files=0
while IFS= read -r file; do
  files=$((files + 1))
  own=$(rank "$file")
  ownBuild=$(grep -oE '^pads/keypad/(full|compact)/' <<<"$file")
  while IFS=: read -r line target; do
    to=$(rank "$target")
    if [ "$to" -gt "$own" ] ||
       { [ "$to" -eq 5 ] && [ "${target#"$ownBuild"}" = "$target" ]; }; then
      echo "$file:$line includes $target"
      bad=$((bad + 1))
    fi
  done < <(grep -nE '^#include "' "$file" | sed -E 's/^([0-9]+):#include "([^"]+)".*/\1:\2/')
done < <(find core touch pads -name '*.cpp' -o -name '*.h' | sort)

if [ "$bad" -ne 0 ]; then
  echo "$bad includes go up a layer"
  exit 1
fi
echo "$files files in core/ touch/ pads/: no include goes up a layer"
