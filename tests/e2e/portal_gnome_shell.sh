#!/usr/bin/env bash
# On a headless GNOME Shell (not only mutter: its top bar and its window switcher) with the
# real desktop portal: the Key Pad's lower edge lies on the screen's, below the top bar; with
# the input sources German and Russian the keys type what their legends show on German (z and
# y trade places, a Shift latched on the Key Pad and 2 of the strip is "@", Shift and [ is
# "{", on the AltGr level alone), and after Super+Space switched to Russian the full stop still
# types, by the Russian layout's key, a Latin letter nothing; xdg-desktop-portal-gnome killed
# under a latched Shift: the loss said once, nothing left down, the pad types through the
# renewed session;
# "Dsktop" and "Explo" type no letter; and a latched Alt and then Tab, which open the switcher
# whose grab swallows the click's release, leave the program answering and nothing held; nor
# does SIGKILL with a latched Shift.
# shellcheck source=portal_common.bash
. "$(dirname "$0")/portal_common.bash"
# shellcheck source=desktop_bus.bash
. "$(dirname "$0")/desktop_bus.bash"

TWIPS=15
"$PYTHON" -c 'import dbus, gi; gi.require_version("Atspi", "2.0")' 2>/dev/null ||
  skip "python3-dbus, python3-gi and gir1.2-atspi-2.0 are not installed"
for t in xdotool xwininfo xdpyinfo; do command -v "$t" >/dev/null || skip "$t is not installed"; done
[ -x /usr/libexec/xdg-desktop-portal-gnome ] || skip "xdg-desktop-portal-gnome is not installed"
e2e_more_logs() {
  echo "--- shell.log" && grep -v "WARNING\|^$" "$E2E_TMP/shell.log" | tail -n 15
  [ -s "$E2E_TMP/hands.err" ] && echo "--- hands.err" && tail -n 15 "$E2E_TMP/hands.err"
  true
}

at() { x_at "$@"; }
click_key() { x_click_key "$@"; }
# strip_tap LEGEND: the strip's key with that unshifted legend, each right of the one before.
strip_tap() {
  local i
  i=$(expr index '`1234567890-' "$1")
  click_key frmTastra $((720 + (i - 1) * 615)) 0 615 615
}

session_user
start_gnome_shell "[('xkb','de'),('xkb','ru')]"
start_hands
# Before the first dialog: the device mutter makes for it would take the focus from it.
hands open
check "the test's hands on the shell" test "$HANDS_ANSWER" = opened
hands key 0xff1b # out of the overview the shell starts in
start_foot term --maximized

launch_app tastra3 "autohidetime=-1" "symmode=False"
hands dialog allow
check "the portal's dialog answered ($HANDS_ANSWER)" test "$HANDS_ANSWER" = "dialog done"
wait_for 60 xdotool search --onlyvisible --classname frmTastra >/dev/null ||
  fail "no number strip after the dialog"
click_key frmTastra $STRIP_MIN
wait_for 10 xdotool search --onlyvisible --classname FrmkeyPad >/dev/null ||
  fail "Min did not show the Key Pad"
