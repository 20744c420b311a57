#!/usr/bin/env bash
# No key stays pressed on the display, whatever ends the program: an XInput2 logger on the
# root window sees every key transition, and once the program has ended each key it pressed
# has been released. Shift, Ctrl and Alt are latched each time, and the program is ended by
# "Exit", by a window manager's close request, by SIGTERM, SIGINT and SIGHUP during an
# auto-repeat, and by SIGKILL and SIGSEGV, which no handler sees, with the modifiers latched
# and during a repeat, and once with a keycode borrowed for a letter the layout lacks, which
# must be given back. A key left down before the program starts is released at its start.
# When the X server goes away the program ends within a second and names on stderr the keys
# it could not release.
source "$(dirname "$0")/x11_common.bash"

[ -x "$E2E_BUILD/x11_probe" ] || missing "x11_probe was not built"
start_display
start_terminal stuck 40 120
start_key_logger

mark() { wc -l <"$KEYLOG"; }
presses_since() { awk -v from="$1" 'NR > from && $1 == "press"' "$KEYLOG" | wc -l; }

# start_latched APP LAYOUT: the program with its Key Pad showing and Shift, Ctrl, Alt latched.
start_latched() {
  start_app "$1" "autohidetime=-1" "symmode=False"
  expand_strip FrmkeyPad || fail "Min did not show the Key Pad"
  sleep 0.3
  tap FrmkeyPad "$2" Shift
  tap FrmkeyPad "$2" Ctrl
  tap FrmkeyPad "$2" Alt
}

# hold_key LAYOUT CAPTION: the pointer goes down on a key and stays down.
hold_key() {
  local o r
  o=$(origin FrmkeyPad) && r=$(key_rect "$1" "$2") || return 1
  xdotool mousemove $(centre_of $o $r) mousedown 1
}

# ends_within SECONDS: the program has ended by then, to a twentieth of a second.
ends_within() {
  local end=$(($(date +%s%N) + ${1%.*} * 1000000000))
  while kill -0 "$APP_PID" 2>/dev/null; do
    [ "$(date +%s%N)" -ge "$end" ] && return 1
    sleep 0.05
  done
}

# released_within SECONDS LINE: no key pressed since that line of KEYLOG is down by then, to
# a twentieth of a second.
released_within() {
  local end=$(($(date +%s%N) + ${1%.*} * 1000000000))
  until [ -z "$(keys_down_since "$2")" ]; do
    [ "$(date +%s%N)" -ge "$end" ] && return 1
    sleep 0.05
  done
}

# run_case NAME APP LAYOUT ENDING: ENDING is "exit", "close", a signal name (sent during a
# repeat) or "latched" and a signal name (sent with the modifiers latched, no key held).
run_case() {
  local name=$1 app=$2 layout=$3 ending=$4 from before
  from=$(mark)
  start_latched "$app" "$layout"
  check "$name: the three latched modifiers are down on the display" \
    [ "$(keys_down_since "$from" | wc -w)" -ge 3 ]
  if [ "$ending" = exit ]; then
    click_twips frmTastra $STRIP_EXIT
  elif [ "${ending% *}" = latched ]; then
    kill -s "${ending#* }" "$APP_PID"
  else
    hold_key "$layout" Q
    before=$(presses_since "$from")
    sleep 1
    check "$name: the held key repeats" [ "$(presses_since "$from")" -gt $((before + 5)) ]
    if [ "$ending" = close ]; then
      "$E2E_BUILD/x11_probe" close "$(window_of frmTastra)"
    else
      kill -s "$ending" "$APP_PID"
    fi
  fi
  check "$name: the program ends" ends_within 3
  xdotool mouseup 1
  released_within 1 "$from"
  local left
  left=$(keys_down_since "$from")
  check "$name: within a second every key it pressed is released (left down: ${left:-none})" \
    [ -z "$left" ]
}

KEYPAD=tastra3/FrmkeyPad
COMPACT=tastra/FrmkeyPad
run_case "Exit" tastra3 $KEYPAD exit
run_case "a close request during a repeat" tastra3 $KEYPAD close
run_case "SIGTERM during a repeat" tastra3 $KEYPAD TERM
run_case "SIGINT during a repeat" tastra3 $KEYPAD INT
run_case "SIGHUP during a repeat" tastra3 $KEYPAD HUP
run_case "SIGTERM during a repeat, compact Key Pad" tastra $COMPACT TERM
# No handler runs: the program's guardian process releases what it left down.
run_case "SIGKILL with the modifiers latched" tastra3 $KEYPAD "latched KILL"
run_case "SIGKILL during a repeat" tastra3 $KEYPAD KILL
run_case "SIGKILL during a repeat, compact Key Pad" tastra $COMPACT KILL
# A layout without q: the program types it on a keycode it borrows, and the guardian gives
# that keycode back as well.
Q_KEYCODE=$(xmodmap -pke | awk '$4 == "q" { print $2; exit }')
xmodmap -e "keycode $Q_KEYCODE ="
run_case "SIGKILL during a repeat of a key the layout lacks" tastra3 $KEYPAD KILL
check "and no keycode is left typing q ($(xmodmap -pke | grep -iw q | tr -s ' '))" \
  wait_for 1 sh -c "! xmodmap -pke | grep -qiw q"
xmodmap -e "keycode $Q_KEYCODE = q Q"
# The sanitizers would report that crash: it is the one asked for.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}handle_segv=0" \
  run_case "SIGSEGV during a repeat" tastra3 $KEYPAD SEGV

# A key an earlier run left down on the XTest device (as one that died before it had a
# guardian would) is released when the program starts.
from=$(mark)
xdotool keydown Shift_L
any_down_since() { [ -n "$(keys_down_since "$1")" ]; }
wait_for 2 any_down_since "$from" || fail "xdotool did not press Shift"
start_app tastra3 "autohidetime=-1" "symmode=False"
check "a Shift left down before the start is released at start-up" released_within 1 "$from"
kill -TERM "$APP_PID"
ends_within 3 || fail "SIGTERM did not end the program"

# The X server goes away during a repeat: nothing can be released any more, so the program
# must say which keys it leaves pressed, and end at once instead of waiting for a display.
start_latched tastra3 $KEYPAD
hold_key $KEYPAD Q
sleep 0.5
kill "${E2E_PIDS[0]}"  # the Xvfb
check "the display gone: the program ends within a second" ends_within 1
check "and names the keys it could not release: $(cat "$E2E_TMP/tastra3.out")" \
  grep -qE 'cannot be released: .*(Shift|Control|Alt)' "$E2E_TMP/tastra3.out"
e2e_finish
