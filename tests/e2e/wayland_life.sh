#!/usr/bin/env bash
# Both deliverables on a headless sway: the idle fade and the wake, ghost mode letting a click
# through the Key Pad to the terminal beneath and the ghost button ending it, a second start
# ending at once or telling the running copy to show or hide (from this user only), SIGTERM
# ending the program as "Exit" does, and the compositor going away ending it with one line on
# stderr.
source "$(dirname "$0")/wayland_common.bash"

start_sway
start_terminal main   # the left half of the output
start_terminal right  # the right half
sway_cmd '[app_id="main"] focus'
wait_for 5 focus_is main

# alpha X Y: the opacity a pad's caption bar is shown at there, from its green and blue over
# the terminal's background.
alpha() {
  local bg px
  bg=$(probe pixel 300 300)
  px=$(probe pixel "$1" "$2")
  echo $(((0x${px:2:2} + 0x${px:4:2} - 0x${bg:2:2} - 0x${bg:4:2}) * 255 /
    (0x24 + 0x6A - 0x${bg:2:2} - 0x${bg:4:2})))
}
near() { test $(($1 - $2)) -ge -4 -a $(($1 - $2)) -le 4; }

# tell APP COMMAND: a start of the program with that argument, as the session's user; its
# status to TOLD.
tell() {
  as_user timeout 10 "$E2E_BUILD/$1" "$2" >"$E2E_TMP/tell.out" 2>&1 </dev/null
  TOLD=$?
}
no_pad() { shot pad && ! probe box $CAPTION_BAR >/dev/null; }

# alpha_is X Y LEVEL: a fresh screenshot shows the caption bar at X Y at about LEVEL; what it
# shows to ALPHA.
alpha_is() {
  shot alpha || return 1
  ALPHA=$(alpha "$1" "$2")
  near "$ALPHA" "$3"
}

