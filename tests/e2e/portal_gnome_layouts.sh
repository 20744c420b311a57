#!/usr/bin/env bash
# On a headless gnome-shell (not plain mutter, which ignores the session's layouts) with the
# input sources German and Russian and its real portal: the keys type what their legends show
# on German (z and y trade places, Shift and 2 is "@" and Shift and [ is "{", on the AltGr
# level alone), and after Super+Space switched to Russian the digits still type, a Latin
# letter nothing.
# shellcheck source=portal_common.bash
. "$(dirname "$0")/portal_common.bash"

TWIPS=15
"$PYTHON" -c 'import dbus, gi; gi.require_version("Atspi", "2.0")' 2>/dev/null ||
  skip "python3-dbus, python3-gi and gir1.2-atspi-2.0 are not installed"
for t in xdotool xwininfo; do command -v "$t" >/dev/null || skip "$t is not installed"; done
[ -x /usr/libexec/xdg-desktop-portal-gnome ] || skip "xdg-desktop-portal-gnome is not installed"
e2e_more_logs() {
  echo "--- shell.log" && grep -v "^$" "$E2E_TMP/shell.log" | head -n 30
  [ -s "$E2E_TMP/hands.err" ] && echo "--- hands.err" && tail -n 15 "$E2E_TMP/hands.err"
  true
}

session_user
start_gnome_shell "[('xkb','de'),('xkb','ru')]"
start_hands
hands open
check "the test's hands on gnome-shell" test "$HANDS_ANSWER" = opened
hands key 0xff1b  # out of the overview
start_foot term --maximized

# click_key FORM LEFT TOP WIDTH HEIGHT: a click in the middle of a control of an X window.
click_key() {
  local o
  o=$(x_origin "$1") || return 1
  hands click $(centre_of $o "$2" "$3" "$4" "$5")
}
# strip_tap LEGEND: the strip's key with that unshifted legend, each right of the one before.
strip_tap() {
  local i
  i=$(expr index '`1234567890-' "$1")
  click_key frmTastra $((720 + (i - 1) * 615)) 0 615 615
  sleep 0.6
}

pad=tastra3/FrmkeyPad
launch_app tastra3 "autohidetime=-1" "symmode=False"
hands dialog allow
check "the portal's dialog answered ($HANDS_ANSWER)" test "$HANDS_ANSWER" = "dialog done"
wait_for 60 xdotool search --onlyvisible --classname frmTastra >/dev/null ||
  fail "no number strip after the dialog"
click_key frmTastra $STRIP_MIN
wait_for 10 xdotool search --onlyvisible --classname FrmkeyPad >/dev/null ||
  fail "Min did not show the Key Pad"
sleep 0.5
: >"$E2E_TMP/term.txt"
tap FrmkeyPad "$pad" Z
tap FrmkeyPad "$pad" Y
tap FrmkeyPad "$pad" Shift
strip_tap 2
tap FrmkeyPad "$pad" Shift
tap FrmkeyPad "$pad" "["
wait_for 10 sh -c "[ \"\$(cat '$E2E_TMP/term.txt')\" = 'zy@{' ]"
check "German: typed \"zy@{\" (got \"$(typed term)\")" test "$(typed term)" = 'zy@{'

hands chord 0xffeb 0x20  # Super+Space: the next input source
sleep 1
: >"$E2E_TMP/term.txt"
strip_tap 1
tap FrmkeyPad "$pad" H
strip_tap 2
wait_for 10 sh -c "[ \"\$(cat '$E2E_TMP/term.txt')\" = '12' ]"
check "Russian: the digits typed, the Latin letter not (got \"$(typed term)\")" \
  test "$(typed term)" = '12'
e2e_finish
