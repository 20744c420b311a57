#!/usr/bin/env bash
# tastra3.exe under Wine types into a Win32 application through taps on its pads; at 96 dpi
# also above a full-screen application it started over, told by a second start to hide, show
# and end, at scale 0.75, at scale 2 drawn at what fits the screen, and on either of two
# monitors chosen by number or name.
# Usage: wine_tastra3.sh BUILD_DIR (the mingw-w64 cross build)
. "$(dirname "$0")/wine_target/session.bash"
need_programs "${1:-}" tastra3.exe tastra.exe wine_target.exe

# The full Key Pad's keys (client twips: Left Top Width Height).
KEY_Q=(960 0 780 795)
KEY_SHIFT=(0 1680 1335 795)
KEY_A=(840 840 900 795)
KEY_GH=(2640 2520 375 795)  # cmdEx(1)

KEY_D=(2760 840 1020 795)
KEY_W=(1680 0 1020 795)
KEY_E=(2640 0 900 795)
KEY_L=(8400 840 900 795)
# Two switches: "Min", then h (the second row's seventh key) and i (the first row's ninth).
SCAN_MIN=LL
SCAN_HI=RLRRRRRRLLRRRRRRRRL

# At 96 dpi a second monitor, 800 x 600, for monitor=.
[ "$WINE_DPI" != 96 ] || SECOND_SCREEN=800x600
session_start "$1"
run_scenario tastra3.exe $((11550 + 2 * FRAME_TWIPS)) $((3330 + CAPTION_TWIPS + FRAME_TWIPS)) 200
# The pointer reaches the pads the same way at every dpi.
[ "$WINE_DPI" != 96 ] || hands_free_scenario tastra3.exe


# Called up and away by a second start, above a full-screen application, at a scale, on a
# monitor: the same at every DPI, so at 96 alone.
if [ "$WINE_DPI" = 96 ]; then
  # tell COMMAND: a second start with that argument; its exit status to TOLD.
  tell() {
    TOLD=0
    (cd "$session_dir/app" && timeout 20 "$WINE" tastra3.exe "$1" >"../tell.out" 2>&1) || TOLD=$?
  }
  keypad_hidden() { ! window_id "Key Pad" >/dev/null; }

  # The scenarios above may have ended the target and the program, or left them to end.
  kill "$target_pid" "$program_pid" 2>/dev/null || true
  wait "$target_pid" "$program_pid" 2>/dev/null || true
  tell --show
  assert_eq "--show with no copy running: exit status" 1 "$TOLD"
  printf 'symmode=False\r\nautohidetime=-1\r\n' >"$session_dir/app/settings.ini"
  start_target fullscreen
  start_program tastra3.exe
  tap Tastra 1 "${STRIP_MIN_COLLAPSED[@]}"
  wait_for "the Key Pad over the full-screen target" 10 window_id "Key Pad"
  tap "Key Pad" 1 "${KEY_Q[@]}"
  wait_chars 1
  assert_eq "typed into the full-screen target" "q" "$(typed_text)"
  tell --toggle
  assert_eq "--toggle: exit status" 0 "$TOLD"
  wait_for "--toggle to hide the Key Pad" 10 keypad_hidden
  tell --show
  wait_for "--show to show the Key Pad" 10 window_id "Key Pad"
  tell --exit
  assert_eq "--exit: exit status" 0 "$TOLD"
  wait_program_exit
  assert_target_kept_foreground

  # scale=0.75 (20 twips a pixel): the Key Pad's client area three quarters of its
  # 11550 x 3330 twips inside the system's own frame, and its keys type where they are drawn.
  kill "$target_pid" 2>/dev/null || true
  wait "$target_pid" 2>/dev/null || true
  printf 'scale=0.75\r\nsymmode=False\r\nautohidetime=-1\r\n' >"$session_dir/app/settings.ini"
  start_target
  start_program tastra3.exe
  # A tap in the client area, 3 and 21 pixels inside the window's corner at 96 dpi.
  tap_scaled() {  # title left top width height (client twips)
    local ox oy
    read -r ox oy < <(window_origin "$1")
    xdotool mousemove $((ox + 3 + ($2 + $4 / 2) / 20)) $((oy + 21 + ($3 + $5 / 2) / 20))
    sleep 0.2
    xdotool click 1
    sleep 0.7
  }
  tap_scaled Tastra "${STRIP_MIN_COLLAPSED[@]}"
  wait_for "the Key Pad at scale 0.75" 10 window_id "Key Pad"
  # 578 pixels of client area and the system's frame of 3 on either side.
  assert_eq "Key Pad width at scale 0.75" 584 \
    "$(xwininfo -id "$(window_id "Key Pad")" | awk '/ Width:/ {print $2}')"
  tap_scaled "Key Pad" "${KEY_Q[@]}"
  tap_scaled "Key Pad" "${KEY_A[@]}"
  wait_chars 2
  assert_eq "typed at scale 0.75" "qa" "$(typed_text)"

  # scale=2 does not fit 1024 pixels across: the pads are drawn at 1.27, one line says so, and
  # the Key Pad (11550 twips of client area: 978 pixels, and the frame) lies inside the screen.
  kill "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
  printf 'scale=2\r\nsymmode=False\r\nautohidetime=-1\r\n' >"$session_dir/app/settings.ini"
  start_program tastra3.exe
  tell --show
  wait_for "the Key Pad at scale 2" 10 window_id "Key Pad"
  assert_eq "what scale=2 says" \
    'tastra3: scale=2 does not fit the 1024x768 work area; the pads are drawn at 1.27' \
    "$(tr -d '\r' <"$session_dir/tastra3.exe.out")"
  read -r x w < <(xwininfo -id "$(window_id "Key Pad")" |
    awk '/Absolute upper-left X/ {x = $NF} / Width:/ {print x, $2}')
  assert_eq "Key Pad width at scale 2, drawn at 1.27" 984 "$w"
  [ "$x" -ge 0 ] && [ $((x + w)) -le "$SCREEN_W" ] ||
    fail "the Key Pad at scale 2 runs past the screen: at $x, $w wide"
  echo "ok: the Key Pad at scale 2 lies inside the screen: at $x, $w wide"

  # monitor=: the first monitor by its number or its device name, the usual place; the second
  # one's work area, 800 x 600, the same way; one that is not there is one line, and the usual
  # place too.
  for m in 1 '\\.\DISPLAY1' 2 '\\.\DISPLAY2' 5; do
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
    printf 'monitor=%s\r\nsymmode=False\r\nautohidetime=-1\r\n' "$m" >"$session_dir/app/settings.ini"
    start_program tastra3.exe
    case $m in 2 | *2) across=800 ;; *) across=$SCREEN_W ;; esac
    assert_origin Tastra "($across * $TWIPS_PER_PIXEL - $STRIP_WIDTH - 615) / 2 - 50" -300
    if [ "$m" = 2 ]; then
      # The Key Pad on its lower edge: 600 pixels down, not the first monitor's 768.
      tap Tastra 1 "${STRIP_MIN_COLLAPSED[@]}"
      wait_for "the Key Pad on the second monitor" 10 window_id "Key Pad"
      assert_origin "Key Pad" "(800 * $TWIPS_PER_PIXEL - 11640) / 2 - 200" "600 * $TWIPS_PER_PIXEL - 3690"
    fi
    said=$(tr -d '\r' <"$session_dir/tastra3.exe.out")
    if [ "$m" = 5 ]; then
      assert_eq "what monitor=5 says" \
        'tastra3: monitor "5" is not there: the pads go to the usual one until it comes' "$said"
    else
      assert_eq "what monitor=$m says" "" "$said"
    fi
  done
