#!/usr/bin/env bash
# What the end-to-end scripts tell CTest: a build that lacks the program a script drives
# fails it (exit 1), a machine that cannot run it skips it (exit 77), and a skip after a
# failed check still fails; the shared checks of sanitizer reports and of an idle program
# fail when they must.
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
cp "$scratch/built/tastra3" "$scratch/built/layout_dump"
chmod +x "$scratch/built/tastra3" "$scratch/built/layout_dump"
common=$here/x11_common.bash
expect_exit "skip exits 77" 77 bash -c ". '$common' '$scratch/built'; skip 'no such tool'"
expect_exit "skip after a failed check fails" 1 \
  bash -c ". '$common' '$scratch/built'; fail 'a check'; skip 'no such tool'"
expect_exit "a program missing from the build fails" 1 \
  bash -c ". '$common' '$scratch/built'; start_app tastra"
expect_exit "a key logger missing from the build fails" 1 \
  bash -c ". '$common' '$scratch/built'; start_key_logger"
expect_exit "what no install gives the machine skips, in those words" 77 \
  bash -c ". '$common' '$scratch/built'; cannot_run 'no tmpfs' | grep -qx 'SKIP: cannot run on this machine: no tmpfs' && exit 77"

# What the sanitizers said in any start's output fails the script: an earlier start's, once
# the next one has begun, and one found when the script ends before e2e_finish.
report='==1==ERROR: AddressSanitizer: heap-use-after-free'
expect_exit "a report from an earlier start fails" 1 bash -c ". '$common' '$scratch/built'
  echo '$report' >\"\$E2E_TMP/tastra3.out\"; fresh_output \"\$E2E_TMP/tastra3.out\"
  echo fine >\"\$E2E_TMP/tastra3.out\"; e2e_finish"
expect_exit "a report fails a script that ends early" 1 bash -c ". '$common' '$scratch/built'
  echo 'x.cpp:1:2: runtime error: overflow' >\"\$E2E_TMP/tastra3.out\"; exit 0"
expect_exit "clean outputs of two starts pass" 0 bash -c ". '$common' '$scratch/built'
  echo fine >\"\$E2E_TMP/tastra3.out\"; fresh_output \"\$E2E_TMP/tastra3.out\"
  echo fine >\"\$E2E_TMP/tastra3.out\"; e2e_finish"

# The idle check: a sleeping process passes, one that spins or is gone fails.
expect_exit "an idle check passes a process that sleeps" 0 bash -c ". '$common' '$scratch/built'
  sleep 30 & APP_PID=\$!; E2E_PIDS+=(\$APP_PID); check_idle sleeping 1; e2e_finish"
expect_exit "an idle check fails a process that spins" 1 bash -c ". '$common' '$scratch/built'
  bash -c 'while :; do :; done' & APP_PID=\$!; E2E_PIDS+=(\$APP_PID); check_idle spinning 1
  e2e_finish"
# Woken once, the CPU time alone shows it: 250 ms in 1 s is more than an idle program uses.
burst="import time, sys
open(sys.argv[1], 'w').close()
time.sleep(0.3)
start = time.process_time()
while time.process_time() - start < 0.25: pass
time.sleep(30)"
expect_exit "an idle check fails a process that wakes once and burns 250 ms" 1 \
  bash -c ". '$common' '$scratch/built'
  python3 -c \"$burst\" \"\$E2E_TMP/ready\" & APP_PID=\$!; E2E_PIDS+=(\$APP_PID)
  until [ -e \"\$E2E_TMP/ready\" ]; do sleep 0.05; done
  check_idle burst 1; e2e_finish"
checks=$((checks + 1))
if grep -q '^FAIL: burst for 1 s, the program used [0-9]* ms of CPU' "$scratch/out"; then
  echo "ok: and it is the CPU time that fails it"
else
  echo "FAIL: the CPU time did not fail the burst; the output:"
  sed 's/^/  | /' "$scratch/out"
  fails=$((fails + 1))
fi
expect_exit "an idle check fails a process that is gone" 1 bash -c ". '$common' '$scratch/built'
  true & APP_PID=\$!; wait; check_idle gone 1; e2e_finish"

# A tool of the suite's own that starts but never gets ready fails the test, it does not skip.
printf '#!/bin/sh\nexec sleep 60\n' >"$scratch/built/xi2_logger"
chmod +x "$scratch/built/xi2_logger"
expect_exit "a key logger that never gets ready fails" 1 \
  bash -c ". '$common' '$scratch/built'; start_key_logger"

echo "$((checks - fails)) passed, $fails failed"
[ "$fails" -eq 0 ]
