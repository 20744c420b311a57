# The checks, clean-up and facts every end-to-end test shares; sourced by x11_common.bash and
# wayland_common.bash once they have set E2E_BUILD, E2E_TMP and E2E_PIDS. A test may define
# e2e_more_logs to show more of what it ran when a check failed.

E2E_FAILS=0
E2E_CHECKS=0

e2e_cleanup() {
  local i
  for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
    kill "${E2E_PIDS[i]}" 2>/dev/null
  done
  for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
    wait "${E2E_PIDS[i]}" 2>/dev/null
  done
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT
trap "exit 143" TERM INT HUP

# A test that cannot run on this machine (a tool not installed, no display) is skipped:
# CTest takes exit 77 for that. Checks that failed before are not hidden behind it.
skip() {
  echo "SKIP: $*"
  [ "$E2E_FAILS" -eq 0 ] || e2e_finish
  exit 77
}

# A program the build makes is missing: the test fails, it does not pass or skip.
missing() {
  echo "FAIL: $*"
  exit 1
}

fail() {
  echo "FAIL: $*"
  E2E_FAILS=$((E2E_FAILS + 1))
}

# check DESCRIPTION COMMAND...: one assertion.
check() {
  local what=$1
  shift
  E2E_CHECKS=$((E2E_CHECKS + 1))
  if "$@"; then
    echo "ok: $what"
  else
    fail "$what"
  fi
}

# Ends the program still running, then fails on any sanitizer report it printed.
e2e_finish() {
  local f
  if [ -n "${APP_PID:-}" ] && kill -0 "$APP_PID" 2>/dev/null; then
    kill -TERM "$APP_PID"
    wait_for 10 sh -c "! kill -0 $APP_PID"
  fi
  for f in "$E2E_TMP"/*.out; do
    [ -e "$f" ] || continue
    E2E_CHECKS=$((E2E_CHECKS + 1))
    if grep -qE 'Sanitizer|runtime error:' "$f"; then
      fail "sanitizer report from $(basename "$f" .out):"
      cat "$f"
    fi
  done
  if [ "$E2E_FAILS" -ne 0 ]; then
    for f in "$E2E_TMP"/*.out; do [ -s "$f" ] && echo "--- $(basename "$f")" && cat "$f"; done
    if declare -F e2e_more_logs >/dev/null; then e2e_more_logs; fi
  fi
  echo "$((E2E_CHECKS - E2E_FAILS)) passed, $E2E_FAILS failed"
  [ "$E2E_FAILS" -eq 0 ]
  exit $?
}

# key_rect PAD CAPTION: Left Top Width Height in twips of a key as the layout tables design it
# (the first button with that caption); PAD is the program and the window, as tastra3/FrmkeyPad.
key_rect() { "$E2E_BUILD/layout_dump" "${1%%/*}" "${1#*/}" "$2"; }

# tap WHERE PAD CAPTION: a click on a key, with time enough not to make a double click;
# the display's helpers say with click_key how a rectangle in twips is clicked on WHERE.
tap() {
  local r
  r=$(key_rect "$2" "$3")
  [ -n "$r" ] || {
    fail "no key \"$3\" in $2"
    return 1
  }
  click_key "$1" $r
  sleep 0.6
}

# Voluntary context switches of the program: it going to sleep after it woke.
wakeups() { awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$APP_PID/status"; }
# wakeups_over SECONDS: how often it woke in that time.
wakeups_over() {
  local before
  before=$(wakeups)
  sleep "$1"
  echo $(($(wakeups) - before))
}

# Every display test runs tastra3; a build without it fails before any tool is looked for.
[ -n "$E2E_BUILD" ] || missing "no build directory given"
[ -x "$E2E_BUILD/tastra3" ] || missing "$E2E_BUILD/tastra3 was not built"
[ -x "$E2E_BUILD/layout_dump" ] || missing "$E2E_BUILD/layout_dump was not built"

# typed NAME: what the terminal NAME was typed, as it wrote it to $E2E_TMP/NAME.txt.
typed() { cat "$E2E_TMP/$1.txt"; }
# count NAME CHAR: how many CHAR the terminal NAME was typed; at_least NAME N CHAR: N or more.
count() { tr -cd "$2" <"$E2E_TMP/$1.txt" | wc -c; }
at_least() { [ "$(count "$1" "$3")" -ge "$2" ]; }
# settled NAME CHAR: what the terminal got has all arrived; a busy machine passes it on late.
# A repeat that does not stop never settles.
settled() {
  local before
  before=$(count "$1" "$2")
  sleep 0.3
  [ "$(count "$1" "$2")" -eq "$before" ]
}
app_running() { kill -0 "$APP_PID" 2>/dev/null; }

# The strip's buttons, as designed.
STRIP_EXIT=$(key_rect tastra3/frmTastra Exit)
STRIP_MIN=$(key_rect tastra3/frmTastra Min)