fi

# trayicon=True: the messages the shell sends the icon's window for a click and for a choice
# in its menu.
if [ "$WINE_DPI" = 96 ]; then
  kill "$target_pid" "$program_pid" 2>/dev/null || true
  wait "$target_pid" "$program_pid" 2>/dev/null || true
  printf 'symmode=False\r\nautohidetime=-1\r\ntrayicon=True\r\n' >"$session_dir/app/settings.ini"
  start_target
  start_program tastra3.exe
  tray() {  # message wparam lparam
    (cd "$session_dir/app" && "$WINE" wine_target.exe post tastra3.tray "$@") ||
      fail "no window of the tray icon to post $1 to"
  }
  TRAY=0x8054 LBUTTONUP=0x202 COMMAND=0x111
  tray $TRAY 0 $LBUTTONUP
  wait_for "a click on the tray icon to show the Key Pad" 10 window_id "Key Pad"
  tray $TRAY 0 $LBUTTONUP
  wait_for "a second click to hide it" 10 keypad_hidden
  tray $COMMAND 1 0
  wait_for "\"Show/Hide\" to show it" 10 window_id "Key Pad"
  tray $COMMAND 2 0
  sleep 0.5
  assert_opacity "Key Pad" 30 "Key Pad after \"Ghost mode\""
  tray $COMMAND 4 0
  wait_program_exit
  grep -q "^trayicon=True" "$session_dir/app/settings.ini" || fail "Exit lost trayicon=True"
  echo "ok: the tray icon's click and menu show, hide, ghost and end the keyboard"
  assert_target_kept_foreground
fi

# autoshow=True: the strip follows the focus of the target's edit control and button.
if [ "$WINE_DPI" = 96 ]; then
  kill "$target_pid" 2>/dev/null || true
  wait "$target_pid" 2>/dev/null || true
  printf 'symmode=False\r\nautohidetime=-1\r\nautoshow=True\r\n' >"$session_dir/app/settings.ini"
  start_program tastra3.exe
  start_target
  wait_for "the edit control's focus to show the Key Pad" 10 window_id "Key Pad"
  target_focus() {  # 1 the button, 2 the edit control
    (cd "$session_dir/app" && "$WINE" wine_target.exe post TastraTestTarget $((0x8000 + $1)) 0 0) ||
      fail "no target window to post to"
  }
  target_focus 1
  wait_for "the focus on a button to hide the Key Pad" 10 keypad_hidden
  target_focus 2
  wait_for "the focus back on the edit control to show it" 10 window_id "Key Pad"
  tap "Key Pad" 1 "${KEY_SHIFT[@]}"
  target_focus 1
  sleep 1
  window_id "Key Pad" >/dev/null || fail "the focus left text with Shift latched and the Key Pad went"
  target_focus 2
  tap "Key Pad" 1 "${KEY_Q[@]}"
  wait_chars 1
  assert_eq "typed with the latch kept" "Q" "$(typed_text)"
  echo "ok: autoshow follows the focus and keeps a latch"
  tell --exit
  wait_program_exit
fi
