#!/usr/bin/env bash
# Keys type their characters whatever the keyboard layout: on a German layout "z" and "y"
# sit on each other's keys, "/" needs Shift and "[" needs AltGr, and the keyboard map is as it
# was afterwards (a character with no key borrows a spare keycode: x11_stuck_keys); a latched Shift and a digit type the
# shifted legend, though German has other characters on Shift; on a French layout the digits,
# on the Shift level there, type digits; with Russian first, the Latin letters type.
source "$(dirname "$0")/x11_common.bash"

KEYPAD=tastra3/FrmkeyPad
command -v setxkbmap >/dev/null || skip "setxkbmap is not installed"
start_display
setxkbmap de 2>/dev/null || skip "no German layout"
start_terminal layout 40 120
term=$TERM_ID
keymap() { xkbcomp -w0 -xkb "$DISPLAY" - 2>/dev/null | md5sum; }
map_before=$(keymap)

start_app tastra3 "autohidetime=-1" "symmode=False"
expand_strip FrmkeyPad || fail "Min did not show the Key Pad"
sleep 0.3
for c in Z Y / "[" "]" ";" "'" "\\"; do tap FrmkeyPad $KEYPAD "$c"; done
want="zy/[];'\\"
printf %s "$want" >"$E2E_TMP/want.txt"
wait_for 3 cmp -s "$E2E_TMP/want.txt" "$E2E_TMP/layout.txt"
check "typed $want on a German layout (got \"$(typed layout)\")" [ "$(typed layout)" = "$want" ]
check "the terminal kept the focus" focus_is "$term"
sleep 1  # a borrowed keycode would go back half a second after its last use
check "the keyboard map is as before" [ "$(keymap)" = "$map_before" ]

# strip_tap LEGEND: the strip's key with that unshifted legend, one of ` 1 to 9 0 -, each
# right of the one before from the designed first.
strip_tap() {
  local i
  i=$(expr index '`1234567890-' "$1")
  click_key frmTastra $((720 + (i - 1) * 615)) 0 615 615
  sleep 0.6
}
# shifted WANT DIGIT...: each digit of the strip after a latched Shift.
shifted() {
  local want=$1 d
  shift
  : >"$E2E_TMP/layout.txt"
  for d in "$@"; do
    tap FrmkeyPad $KEYPAD Shift
    strip_tap "$d"
  done
  printf %s "$want" >"$E2E_TMP/want.txt"
  wait_for 3 cmp -s "$E2E_TMP/want.txt" "$E2E_TMP/layout.txt"
  check "German, Shift and $*: typed $want (got \"$(typed layout)\")" [ "$(typed layout)" = "$want" ]
}
shifted '@#^&' 2 3 6 7

setxkbmap fr || fail "setxkbmap fr failed"
: >"$E2E_TMP/layout.txt"
for d in 1 2 9 0; do strip_tap "$d"; done
tap FrmkeyPad $KEYPAD Shift
strip_tap -
want=1290_
printf %s "$want" >"$E2E_TMP/want.txt"
wait_for 3 cmp -s "$E2E_TMP/want.txt" "$E2E_TMP/layout.txt"
check "French: the strip typed $want (got \"$(typed layout)\")" [ "$(typed layout)" = "$want" ]

# Russian first, the Latin layout second and not in use: the Latin letters still type.
setxkbmap -layout ru,us || fail "setxkbmap ru,us failed"
: >"$E2E_TMP/layout.txt"
tap FrmkeyPad $KEYPAD H
tap FrmkeyPad $KEYPAD I
strip_tap 1
printf hi1 >"$E2E_TMP/want.txt"
wait_for 3 cmp -s "$E2E_TMP/want.txt" "$E2E_TMP/layout.txt"
check "Russian and US: typed hi1 (got \"$(typed layout)\")" [ "$(typed layout)" = hi1 ]
check "the terminal kept the focus" focus_is "$term"
e2e_finish
