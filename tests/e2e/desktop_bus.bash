# The desktop's side of the tray icon and of the focus, shared by the tests on X11 and in the
# desktop sessions: a watcher of the test's own, the clicks a panel makes on the item and its
# menu, and a real GTK window whose focus moves between a button and an entry.
# ON_BUS: the words that run a command on the desktop's session bus (none: the caller's own).
ON_BUS=()

# start_fake_desktop [--tray-only]: tests/tools/fake_desktop_bus.py on the session bus, its
# log in $FAKE_DESKTOP_LOG, its process in $FAKE_DESKTOP.
start_fake_desktop() {
  FAKE_DESKTOP_LOG=$E2E_TMP/desktop.log
  : >"$FAKE_DESKTOP_LOG"
  chmod a+w "$FAKE_DESKTOP_LOG"
  "${ON_BUS[@]}" env FAKE_DESKTOP_LOG="$FAKE_DESKTOP_LOG" \
    "$PYTHON" "$E2E_SRC/tests/tools/fake_desktop_bus.py" "$@" 2>"$E2E_TMP/desktop.err" &
  FAKE_DESKTOP=$!
  E2E_PIDS+=($FAKE_DESKTOP)
  wait_for 10 grep -qx ready "$FAKE_DESKTOP_LOG" ||
    fail "the fake desktop did not start: $(cat "$E2E_TMP/desktop.err")"
}
# item PATH METHOD ARGS...: a call on the registered item's objects, as the desktop's panel
# makes.
item() {
  local path=$1 method=$2
  shift 2
  "${ON_BUS[@]}" dbus-send --session --print-reply --dest="$ITEM" "$path" "$method" "$@"
}
# tray_registered: the item the watcher was told of, to ITEM, and its menu, to MENU_LAYOUT.
tray_registered() {
  ITEM= MENU_LAYOUT=
  wait_for 10 grep -q '^item ' "$FAKE_DESKTOP_LOG" || return 1
  ITEM=$(sed -n 's/^item //p' "$FAKE_DESKTOP_LOG" | tail -n1)
  MENU_LAYOUT=$(item /MenuBar com.canonical.dbusmenu.GetLayout int32:0 int32:-1 array:string: 2>&1)
}
menu_id() { grep -B4 "string \"$1\"" <<<"$MENU_LAYOUT" | sed -n 's/.*int32 \([0-9]*\).*/\1/p' | tail -n1; }
# menu_click LABEL: a click on the item's menu entry LABEL.
menu_click() {
  item /MenuBar com.canonical.dbusmenu.Event "int32:$(menu_id "$1")" string:clicked \
    variant:int32:0 uint32:0 >/dev/null
}
# tray_clicks SHOWN HIDDEN: with the strip collapsed, a click on the icon expands it (the
# condition SHOWN holds), a second collapses it (HIDDEN), and "Show/Hide" expands it again.
tray_clicks() {
  item /StatusNotifierItem org.kde.StatusNotifierItem.Activate int32:0 int32:0 >/dev/null
  check "a click on the icon shows the keyboard" wait_for 5 "$1"
  item /StatusNotifierItem org.kde.StatusNotifierItem.Activate int32:0 int32:0 >/dev/null
  check "a second click hides it" wait_for 5 "$2"
  menu_click Show/Hide
  check "\"Show/Hide\" shows it" wait_for 5 "$1"
}

# start_gtk_target: tests/tools/gtk_focus_target.py, its button focused, its pid in GTK_PID.
start_gtk_target() {
  : >"$E2E_TMP/gtk.out"
  "${ON_BUS[@]}" "$PYTHON" "$E2E_SRC/tests/tools/gtk_focus_target.py" >"$E2E_TMP/gtk.out" 2>&1 &
  E2E_PIDS+=($!)
  wait_for 10 grep -q "^ready " "$E2E_TMP/gtk.out" ||
    fail "the GTK window did not start: $(cat "$E2E_TMP/gtk.out")"
  GTK_PID=$(sed -n 's/^ready //p' "$E2E_TMP/gtk.out")
  E2E_PIDS+=($GTK_PID)
}
# gtk_target_active: the compositor gave the GTK window the focus (its toolkit tells the
# accessibility bus of focus changes only then).
gtk_target_active() {
  wait_for 10 grep -qx "active True" "$E2E_TMP/gtk.out" ||
    fail "the GTK window never became active: $(cat "$E2E_TMP/gtk.out")"
}
# gtk_focus_steps SHOWN HIDDEN MOVE...: the command MOVE moves the GTK window's focus from
# its button to its entry and back; the strip expands on the entry and collapses off it.
gtk_focus_steps() {
  local shown=$1 hidden=$2 step
  shift 2
  for step in "entry $shown expands" "button $hidden collapses" "entry $shown expands"; do
    set -- $step "$@"
    "${@:4}"
    check "the focus moved to the GTK $1: the strip $3" wait_for 5 "$2"
    shift 3
  done
}
