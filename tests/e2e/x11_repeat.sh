#!/usr/bin/env bash
# Timing on a real display: a 0.5 s press repeats as the key sender says (0, 0.2, 0.4 s and
# then every 0.02 s) and stops at the release; a quick double tap sends the key again.
source "$(dirname "$0")/x11_common.bash"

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
e2e_finish
