#!/usr/bin/env bash
# The keys as an application on phoc receives them (phoc passes on every key event of a virtual
# keyboard, where sway drops a release of a key that is not down): each key typed and the
# latched Shift go down and up in pairs, no modifier goes up that never went down, and
# "Exit" lets go of nothing it did not press. Phoc runs in a window of a headless sway, whose
# seat and cursor it takes as its own.
source "$(dirname "$0")/wayland_common.bash"

command -v phoc >/dev/null || skip "phoc is not installed"
start_sway
SWAY_DISPLAY=$WL_DISPLAY
as_user sh -c "printf '[core]\nxwayland=false\n' >'$E2E_TMP/phoc.ini'"
spawn_user WLR_BACKENDS=wayland WLR_RENDERER=pixman GSETTINGS_BACKEND=memory \
  phoc -C "$E2E_TMP/phoc.ini" >"$E2E_TMP/phoc.log" 2>&1
E2E_PIDS+=($!)
phoc_socket() { ls "$E2E_TMP/run" | grep '^wayland-[0-9]*$' | grep -vx "$SWAY_DISPLAY"; }
wait_for 10 phoc_socket || {
  fail "phoc did not start: $(tail -n 5 "$E2E_TMP/phoc.log")"
  e2e_finish
}
WL_DISPLAY=$(phoc_socket | head -n1)
e2e_more_logs() {
  [ -s "$E2E_TMP/phoc.log" ] && echo "--- phoc.log" && tail -n 20 "$E2E_TMP/phoc.log"
  [ -s "$E2E_TMP/keys.txt" ] && echo "--- keys" && cat "$E2E_TMP/keys.txt"
  true
}

start_app tastra3 "autohidetime=-1" "symmode=False" "normaltrans=255"
# The application: every key event it receives, one a line. The seat has a keyboard once the
# program's virtual one is there.
spawn_user "$E2E_BUILD/wl_key_logger" --keys >"$E2E_TMP/keys.txt" 2>"$E2E_TMP/logger.err"
E2E_PIDS+=($!)
wait_for 10 grep -q '^focus' "$E2E_TMP/logger.err" || fail "the logger never had the keyboard"
click $(at "$STRIP" $STRIP_MIN)
wait_for 5 find_pad || fail "Min showed no Key Pad"
for c in H Shift A; do tap "$PAD" tastra3/FrmkeyPad "$c"; done
find_strip
click $(at "$STRIP" $STRIP_EXIT)
check "Exit ends the program" wait_for 5 sh -c "! kill -0 $APP_PID"
# A key from another client after the program is gone: every key of the program's is in.
spawn_user "$E2E_BUILD/wl_drive" type "." >"$E2E_TMP/drive.out" 2>&1
wait_for 5 grep -qx 'up period' "$E2E_TMP/keys.txt"

check "the application saw h, then A with Shift ($(tr '\n' ' ' <"$E2E_TMP/keys.txt"))" \
  sh -c "sed '/period/d' '$E2E_TMP/keys.txt' | tr '\n' ' ' |
    grep -qx 'down h up h down Shift_L down a up a up Shift_L '"
e2e_finish
