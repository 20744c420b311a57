#!/usr/bin/env bash
# What the end-to-end scripts tell CTest: a build that lacks the program a script drives
# fails it (exit 1), a machine that cannot run it skips it (exit 77), and a skip after a
# failed check still fails.
set -u
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d /tmp/tastra-exit-codes.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
fails=0
checks=0

expect_exit() {  # what expected command...
  local what=$1 want=$2 got
  shift 2
  checks=$((checks + 1))
  timeout 60 "$@" >"$scratch/out" 2>&1
  got=$?
  if [ "$got" -eq "$want" ]; then
    echo "ok: $what (exit $got)"
  else
    echo "FAIL: $what: exit $got, not $want; its output:"
    sed 's/^/  | /' "$scratch/out"
    fails=$((fails + 1))
  fi
}

mkdir "$scratch/empty"
for script in "$here"/x11_*.sh "$here"/wine_*.sh; do
  [ "$script" = "$here/$(basename "$0")" ] && continue
  expect_exit "$(basename "$script") with nothing built fails" 1 bash "$script" "$scratch/empty"
done
expect_exit "x11_typing.sh with no build directory fails" 1 bash "$here/x11_typing.sh"

# The helpers themselves, with a build that has the program.
mkdir "$scratch/built"
printf '#!/bin/sh\n' >"$scratch/built/tastra3"
chmod +x "$scratch/built/tastra3"
common=$here/x11_common.bash
expect_exit "skip exits 77" 77 bash -c ". '$common' '$scratch/built'; skip 'no such tool'"
expect_exit "skip after a failed check fails" 1 \
  bash -c ". '$common' '$scratch/built'; fail 'a check'; skip 'no such tool'"
expect_exit "a program missing from the build fails" 1 \
  bash -c ". '$common' '$scratch/built'; start_app tastra"
expect_exit "a key logger missing from the build fails" 1 \
  bash -c ". '$common' '$scratch/built'; start_key_logger"

echo "$((checks - fails)) passed, $fails failed"
[ "$fails" -eq 0 ]
