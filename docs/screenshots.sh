#!/usr/bin/env bash
# Takes the README's screenshots (docs/screenshot-*.png) on a private 1280x800 display with
# openbox and no compositing manager, as such a desktop shows the pads: levels above 32 of
# 255 drawn opaque, lower ones (ghost mode's) not at all. Needs the build directory as $1,
# e.g. docs/screenshots.sh build/release (both programs built).
source "$(dirname "$0")/../tests/e2e/x11_common.bash"

KEYPAD=tastra3/FrmkeyPad
COMPACT=tastra/FrmkeyPad
out=$E2E_SRC/docs
start_display
xterm -T bash -geometry 70x10+380+260 \
  -e sh -c 'echo "typed with the on-screen keyboard:"; exec cat' >/dev/null 2>&1 &
E2E_PIDS+=($!)
wait_for 10 xdotool search --onlyvisible --name '^bash$' || fail "the terminal did not start"
xdotool windowactivate --sync "$(xdotool search --onlyvisible --name '^bash$' | head -n1)"

shot() {
  xdotool mousemove 1270 790
  sleep 0.8
  import -window root "$out/screenshot-$1.png"
  echo "== $out/screenshot-$1.png"
}
leave() {
  click_twips frmTastra $STRIP_EXIT
  wait_for 5 sh -c "! kill -0 $APP_PID"
}

start_app tastra3 "autohidetime=-1" "symmode=False"
shot collapsed
expand_strip FrmkeyPad || fail "Min did not show the Key Pad"
sleep 0.3
tap FrmkeyPad $KEYPAD Shift
tap FrmkeyPad $KEYPAD H
tap FrmkeyPad $KEYPAD I
tap FrmkeyPad $KEYPAD Shift
shot tastra3
tap FrmkeyPad $KEYPAD Shift
click_twips frmTastra 360 310 375 310 # Sym
sleep 0.5
shot sympad
click_twips frmTastra 360 310 375 310
sleep 0.5
tap FrmkeyPad $KEYPAD Gh
shot ghost
xdotool mousemove $(($(origin frmGhostButton | cut -d' ' -f1) + 5)) \
  $(($(origin frmGhostButton | cut -d' ' -f2) + 10)) click 1
sleep 0.6
leave

start_app tastra "autohidetime=-1" "symmode=False"
expand_strip FrmkeyPad || fail "Min did not show the compact Key Pad"
sleep 0.3
shot tastra
leave
e2e_finish
