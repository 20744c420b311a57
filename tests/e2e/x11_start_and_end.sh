#!/usr/bin/env bash
# How the real program starts and ends: --help and --version without a display, a FIFO or a
# device as settings.ini neither holding up the start nor replaced at the end, a second
# copy's one line, an installed copy's settings in the user's folder, and exit status 1
# after the display goes away.
source "$(dirname "$0")/x11_common.bash"

# answers ARG STDOUT: the program prints exactly that and ends with 0, display or none.
answers() {
  local out err status
  out=$(env -u DISPLAY "$E2E_BUILD/tastra3" "$1" 2>"$E2E_TMP/answer.err")
  status=$?
  err=$(cat "$E2E_TMP/answer.err")
  [ "$status" -eq 0 ] && [ "$out" = "$2" ] && [ -z "$err" ] ||
    { echo "  $1: status $status, stdout \"$out\", stderr \"$err\""; return 1; }
}
check "--version prints the version" answers --version "tastra3 $(sed -n \
  's/^project(tastra VERSION \([0-9.]*\).*/\1/p' "$E2E_SRC/CMakeLists.txt")"
check "--help prints the usage" answers --help "Usage: tastra3 [--show | --hide | --toggle | --exit | --help | --version]
On-screen keyboard; see tastra3(1) for its keys and settings.ini.
--show, --hide, --toggle and --exit tell the copy that runs already."
env -u DISPLAY "$E2E_BUILD/tastra3" --other >/dev/null 2>"$E2E_TMP/other.err"
check "another argument is ignored: the program tries to start (status $?)" \
  grep -q "cannot open the X display" "$E2E_TMP/other.err"

start_display

# TASTRA_BACKEND: a value that names no choice is one line and status 2; a choice is tried
# alone, so a Wayland one ends here although the X display is there.
chosen() {  # VALUE STATUS LINE (a grep pattern)
  local status lines
  env -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$E2E_TMP" TASTRA_BACKEND="$1" timeout 20 \
    "$E2E_BUILD/tastra3" >"$E2E_TMP/chosen.err" 2>&1 </dev/null
  status=$?
  lines=$(grep -c . "$E2E_TMP/chosen.err")
  [ "$status" -eq "$2" ] && [ "$lines" -eq 1 ] && grep -qx "$3" "$E2E_TMP/chosen.err" ||
    { echo "  TASTRA_BACKEND=$1: status $status, output: $(cat "$E2E_TMP/chosen.err")"; return 1; }
}
while read -r value status line; do
  check "TASTRA_BACKEND=$value: status $status and one line" chosen "$value" "$status" "$line"
done <<'CASES'
sway 2 tastra3: TASTRA_BACKEND=sway is none of this build's choices (wayland,.* x11)
X11 2 tastra3: TASTRA_BACKEND=X11 is none of this build's choices (.*)
wayland 1 tastra3: TASTRA_BACKEND=wayland: cannot connect to the Wayland display ""
CASES

# exit_app: "Exit" on the expanded strip, then the program's end; its status goes to
# APP_STATUS (255 when it did not end).
exit_app() {
  expand_strip FrmkeyPad || fail "Min did not show the Key Pad"
  sleep 0.6
  click_twips frmTastra $STRIP_EXIT
  if wait_for 10 sh -c "! kill -0 $APP_PID"; then
    wait "$APP_PID"
    APP_STATUS=$?
  else
    kill -KILL "$APP_PID"
    APP_STATUS=255
  fi
}

# A FIFO nothing writes to and a link to an endless device: the program starts with the
# defaults and leaves both as they were, saying so in one line.
for kind in fifo zero; do
  dir=$E2E_TMP/tastra3
  rm -rf "$dir" && mkdir -p "$dir"
  if [ $kind = fifo ]; then mkfifo "$dir/settings.ini"; else ln -s /dev/zero "$dir/settings.ini"; fi
  start_app tastra3
  check "$kind: the strip shows" test -n "$(visible_window_of frmTastra)"
  exit_app
  check "$kind: Exit ends the program with status 0 (status $APP_STATUS)" [ "$APP_STATUS" -eq 0 ]
  if [ $kind = fifo ]; then
    check "fifo: still a FIFO" test -p "$dir/settings.ini"
  else
    check "zero: still the link" [ "$(readlink "$dir/settings.ini")" = /dev/zero ]
  fi
  check "$kind: one line on stderr: $(cat "$E2E_TMP/tastra3.out")" \
    [ "$(grep -c 'is not a regular file; the settings are not saved' "$E2E_TMP/tastra3.out")" \
    -eq 1 -a "$(grep -c . "$E2E_TMP/tastra3.out")" -eq 1 ]
  mv "$E2E_TMP/tastra3.out" "$E2E_TMP/$kind.out"
done

# A second copy: one line that says the program is already running, and status 0.
rm -rf "$E2E_TMP/tastra3"
start_app tastra3 "autohidetime=-1"
(cd "$APP_DIR" && exec ./tastra3) >"$E2E_TMP/second.out" 2>&1 </dev/null &
second=$!
E2E_PIDS+=($second)
status=255
check "the second copy ends within 3 s" wait_for 3 sh -c "! kill -0 $second" &&
  { wait "$second"; status=$?; }
check "with status 0 (status $status)" [ "$status" -eq 0 ]
check "and one line: $(cat "$E2E_TMP/second.out")" \
  [ "$(cat "$E2E_TMP/second.out")" = "tastra3: already running; this copy ends" ]
exit_app

# An installed copy writes its settings to the user's folder, never beside itself.
if command -v cmake >/dev/null && cmake --install "$E2E_BUILD" --prefix "$E2E_TMP/prefix" \
  >"$E2E_TMP/install.log" 2>&1; then
  XDG_CONFIG_HOME=$E2E_TMP/config "$E2E_TMP/prefix/bin/tastra3" >"$E2E_TMP/installed.out" 2>&1 \
    </dev/null &
  APP_PID=$!
  E2E_PIDS+=($APP_PID)
  check "the installed copy shows its strip" \
    wait_for 20 xdotool search --onlyvisible --classname frmTastra
  exit_app
  check "its settings went to the user's folder" test -s "$E2E_TMP/config/tastra3/settings.ini"
  check "and nothing beside it" [ "$(ls "$E2E_TMP/prefix/bin")" = "$(printf 'tastra\ntastra3')" ]
else
  fail "cmake --install into a scratch prefix: $(tail -3 "$E2E_TMP/install.log" 2>/dev/null)"
fi

# The display goes away: the program ends with status 1.
start_app tastra3 "autohidetime=-1"
kill "${E2E_PIDS[0]}"  # the Xvfb
status=255
check "a lost display ends the program" wait_for 5 sh -c "! kill -0 $APP_PID" &&
  { wait "$APP_PID"; status=$?; }
check "with status 1 (status $status)" [ "$status" -eq 1 ]
APP_PID=
e2e_finish