# run APP LAYOUT
run() {
  local app=$1 layout=$2 pad bar
  as_user sh -c ": >'$E2E_TMP/main.txt'; : >'$E2E_TMP/right.txt'"
  # The fade and the wake, with a second's auto-hide; the requests it sends are logged.
  APP_ENV=WAYLAND_DEBUG=client start_app "$app" "autohidetime=1" "symmode=False" \
    "normaltrans=255" "ghosttrans=60" "autotrans=20"
  local logged
  logged=$(wc -l <"$E2E_TMP/$app.out")
  click $(at "$STRIP" $STRIP_MIN)
  wait_for 5 find_pad || fail "$app: Min showed no Key Pad"
  # Each surface is drawn for what changes on it (the pressed Min, the strip's new size, a
  # new pad), not again for each configure the compositor sends as the layer is arranged.
  buffers=$(tail -n +$((logged + 1)) "$E2E_TMP/$app.out" |
    sed -n 's/.*-> wl_surface@\([0-9]*\)\.attach(wl_buffer.*/\1/p' | sort | uniq -c |
    awk '{ print $1 } END { print 0 }' | sort -n | tail -n 1)
  check "$app: Min draws at most 3 buffers on a surface ($buffers)" [ "$buffers" -le 3 ]
  # The virtual keyboard (milliseconds of the compositor's time) is made only once the first
  # buffer is on the screen: the line numbers of that buffer, its frame's done and the
  # keyboard's creation.
  local order
  order=$(awk '/-> wl_surface@[0-9]+\.attach\(wl_buffer/ && !a { a = NR }
    a && !cb && /-> wl_surface@[0-9]+\.frame\(new id wl_callback@/ {
      match($0, /wl_callback@[0-9]+/); cb = substr($0, RSTART, RLENGTH) ".done(" }
    cb && !d && index($0, cb) && !/->/ { d = NR }
    /create_virtual_keyboard/ && !k { k = NR }
    END { print a + 0, d + 0, k + 0 }' "$E2E_TMP/$app.out")
  set -- $order
  check "$app: the first buffer is shown before the virtual keyboard is made ($order)" \
    [ "$1" -gt 0 -a "$2" -gt "$1" -a "$3" -gt "$2" ]
  pad=$PAD
  set -- $PAD
  bar="$(($1 + 300)) $(($2 - 10))"  # a point of the caption bar with no text
  sway_cmd seat seat0 cursor set 20 400
  sleep 1.5
  wait_for 5 alpha_is $bar 20
  check "$app: idle: the Key Pad fades to autoTrans 20 ($ALPHA)" near "$ALPHA" 20
  sway_cmd seat seat0 cursor set $(at "$pad" 3000 300 10 10)
  sleep 0.1
  sway_cmd seat seat0 cursor set $(at "$pad" 3200 400 10 10)
  check "$app: moving over the Key Pad wakes it" wait_for 3 find_pad
  # Ended as "Exit" ends it; the next start must not find it still running.
  kill -TERM "$APP_PID"
  wait_for 10 sh -c "! kill -0 $APP_PID" || fail "$app: SIGTERM did not end the first start"
  # Kept for the sanitizer reports e2e_finish looks for; the next start writes $app.out.
  mv "$E2E_TMP/$app.out" "$E2E_TMP/$app-fade.out"

  # Ghost mode, with auto-hide off: on a slow machine a second's auto-hide can fade the
  # Key Pad again between a check that it is awake and the tap, and the tap then only wakes
  # it. P lies over the right-hand terminal.
  start_app "$app" "autohidetime=-1" "symmode=False" "normaltrans=255" "ghosttrans=60"
  click $(at "$STRIP" $STRIP_MIN)
  wait_for 5 find_pad || fail "$app: Min showed no Key Pad"
  pad=$PAD
  set -- $PAD
  bar="$(($1 + 300)) $(($2 - 10))"
  wait_for 3 alpha_is $bar 255
  tap "$pad" "$layout" Gh
  wait_for 3 alpha_is $bar 60
  check "$app: ghost mode shows the Key Pad at ghostTrans 60 ($ALPHA)" near "$ALPHA" 60
  tap "$pad" "$layout" P
  wait_for 3 focus_is right
  check "$app: ghost mode: the click fell through to the terminal beneath ($(focused_app))" \
    focus_is right
  check "$app: ghost mode: nothing typed ($(typed main)$(typed right))" \
    [ -z "$(typed main)$(typed right)" ]
  # The ghost button lies over the Key Pad's "Gh" key and ends ghost mode.
  click $(at "$pad" $(key_rect "$layout" Gh))
  check "$app: the ghost button ends ghost mode" wait_for 3 find_pad
  sway_cmd '[app_id="main"] focus'

  # A second start while one runs: it ends at once, touches no file and shows no pad.
  local first=$APP_PID before second
  before=$(md5sum <"$APP_DIR/settings.ini")
  start_copy "$app" "$E2E_TMP/second.out"
  second=$COPY_PID
  check "$app: the second start ends within 3 s" wait_for 3 sh -c "! kill -0 $second"
  check "$app: the first one still runs" kill -0 "$first"
  check "$app: settings.ini unchanged by the second start" \
    [ "$(md5sum <"$APP_DIR/settings.ini")" = "$before" ]

  # Told through the socket in the runtime directory, by this user and by no other.
  if [ "$app" = tastra3 ]; then
    tell "$app" --hide
    check "$app: --hide ends with status 0 ($TOLD: $(cat "$E2E_TMP/tell.out"))" [ "$TOLD" -eq 0 ]
    check "$app: --hide collapses the strip" wait_for 5 no_pad
    if [ "${#RUN_AS[@]}" -gt 0 ]; then
      local socket
      socket=$(ls "$E2E_TMP/run/"*.socket)
      python3 -c 'import socket, sys; s = socket.socket(socket.AF_UNIX); s.connect(sys.argv[1]); s.send(b"\x01")' \
        "$socket"
      env -i XDG_RUNTIME_DIR="$E2E_TMP/run" WAYLAND_DISPLAY="$WL_DISPLAY" \
        "$E2E_BUILD/$app" --show >"$E2E_TMP/other-user.out" 2>&1
      local status=$?
      check "$app: another user's --show finds no copy of its own ($status)" [ "$status" -eq 1 ]
      sleep 0.3
      check "$app: and neither it nor a raw --show of that user's shows the keyboard" no_pad
    fi
    tell "$app" --toggle
    check "$app: --toggle ends with status 0 ($TOLD)" [ "$TOLD" -eq 0 ]
    check "$app: --toggle expands the strip" wait_for 5 find_pad
  fi

  # SIGTERM ends the program as "Exit" does: the settings are saved.
  as_user rm -f "$APP_DIR/settings.ini"
  kill -TERM "$first"
  check "$app: SIGTERM ends the program" wait_for 5 sh -c "! kill -0 $first"
  check "$app: SIGTERM saved the settings" test -s "$APP_DIR/settings.ini"
  mv "$E2E_TMP/$app.out" "$E2E_TMP/$app-ghost.out"
}

run tastra3 tastra3/FrmkeyPad
run tastra tastra/FrmkeyPad

# The message box: its text and an OK button, centred on the work area; OK closes it.
spawn_user "$E2E_BUILD/wl_drive" message "Overflow Source : tastra3" >"$E2E_TMP/box.out" 2>&1
box=$!
E2E_PIDS+=($box)
find_box() {
  shot box || return 1
  BAR=$(probe box $CAPTION_BAR) || return 1
  set -- $BAR
  FACE=$(probe box $FRAME_FACE $(($1 - FRAME)) $2 $(($3 + 2 * FRAME)) 400)
}
wait_for 10 find_box || fail "no message box showed"
set -- $BAR $FACE
check "the message box is centred ($1 + $3 / 2 = 640)" [ $(($1 + $3 / 2)) -eq 640 ]
# The OK button: 26 pixels high, 14 above the client area's lower edge.
click $(($1 + $3 / 2)) $(($6 + $8 + 1 - FRAME - 14 - 13))
check "OK closes it" wait_for 3 sh -c "! kill -0 $box"
check "and the box's caller goes on ($(cat "$E2E_TMP/box.out"))" grep -qx closed "$E2E_TMP/box.out"

# autoshow=True: sway's input method is activated for a GTK entry that takes the focus and
# deactivated when the focus goes to the button beside it; the strip follows.
if /usr/bin/python3 -c 'import gi; gi.require_version("Gtk", "3.0")' 2>/dev/null; then
  last_dir=$APP_DIR  # the copy run last, for the start below
  start_app tastra3 "autohidetime=-1" "symmode=False" "normaltrans=255" "autoshow=True"
  # Without the accessibility bus: what the program hears is the compositor's word.
  spawn_user GDK_BACKEND=wayland NO_AT_BRIDGE=1 /usr/bin/python3 \
    "$E2E_SRC/tests/tools/gtk_focus_target.py" >"$E2E_TMP/gtk.out" 2>&1
  E2E_PIDS+=($!)
  wait_for 10 grep -q "^ready " "$E2E_TMP/gtk.out" || fail "no GTK window: $(cat "$E2E_TMP/gtk.out")"
  gtk=$(sed -n 's/^ready //p' "$E2E_TMP/gtk.out")
  check "with the focus on the GTK button the strip is collapsed" wait_for 5 no_pad
  for step in "entry find_pad shows" "button no_pad goes" "entry find_pad shows"; do
    set -- $step
    kill -USR1 "$gtk"
    check "the focus on the GTK $1: the Key Pad $3" wait_for 5 "$2"
  done
  kill "$gtk" "$APP_PID"
  wait "$APP_PID" 2>/dev/null
  APP_DIR=$last_dir
else
  echo "SKIP (part): gir1.2-gtk-3.0 is not installed"
fi

# No compositor at $WAYLAND_DISPLAY and no X display: one line saying so, status 1.
saved=$WL_DISPLAY
WL_DISPLAY=wayland-nothing-here
start_copy tastra "$E2E_TMP/nowhere.out"  # the copy run last
WL_DISPLAY=$saved
wait "$COPY_PID"
status=$?
check "with no compositor and no X display it ends with status 1 ($status)" [ "$status" -eq 1 ]
check "and one line naming both: $(cat "$E2E_TMP/nowhere.out")" \
  sh -c "[ \"\$(grep -c . '$E2E_TMP/nowhere.out')\" -eq 1 ] &&
    grep -q 'wayland-nothing-here.*DISPLAY' '$E2E_TMP/nowhere.out'"

# The compositor goes away with Shift latched: one line on stderr naming the key that could
# not be let go, the settings saved, the program ends with status 1.
start_app tastra3 "autohidetime=-1" "symmode=False" "normaltrans=255"
click $(at "$STRIP" $STRIP_MIN)
wait_for 5 find_pad || fail "Min showed no Key Pad"
tap "$PAD" tastra3/FrmkeyPad Shift
as_user rm -f "$APP_DIR/settings.ini"
kill "$SWAY_PID"
check "a lost connection ends the program" wait_for 5 sh -c "! kill -0 $APP_PID"
wait "$APP_PID"
status=$?
check "with exit status 1 ($status)" [ "$status" -eq 1 ]
check "with one line on stderr naming Shift: $(cat "$E2E_TMP/tastra3.out")" \
  sh -c "[ \"\$(grep -c . '$E2E_TMP/tastra3.out')\" -eq 1 ] && grep -q Shift_L '$E2E_TMP/tastra3.out'"
check "and the settings saved" test -s "$APP_DIR/settings.ini"
e2e_finish
