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

# One switch: each click once the highlight, as the screen shows it, is where it should be:
# on a row (both keys lit) or on one key (it lit, the key before it not); a step lasts 600 ms.
lit() {  # FORM CAPTION: the scan's highlight, 3 pixels below the middle of the key's top edge
  local x y
  read -r x y < <(origin "$1")
  set -- "$x" "$y" $(key_rect "tastra3/$1" "$2")
  import -window root -crop "1x1+$(($1 + ($3 + $5 / 2) / TWIPS))+$(($2 + $4 / TWIPS + 3))" -depth 8 \
    txt:- | grep -q '#C0C0C0'
}
row_lit() { lit "$1" "$2" && lit "$1" "$3"; }
key_lit() { lit "$1" "$3" && ! lit "$1" "$2"; }
pick() {  # row|key FORM CAPTION CAPTION
  wait_for 10 "$1_lit" "$2" "$3" "$4" || fail "scanning never lit $4 of $2 as a $1"
  switch_press frmTastra L
}
# Under scanning a click on "Exit" is a switch: SIGTERM ends the program as "Exit" does.
kill -TERM "$APP_PID"
wait_for 5 sh -c "! kill -0 $APP_PID"
: >"$E2E_TMP/typing.txt"
start_app tastra3 "autohidetime=-1" "scanmode=1" "scantime=600"
# "Min", alone on the collapsed strip, lit as the row and then as the key at once.
switch_presses frmTastra LL
wait_for 5 xdotool search --onlyvisible --classname FrmkeyPad || fail "scanning showed no Key Pad"
pick row FrmkeyPad Q W
pick key FrmkeyPad Q W
pick row FrmkeyPad Q W
pick key FrmkeyPad W E
wait_for 3 sh -c "[ \"\$(cat '$E2E_TMP/typing.txt')\" = we ]"
check "one switch typed \"we\" (got \"$(typed typing)\")" [ "$(typed typing)" = we ]
check "the terminal kept the focus" focus_is "$term"
e2e_finish
