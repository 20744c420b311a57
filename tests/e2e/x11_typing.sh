#!/usr/bin/env bash
# Clicks on the Key Pad type into a real terminal, which keeps the focus throughout; a
# latched Shift gives one capital. Both deliverables, each with its own Key Pad.
source "$(dirname "$0")/x11_common.bash"

start_display
start_terminal typing 40 120
term=$TERM_ID

# app LAYOUT: types "hello world", then Shift + a, then b.
type_with() {
  local app=$1 layout=$2 c
  : >"$E2E_TMP/typing.txt"
  start_app "$app" "autohidetime=-1" "symmode=False"
  check "$app: the terminal has the focus at start" focus_is "$term"
  expand_strip FrmkeyPad || fail "$app: Min did not show the Key Pad"
  sleep 0.5
  for c in H E L L O " " W O R L D; do tap FrmkeyPad "$layout" "$c"; done
  tap FrmkeyPad "$layout" Shift
  tap FrmkeyPad "$layout" A
  tap FrmkeyPad "$layout" B
  check "$app: the terminal still has the focus" focus_is "$term"
  wait_for 3 sh -c "[ \"\$(cat '$E2E_TMP/typing.txt')\" = 'hello worldAb' ]"
  check "$app: typed \"hello worldAb\" (got \"$(typed typing)\")" \
    [ "$(typed typing)" = "hello worldAb" ]
  click_twips frmTastra $STRIP_EXIT
  wait_for 5 sh -c "! kill -0 $APP_PID" || fail "$app: Exit did not end the program"
}

type_with tastra3 tastra3/FrmkeyPad
type_with tastra tastra/FrmkeyPad

# The Symbol Pad sends key sequences: punctuation, Space and Enter by name.
SYMPAD=tastra3/frmSymPad
: >"$E2E_TMP/typing.txt"
start_app tastra3 "autohidetime=-1" "symmode=True"
expand_strip frmSymPad || fail "Min did not show the Symbol Pad"
sleep 0.5
for c in , . / ";" "'" "[" "]" Space Enter; do tap frmSymPad $SYMPAD "$c"; done
printf ",./;'[] \n" >"$E2E_TMP/want.txt"
wait_for 3 cmp -s "$E2E_TMP/want.txt" "$E2E_TMP/typing.txt"
check "the Symbol Pad typed ,./;'[] and a new line (got \"$(typed typing)\")" \
  cmp -s "$E2E_TMP/want.txt" "$E2E_TMP/typing.txt"
check "the terminal kept the focus" focus_is "$term"

# Without a click on a key: the pointer resting on "Min" and then on each letter, and two
# switches clicked at one corner of the strip. With key clicks, the sound server is a
# PipeWire of the test's own with no sound device, where a stream never starts: the program
# asks it for one and types on.
click_twips frmTastra $STRIP_EXIT
wait_for 5 sh -c "! kill -0 $APP_PID"
: >"$E2E_TMP/typing.txt"
sound=0
if command -v pipewire >/dev/null && command -v pipewire-pulse >/dev/null && command -v pw-dump >/dev/null; then
  sound=1
  export XDG_RUNTIME_DIR=$E2E_TMP/run
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  pipewire >"$E2E_TMP/pipewire.log" 2>&1 &
  E2E_PIDS+=($!)
  wait_for 5 test -S "$XDG_RUNTIME_DIR/pipewire-0"
  pipewire-pulse >"$E2E_TMP/pipewire-pulse.log" 2>&1 &
  E2E_PIDS+=($!)
  wait_for 5 test -S "$XDG_RUNTIME_DIR/pulse/native"
fi
start_app tastra3 "autohidetime=-1" "dwelltime=300" "clicksound=True"
rest_key frmTastra $STRIP_MIN 0
wait_for 5 xdotool search --onlyvisible --classname FrmkeyPad || fail "dwell on Min showed no Key Pad"
dwell_type FrmkeyPad tastra3/FrmkeyPad typing dwell
check "dwell typed \"dwell\" (got \"$(typed typing)\")" [ "$(typed typing)" = dwell ]
# The pointer rests on the key that typed: no time runs, and once the ticks that follow a
# key have passed (the Shift watcher's, as after a click) the program sleeps.
sleep 1
check_idle "resting on the key that typed" 1
if [ "$sound" = 1 ]; then
  check "the key clicks asked the sound server for a stream" \
    wait_for 5 sh -c 'pw-dump 2>/dev/null | grep -q "\"media.name\": \"key click\""'
  unset XDG_RUNTIME_DIR
fi
click_twips frmTastra $STRIP_EXIT
wait_for 5 sh -c "! kill -0 $APP_PID"
: >"$E2E_TMP/typing.txt"
start_app tastra3 "autohidetime=-1" "scanmode=2"
switch_presses frmTastra $SCAN_MIN
wait_for 5 xdotool search --onlyvisible --classname FrmkeyPad || fail "scanning showed no Key Pad"
switch_presses frmTastra $SCAN_HI
wait_for 3 sh -c "[ \"\$(cat '$E2E_TMP/typing.txt')\" = hi ]"
check "two switches typed \"hi\" (got \"$(typed typing)\")" [ "$(typed typing)" = hi ]
check "the terminal kept the focus" focus_is "$term"
e2e_finish