pad=$(xdotool search --onlyvisible --classname FrmkeyPad | head -n1)
bottom=$(xwininfo -id "$pad" | awk '/Absolute upper-left Y/ {y = $NF} /Height:/ {h = $NF}
  END {print y + h}')
check "below the top bar the Key Pad's lower edge lies on the screen's, at 800 ($bottom)" \
  test "$bottom" = 800

: >"$E2E_TMP/term.txt"
tap FrmkeyPad tastra3/FrmkeyPad Z
tap FrmkeyPad tastra3/FrmkeyPad Y
tap FrmkeyPad tastra3/FrmkeyPad Shift
strip_tap 2
wait_for 10 sh -c "[ \"\$(cat '$E2E_TMP/term.txt')\" = 'zy@' ]"
tap FrmkeyPad tastra3/FrmkeyPad Shift
tap FrmkeyPad tastra3/FrmkeyPad "["
wait_for 10 sh -c "[ \"\$(cat '$E2E_TMP/term.txt')\" = 'zy@{' ]"
check "German: typed \"zy@{\" (got \"$(typed term)\")" test "$(typed term)" = 'zy@{'
# in_use KEYSYM CHARACTER: the layout in use has the character (the shell drops a keysym of
# the test's own that it lacks).
in_use() {
  hands key "$1"
  grep -q "$2" "$E2E_TMP/term.txt"
}
hands chord 0xffeb 0x20 # Super+Space: the next input source
wait_for 10 in_use 0x6c8 х || fail "Super+Space did not switch to Russian"
: >"$E2E_TMP/term.txt"
tap FrmkeyPad tastra3/FrmkeyPad H
tap FrmkeyPad tastra3/FrmkeyPad .
wait_for 10 sh -c "[ \"\$(cat '$E2E_TMP/term.txt')\" = . ]"
check "Russian: the full stop typed by its own key, the Latin letter not (got \"$(typed term)\")" \
  test "$(typed term)" = .
hands chord 0xffeb 0x20 # back to German
wait_for 10 in_use 0xfc ü || fail "Super+Space did not switch back to German"
portal_part_killed xdg-desktop-portal-gnome 1

# "Dsktop" and "Explo" type no letter: the shell has no way to show the desktop, and says so
# once; the file manager of the session opens at the home folder.
: >"$E2E_TMP/term.txt"
start_file_manager "$E2E_TMP/files.log"
tap FrmkeyPad tastra3/FrmkeyPad Dsktop
tap FrmkeyPad tastra3/FrmkeyPad Dsktop
tap FrmkeyPad tastra3/FrmkeyPad Explo
wait_for 10 grep -q ShowFolders "$E2E_TMP/files.log"
check "Explo opens the file manager at home ($(cat "$E2E_TMP/files.log"))" \
  grep -qxF "ShowFolders file://$E2E_TMP/home" "$E2E_TMP/files.log"
check "Dsktop says once that the shell has no way to show the desktop" \
  test "$(grep -c 'no way to show the desktop' "$E2E_TMP/tastra3.out")" = 1
check "neither typed a letter (got \"$(typed term)\")" test -z "$(typed term)"

# Alt latched, then Tab: the switcher opens at the key's press and takes the pointer.
tap FrmkeyPad tastra3/FrmkeyPad Alt
tap FrmkeyPad tastra3/FrmkeyPad Tab
sleep 1
click_key frmTastra $STRIP_EXIT
wait_for 15 sh -c "! kill -0 $APP_PID" ||
  fail "Exit did not end the program after Alt and Tab"
check "Exit answered after Alt and Tab" sh -c "! kill -0 $APP_PID"
: >"$E2E_TMP/term.txt"
hands key 0x78
wait_for 10 sh -c "[ -s '$E2E_TMP/term.txt' ]"
check "no Alt held after it: a key of the test's own comes out plain (got \"$(typed term)\")" \
  test "$(typed term)" = x
# SIGKILL with Shift latched: the process holding the portal session lets go of it.
launch_app tastra3 "autohidetime=-1" "symmode=False"
hands dialog allow
# Granted: said now, or at once when the start-up's wait saw it.
wait_for 20 sh -c "grep -q 'through the desktop portal from now on' '$E2E_TMP/tastra3.out' ||
  ! grep -q 'waiting for the answer' '$E2E_TMP/tastra3.out'" ||
  fail "killed: no portal session ($HANDS_ANSWER)"
click_key frmTastra $STRIP_MIN
wait_for 10 xdotool search --onlyvisible --classname FrmkeyPad >/dev/null ||
  fail "killed: Min did not show the Key Pad"
tap FrmkeyPad tastra3/FrmkeyPad Shift
for want in X x; do
  if [ $want = x ]; then
    helpers=$(pgrep -P "$APP_PID" | tr '\n' ' ')
    kill -9 "$APP_PID"
    wait_for 10 sh -c "! kill -0 $helpers 2>/dev/null" || fail "killed: its helpers ($helpers) still run"
  fi
  # After the kill the release goes through the portal and its backend to the shell, a path
  # the test's own key can overtake on a busy machine: a Shift left down for good still fails
  # after 5 s.
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    : >"$E2E_TMP/term.txt"
    hands key 0x78
    wait_for 10 sh -c "[ -s '$E2E_TMP/term.txt' ]"
    [ "$(typed term)" = $want ] && break
    sleep 0.5
  done
  check "killed: a key of the test's own types \"$want\" before and after (got \"$(typed term)\")" \
    test "$(typed term)" = $want
done
# The tray icon through a watcher of the test's own, and the strip following a GTK entry's
# focus through the shell's accessibility bus.
pad_shown() { xdotool search --onlyvisible --classname FrmkeyPad >/dev/null; }
pad_hidden() { ! pad_shown; }
tray_and_focus() {
  ON_BUS=(as_user)
  start_fake_desktop --tray-only
  launch_app tastra3 "autohidetime=-1" "symmode=False" "trayicon=True" "autoshow=True"
  hands dialog allow
  wait_for 30 xdotool search --onlyvisible --classname frmTastra >/dev/null ||
    fail "tray: no number strip after the dialog ($HANDS_ANSWER)"
  check "tray: the item registers with the watcher" tray_registered
  tray_clicks pad_shown pad_hidden
  menu_click Show/Hide
  wait_for 10 pad_hidden || fail "tray: \"Show/Hide\" did not hide the Key Pad"
  start_gtk_target
  gtk_target_active
  gtk_focus_steps pad_shown pad_hidden kill -USR1 "$GTK_PID"
  menu_click Exit
  check "tray: \"Exit\" ends the program" wait_for 10 sh -c "! kill -0 $APP_PID"
}
tray_and_focus

e2e_finish
