#!/usr/bin/env bash
# Opacity without a compositing manager, seen in screenshots: a pad at or below 32 of 255
# shows the window below it (a red terminal) and still takes the pointer, a pad above it is
# drawn; while a compositor (xcompmgr) runs the pads are blended instead, and when it ends
# the program follows at once.
source "$(dirname "$0")/x11_common.bash"

KEYPAD=tastra3/FrmkeyPad
command -v import >/dev/null || skip "ImageMagick's import is not installed"
command -v xcompmgr >/dev/null || skip "xcompmgr is not installed"
[ -x "${1:-}/x11_probe" ] || missing "x11_probe was not built"
start_display
start_terminal see 0 40 # typed into; away from the pads
main=$TERM_ID
# The red window under the whole Key Pad.
xterm -name red -bg red -fg red -geometry 200x30+0+420 >/dev/null 2>&1 &
E2E_PIDS+=($!)
# Mapped, it has taken the focus; only then can the typed-into terminal have it back.
wait_for 20 xdotool search --onlyvisible --classname red || {
  fail "the red xterm did not show"
  e2e_finish
}
xdotool windowactivate --sync "$main" 2>/dev/null
wait_for 5 focus_is "$main" || fail "the typed-into terminal did not get the focus back"
RED=FF0000

# key_pixel CAPTION: the colour on the screen at the middle of a Key Pad key.
key_pixel() {
  local o r
  o=$(origin FrmkeyPad) && r=$(key_rect $KEYPAD "$1") || return 1
  set -- $o $r
  import -window root -crop "1x1+$(($1 + ($3 + $5 / 2) / TWIPS))+$(($2 + ($4 + $6 / 2) / TWIPS))" \
    -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | tr -d '#'
}
shows_red() { [ "$(key_pixel Q)" = $RED ]; }
drawn() { local p; p=$(key_pixel Q) && [ -n "$p" ] && [ "$p" != $RED ]; }
cm_owner() { "$E2E_BUILD/x11_probe" owner _NET_WM_CM_S0; }

# The threshold: 32 and below shows what lies under the pads, 33 is drawn; both take taps.
for level in 1 32 33 100; do
  start_app tastra3 "autohidetime=-1" "symmode=False" "normaltrans=$level"
  expand_strip FrmkeyPad || fail "level $level: Min did not show the Key Pad"
  # Time to draw itself: a pad not drawn yet would show the red below as well.
  sleep 0.5
  if [ "$level" -le 32 ]; then
    check "level $level: the Key Pad shows the window below ($(key_pixel Q))" shows_red
  else
    wait_for 3 drawn
    check "level $level: the Key Pad is drawn ($(key_pixel Q))" drawn
    DRAWN=$(key_pixel Q)
  fi
  : >"$E2E_TMP/see.txt"
  tap FrmkeyPad $KEYPAD Q
  typed_q() { [ "$(typed see)" = q ]; }
  check "level $level: a tap on its Q types q" wait_for 2 typed_q
  check "level $level: the terminal kept the focus" focus_is "$main"
  click_twips frmTastra $STRIP_EXIT
  wait_for 5 sh -c "! kill -0 $APP_PID" || fail "level $level: Exit did not end the program"
done

# Ghost mode at the default 30: the Key Pad vanishes and lets clicks through, the ghost
# button is drawn at normalTrans and takes the touch that ends it.
start_app tastra3 "autohidetime=3" "symmode=False" "normaltrans=100"
expand_strip FrmkeyPad || fail "Min did not show the Key Pad"
sleep 0.3
tap FrmkeyPad $KEYPAD Gh
check "ghost mode: the Key Pad shows the window below" wait_for 3 shows_red
ghost_drawn() { [ "$(key_pixel Gh)" != $RED ]; }
wait_for 3 ghost_drawn
check "ghost mode: the ghost button is drawn over Gh ($(key_pixel Gh))" ghost_drawn
tap FrmkeyPad $KEYPAD Gh
opacity_is() { [ "$(opacity_of FrmkeyPad)" = "$1" ]; }
wait_for 3 opacity_is 100
check "the ghost button ends ghost mode ($(opacity_of FrmkeyPad))" opacity_is 100
check "and the Key Pad is drawn again" wait_for 3 drawn

# The idle fade to autoTrans 1: nothing shows, and the pointer moving over the pad wakes it.
xdotool mousemove 5 300
check "idle: the faded Key Pad shows the window below" wait_for 6 shows_red
o=$(origin FrmkeyPad)
xdotool mousemove $((${o% *} + 200)) $((${o#* } + 100)) sleep 0.1 \
  mousemove $((${o% *} + 210)) $((${o#* } + 110))
check "moving over the invisible pad wakes it" wait_for 2 drawn

# A compositor starts: the faded pads are blended by it, not cut out, and still wake; awake
# they show a blend of their keys and the red below.
not_cut_out() { ! xwininfo -shape -id "$(window_of FrmkeyPad)" | grep -q 'Window shape extents: *0x0'; }
owner_is_none() { [ "$(cm_owner)" = 0 ]; }
xcompmgr >/dev/null 2>&1 &
cm=$!
E2E_PIDS+=($cm)
wait_for 5 eval '! owner_is_none' ||
  fail "xcompmgr took no compositing selection"
xdotool mousemove 5 300
check "with a compositor the pads fade" wait_for 6 opacity_is 1
check "with a compositor the faded Key Pad is not cut out" not_cut_out
xdotool mousemove $((${o% *} + 200)) $((${o#* } + 100)) sleep 0.1 \
  mousemove $((${o% *} + 210)) $((${o#* } + 110))
check "with a compositor the pointer wakes it" wait_for 2 opacity_is 100
sleep 0.3
blend=$(key_pixel Q)
check "awake, the compositor blends it ($blend: neither red nor the drawn $DRAWN)" \
  sh -c "[ '$blend' != $RED ] && [ '$blend' != '$DRAWN' ] && [ -n '$blend' ]"

# The compositor ends: the faded pads are cut out again.
kill "$cm"
wait "$cm" 2>/dev/null
wait_for 3 owner_is_none ||
  fail "the compositing selection stayed owned"
xdotool mousemove 5 300
check "the compositor gone, the faded Key Pad shows the window below again" wait_for 6 shows_red
e2e_finish
