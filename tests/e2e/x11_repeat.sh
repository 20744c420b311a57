#!/usr/bin/env bash
# Timing on a real display: a 0.5 s press repeats as the key sender says (0, 0.2, 0.4 s and
# then every 0.02 s) and stops at the release; a quick double tap sends the key again, as
# the key typed it with Caps Lock on. A key
# held while another program's window comes up under the pointer and takes it stops at once,
# though the release comes only later; slid off the pad it goes on until the release.
source "$(dirname "$0")/x11_common.bash"
[ -x "${1:-}/x11_probe" ] || missing "x11_probe was not built"

KEYPAD=tastra3/FrmkeyPad
start_display
start_terminal rep 40 120

start_app tastra3 "autohidetime=-1" "symmode=False"
expand_strip FrmkeyPad || fail "Min did not show the Key Pad"
sleep 0.3

tap FrmkeyPad $KEYPAD Y
wait_for 3 at_least rep 1 y
check "a tap types one y ($(count rep y))" [ "$(count rep y)" -eq 1 ]

press_twips FrmkeyPad $(key_rect $KEYPAD Z) 0.5
wait_for 3 at_least rep 1 z
wait_for 3 settled rep z
n=$(count rep z)
# 0, 0.2, 0.4, 0.42, 0.44, 0.46, 0.48 s: seven, give or take the scheduling of a busy machine.
check "a 0.5 s press types z about seven times ($n)" test "$n" -ge 5 -a "$n" -le 9
sleep 1
check "nothing after the release ($(count rep z))" [ "$(count rep z)" -eq "$n" ]

o=$(origin FrmkeyPad)
xdotool mousemove $(centre_of $o $(key_rect $KEYPAD X)) click --repeat 2 --delay 120 1
wait_for 3 at_least rep 2 x
sleep 0.5
check "a double tap types x twice ($(count rep x))" [ "$(count rep x)" -eq 2 ]

# Caps Lock on: the key typed again types what the key typed.
tap FrmkeyPad $KEYPAD CapsLock
xdotool mousemove $(centre_of $o $(key_rect $KEYPAD Q)) click --repeat 2 --delay 120 1
wait_for 3 at_least rep 2 Q
sleep 0.5
tap FrmkeyPad $KEYPAD CapsLock
check "with Caps Lock a double tap on q types QQ ($(count rep Qq))" [ "$(count rep Q)-$(count rep q)" = 2-0 ]

# The pointer slid off the pad is still the pad's until the release: the key goes on.
xdotool mousemove $(centre_of $o $(key_rect $KEYPAD V)) mousedown 1 sleep 0.3 mousemove 5 5
wait_for 3 at_least rep 10 v
n=$(count rep v)
sleep 0.3
check "a held v goes on repeating off the pad ($n, then $(count rep v))" [ "$(count rep v)" -gt "$n" ]
xdotool mouseup 1
wait_for 3 settled rep v

read -r px py < <(centre_of $o $(key_rect $KEYPAD W))
xdotool mousemove "$px" "$py" mousedown 1
wait_for 3 at_least rep 4 w
"$E2E_BUILD/x11_probe" cover "$px" "$py" >"$E2E_TMP/cover.log" 2>&1 &
cover=$!
E2E_PIDS+=($cover)
wait_for 3 grep -q ready "$E2E_TMP/cover.log" || fail "the covering window did not map"
wait_for 3 settled rep w
n=$(count rep w)
sleep 0.5
check "a held w stops when a window takes the pointer, before the release ($n, then $(count rep w))" \
  [ "$(count rep w)" -eq "$n" ]
xdotool mouseup 1
kill "$cover"
e2e_finish
