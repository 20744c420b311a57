#!/usr/bin/env bash
# A keyboard layout switched while the program runs: the Key Pad keeps typing the characters
# on its keys, under the layout it started with and under the new one, where some of them sit
# on other keys, at another level or nowhere; and with two layouts in one keymap, the keys
# typed right after the group changes go by the group now in use.
source "$(dirname "$0")/x11_common.bash"

command -v setxkbmap >/dev/null || skip "setxkbmap is not installed"
start_display
setxkbmap us || skip "setxkbmap us failed"
start_terminal typing 40 120
term=$TERM_ID
LAYOUT=tastra3/FrmkeyPad

# type_keys LAYOUT_NAME: taps Y Z / [ and expects "yz/[" in the terminal.
type_keys() {
  local name=$1 c
  : >"$E2E_TMP/typing.txt"
  for c in Y Z / "["; do tap FrmkeyPad $LAYOUT "$c"; done
  wait_for 3 sh -c "[ \"\$(cat '$E2E_TMP/typing.txt')\" = 'yz/[' ]"
  check "under $name: typed \"yz/[\" (got \"$(typed typing)\")" [ "$(typed typing)" = "yz/[" ]
}

start_app tastra3 "autohidetime=-1" "symmode=False"
expand_strip FrmkeyPad || fail "Min did not show the Key Pad"
sleep 0.5
type_keys us
setxkbmap de || fail "setxkbmap de failed"
check "the layout is now de" sh -c "setxkbmap -query | grep -q '^layout: *de'"
type_keys de
# Under de "[" needs AltGr: the layout change and the keys after it leave nothing awake.
xdotool mousemove 1275 795
sleep 0.5
check_idle "idle after the switch" 2
setxkbmap us || fail "setxkbmap us failed"
type_keys "us again"
[ -x "$E2E_BUILD/x11_probe" ] || missing "x11_probe was not built"
setxkbmap -layout us,de || fail "setxkbmap us,de failed"
type_keys "us of us,de"
check "the group is now de's" [ "$("$E2E_BUILD/x11_probe" group 1)" = 1 ]
type_keys "de of us,de"
check "the group is us's again" [ "$("$E2E_BUILD/x11_probe" group 0)" = 0 ]
type_keys "us of us,de again"

# A layout whose Shift keys carry no Shift keysym and set Shift by their action: the program's
# Shift goes on such a key, and comes up around a character typed without it (de's "{" is
# AltGr+7; with Shift held too it would be "⅞").
mkdir -p "$E2E_TMP/xkb/symbols"
cat >"$E2E_TMP/xkb/symbols/shiftkeys" <<'EOF'
xkb_symbols "latchsym" {
  replace key <LFSH> { type = "ONE_LEVEL", symbols[Group1] = [ ISO_Level2_Latch ],
                       actions[Group1] = [ SetMods(modifiers = Shift) ] };
  replace key <RTSH> { type = "ONE_LEVEL", symbols[Group1] = [ ISO_Level2_Latch ],
                       actions[Group1] = [ SetMods(modifiers = Shift) ] };
  modifier_map Shift { <LFSH>, <RTSH> };
};
EOF
setxkbmap de -print | sed 's/\(xkb_symbols *{ *include "[^"]*\)"/\1+shiftkeys(latchsym)"/' \
  >"$E2E_TMP/shiftkeys.xkb"
xkbcomp -w0 -I"$E2E_TMP/xkb" "$E2E_TMP/shiftkeys.xkb" "$DISPLAY" || fail "xkbcomp failed"
check "no key carries a Shift keysym" sh -c "! xmodmap -pke | grep -qw 'Shift_[LR]'"
: >"$E2E_TMP/typing.txt"
for c in Shift Q Shift "["; do tap FrmkeyPad $LAYOUT "$c"; done
wait_for 3 sh -c "[ \"\$(cat '$E2E_TMP/typing.txt')\" = 'Q{' ]"
check "Shift latched on such a key: typed \"Q{\" (got \"$(typed typing)\")" [ "$(typed typing)" = "Q{" ]
check "the terminal kept the focus" focus_is "$term"
check "the program still runs" app_running
e2e_finish
