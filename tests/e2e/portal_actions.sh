#!/usr/bin/env bash
# "Dsktop" and "Explo" where the keys go through the portal (GNOME, KDE), on a private session
# bus: the file manager of org.freedesktop.FileManager1 opens at the home folder, running or
# started by the bus, and KWin's show-desktop mode toggles as Win+D toggles it; with neither on
# the bus, nothing happens and one line says so, however often the key is touched.
# shellcheck source=portal_common.bash
. "$(dirname "$0")/portal_common.bash"

ACTION=$E2E_BUILD/desktop_action
[ -x "$ACTION" ] || missing "$ACTION was not built"
"$PYTHON" -c 'import dbus, gi' 2>/dev/null || skip "python3-dbus and python3-gi are not installed"
mkdir -p "$E2E_TMP/services" "$E2E_TMP/home dir"
start_bus "$E2E_TMP/services"
export HOME="$E2E_TMP/home dir"
LOG=$E2E_TMP/desktop.log
: >"$LOG"

act() { "$ACTION" "$@" 2>"$E2E_TMP/action.err"; }
said() { grep -c "$1" "$E2E_TMP/action.err"; }

act files 3
check "no file manager: said once ($(said 'no file manager'))" test "$(said 'no file manager')" = 1
act desktop 2
check "no KWin: said once ($(said 'no way to show the desktop'))" \
  test "$(said 'no way to show the desktop')" = 1
check "nothing was called" test ! -s "$LOG"

# Not running: the bus starts it for the call.
cat >"$E2E_TMP/services/files.service" <<EOF
[D-BUS Service]
Name=org.freedesktop.FileManager1
Exec=$PYTHON $E2E_SRC/tests/tools/fake_desktop.py $LOG files
EOF
dbus-send --session --dest=org.freedesktop.DBus --type=method_call --print-reply \
  /org/freedesktop/DBus org.freedesktop.DBus.ReloadConfig >/dev/null
act files
wait_for 10 grep -q ShowFolders "$LOG"
uri="file://${E2E_TMP// /%20}/home%20dir"
check "the file manager started by the bus shows the home folder ($(cat "$LOG"))" \
  grep -qxF "ShowFolders $uri" "$LOG"
check "and nothing is said" test ! -s "$E2E_TMP/action.err"

"$PYTHON" "$E2E_SRC/tests/tools/fake_desktop.py" "$LOG" kwin 0 >"$E2E_TMP/kwin.ready" 2>&1 &
E2E_PIDS+=($!)
wait_for 10 grep -q ready "$E2E_TMP/kwin.ready" || fail "the fake KWin did not start"
act desktop 2
wait_for 10 sh -c "[ \$(grep -c showDesktop '$LOG') -ge 2 ]"
check "KWin's desktop shown, then the windows back ($(grep showDesktop "$LOG" | tr '\n' ,))" \
  test "$(grep showDesktop "$LOG" | tr '\n' ,)" = "showDesktop true,showDesktop false,"
e2e_finish
