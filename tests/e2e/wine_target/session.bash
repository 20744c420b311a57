# shellcheck shell=bash
# A Wine session of the tests' own: Xvfb without a window manager, a private WINEPREFIX in
# a temporary folder, the target application, and helpers to click a pad's keys at the
# places the layout tables give them. Sourced by tests/e2e/wine_*.sh.
set -euo pipefail
# shellcheck source=scripts/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../../scripts/lib.sh"

# The DPI the session's Windows runs at (Wine's LogPixels, and Xvfb's): 96, or 144 where
# TASTRA_WINE_DPI says so. The screen grows with it, so that its size in twips stays.
readonly WINE_DPI=${TASTRA_WINE_DPI:-96}
case $WINE_DPI in 96 | 144) ;; *) echo "FAIL: TASTRA_WINE_DPI is 96 or 144" >&2; exit 1 ;; esac
readonly TWIPS_PER_PIXEL=$((1440 / WINE_DPI))
readonly FRAME_TWIPS=45       # client area inside a pad's outer corner
readonly CAPTION_TWIPS=315
readonly SCREEN_W=$((1024 * WINE_DPI / 96)) SCREEN_H=$((768 * WINE_DPI / 96))
# A panel along the top of the screen, in pixels (a script sets it before session_start):
# Wine takes the work area from the root's _NET_WORKAREA, as a window manager would set it.
PANEL_TOP=${PANEL_TOP:-0}
# A second monitor, WxH pixels, where a script sets it before session_start: Xvfb's Xinerama
# gives Wine two heads, both at the screen's origin (Xvfb places no screen elsewhere), and
# RandR is left out, for Wine asks it first and it sees one output.
SECOND_SCREEN=${SECOND_SCREEN:-}

# Skipped (CTest takes exit 77) only where this machine cannot run the test: no Wine, no
# Xvfb. A program the build should have made and did not is a failure.
skip() {
  echo "SKIP: $*"
  exit 77
}

fail() {
  echo "FAIL: $*" >&2
  [ -n "${session_dir:-}" ] && [ -f "$session_dir/target.log" ] &&
    sed 's/^/  target.log: /' "$session_dir/target.log" >&2
  exit 1
}

WINE=$(command -v wine64 || true)
[ -n "$WINE" ] || WINE=/usr/lib/wine/wine64

# need_programs BUILD_DIR FILE...: the build's files first, then the session's tools.
need_programs() {
  local build=$1 file tool
  shift
  [ -n "$build" ] || fail "no build directory given"
  for file in "$@"; do
    [ -f "$build/$file" ] || fail "$file was not built (no $build/$file)"
  done
  [ -x "$WINE" ] || skip "no 64-bit Wine"
  for tool in Xvfb xdotool xwininfo xprop xdpyinfo wineserver; do
    command -v "$tool" >/dev/null || skip "$tool missing"
  done
}

session_dir=""
xvfb_pid=""

session_end() {
  if [ -n "$session_dir" ]; then
    # This prefix's server and every process of it, nothing else.
    WINEPREFIX="$session_dir/prefix" timeout 20 wineserver -k 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    [ -n "${KEEP_WINE_SESSION:-}" ] || rm -rf "$session_dir"
  fi
}

# Starts Xvfb and a fresh prefix; the programs are copied into $session_dir/app, where
# each writes its settings.ini.
session_start() {  # build dir
  local build=$1
  session_dir=$(mktemp -d "${TMPDIR:-/tmp}/tastra-wine.XXXXXX")
  trap session_end EXIT
  mkdir -p "$session_dir/app"
  cp "$build"/tastra3.exe "$build"/tastra.exe "$build"/wine_target.exe "$session_dir/app/"

  local servers=() second=()
  [ -z "$SECOND_SCREEN" ] || second=(+xinerama -extension RANDR -screen 1 "${SECOND_SCREEN}x24")
  start_xvfb "$session_dir" servers "${SCREEN_W}x${SCREEN_H}x24" -dpi "$WINE_DPI" "${second[@]}" || {
    xvfb_pid=${servers[0]:-}
    fail "$LIB_ERROR"
  }
  xvfb_pid=${servers[0]}
  [ "$PANEL_TOP" -eq 0 ] || xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA \
    "0, $PANEL_TOP, $SCREEN_W, $((SCREEN_H - PANEL_TOP))" || fail "could not set the work area"

  export WINEPREFIX="$session_dir/prefix" WINEARCH=win64 WINEDEBUG=-all
  # No menu entries on the host for the shortcuts an installer makes.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  timeout 120 "$WINE" wineboot -i >"$session_dir/wineboot.log" 2>&1 || fail "wineboot failed"
  # NOTE: with no window manager to answer, Wine leaves a window it lets the manager handle
  # (any with a caption bar) mapped after SW_HIDE; unmanaged, it maps and unmaps as asked.
  "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
    >>"$session_dir/wineboot.log" 2>&1 || fail "could not set the prefix's X11 driver"
  if [ "$WINE_DPI" != 96 ]; then
    "$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$WINE_DPI" /f \
      >>"$session_dir/wineboot.log" 2>&1 || fail "could not set the prefix's DPI"
    # Read when a process starts: the prefix's own start again, at the new DPI.
    timeout 20 wineserver -k 2>/dev/null || true
    timeout 20 wineserver -w 2>/dev/null || true
  fi
}

wait_for() {  # what, seconds, command...
  local what=$1
  shift
  _lib_wait_for "$@" || fail "timed out waiting for $what"
}

start_target() {  # [fullscreen]
  (cd "$session_dir/app" && exec "$WINE" wine_target.exe ../target.log "$@" >../target.out 2>&1) &
  target_pid=$!
  wait_for "the target window" 30 grep -qx R "$session_dir/target.log"
}

start_program() {  # exe
  (cd "$session_dir/app" && exec "$WINE" "$1" >"../$1.out" 2>&1) &
  program_pid=$!
  wait_for "the number strip" 30 window_id Tastra
}

window_id() {  # title: the mapped X window of that title
  local id
  id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)
  [ -n "$id" ] && echo "$id"
}

# The outer corner of a pad: Wine draws the frame itself when no window manager runs, so
# the X window is the whole window.
window_origin() {  # title -> "x y"
  local id
  id=$(window_id "$1") || fail "no window \"$1\""
  xwininfo -id "$id" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
                            END {print x, y}'
}

# A tap on the centre of a control given in twips, as Left Top Width Height of the client area.
tap() {  # title framed(1|0) left top width height
  local title=$1 framed=$2 left=$3 top=$4 width=$5 height=$6 ox oy
  read -r ox oy < <(window_origin "$title")
  local fx=0 fy=0
  if [ "$framed" = 1 ]; then
    fx=$FRAME_TWIPS
    fy=$CAPTION_TWIPS
  fi
  local x=$((ox + (fx + left + width / 2) / TWIPS_PER_PIXEL))
  local y=$((oy + (fy + top + height / 2) / TWIPS_PER_PIXEL))
  xdotool mousemove "$x" "$y"
  sleep 0.2
  xdotool click 1
  # Beyond the double-click time: the next tap on the same touch label is no double tap.
  sleep 0.7
}

# The pointer to the centre of a control, dx pixels right of it, and no click.
rest_on() {  # title framed(1|0) left top width height dx
  local ox oy fx=0 fy=0
  read -r ox oy < <(window_origin "$1")
  if [ "$2" = 1 ]; then
    fx=$FRAME_TWIPS
    fy=$CAPTION_TWIPS
  fi
  xdotool mousemove $((ox + (fx + $3 + $5 / 2) / TWIPS_PER_PIXEL + $7)) \
    $((oy + (fy + $4 + $6 / 2) / TWIPS_PER_PIXEL))
}

# Clicks at one place of the strip, 2 pixels right and 20 down into its client area: L with
# the left button, R with the right.
switch_presses() {  # L|R...
  local ox oy i
  read -r ox oy < <(window_origin Tastra)
  xdotool mousemove $((ox + FRAME_TWIPS / TWIPS_PER_PIXEL + 2)) \
    $((oy + CAPTION_TWIPS / TWIPS_PER_PIXEL + 20))
  for ((i = 0; i < ${#1}; i++)); do
    xdotool click "$([ "${1:i:1}" = R ] && echo 3 || echo 1)"
    sleep 0.05
  done
}

# Drags a pad by its caption bar.
drag_caption() {  # title dx dy
  local ox oy x y i
  read -r ox oy < <(window_origin "$1")
  x=$((ox + 60))
  y=$((oy + 8))
  xdotool mousemove "$x" "$y"
  sleep 0.2
  xdotool mousedown 1
  for i in 1 2 3 4 5; do
    xdotool mousemove $((x + $2 * i / 5)) $((y + $3 * i / 5))
    sleep 0.1
  done
  xdotool mouseup 1
  sleep 0.5
}

# The ghost button: the program's one window without a title. Prints "x y width height".
ghost_geometry() {  # exe
  xwininfo -root -tree | awk -v exe="(\"$1\"" '
    index($0, "(has no name): " exe) { split($(NF - 1), a, /[x+]/); print a[3], a[4], a[1], a[2] }' |
    tail -n1
}

ghost_id() {  # exe
  local x y w h
  read -r x y w h < <(ghost_geometry "$1")
  xwininfo -root -tree | awk -v g="${w}x${h}+${x}+${y}" -v exe="(\"$1\"" '
    index($0, "(has no name): " exe) && index($0, g) { print $1 }' | tail -n1
}

# The close box at the right end of the caption bar, as Wine draws it.
click_close_box() {  # title
  local id ox oy width
  id=$(window_id "$1") || fail "no window \"$1\""
  read -r ox oy < <(window_origin "$1")
  width=$(xwininfo -id "$id" | awk '/ Width:/ {print $2}')
  xdotool mousemove $((ox + width - 10)) $((oy + 10))
  sleep 0.2
  xdotool click 1
  sleep 0.7
}

assert_hidden() {  # title
  if window_id "$1" >/dev/null; then fail "\"$1\" is still shown"; fi
  echo "ok: \"$1\" hidden"
}

ghost_shown() {  # exe
  local id
  id=$(ghost_id "$1")
  [ -n "$id" ] && xwininfo -id "$id" | grep -q 'Map State: IsViewable'
}

# The lines of the target's log of one kind: "C" characters, "K" key presses.
target_lines() {  # kind
  grep "^$1 " "$session_dir/target.log" || true
}

# The count is read again at each try, not once when called.
wait_chars() {  # count
  wait_for "$1 characters in the target" 10 \
    sh -c "[ \"\$(grep -c '^C ' '$session_dir/target.log')\" -ge $1 ]"
}

typed_text() {  # the characters the target received, as text
  local cp out=""
  while read -r _ cp _; do
    out+=$(printf "\\U$(printf %08x "$cp")")
  done < <(target_lines C)
  printf '%s' "$out"
}

assert_eq() {  # what expected actual
  [ "$2" = "$3" ] || fail "$1: expected '$2', got '$3'"
  echo "ok: $1 = '$3'"
}

assert_target_kept_foreground() {
  if grep -q '^A 0' "$session_dir/target.log"; then fail "the target lost the activation"; fi
  if grep -Eq '^[CK] [0-9]+ 0$' "$session_dir/target.log"; then
    fail "a key reached the target while it was not the foreground window"
  fi
  echo "ok: the target stayed in the foreground"
}

# Twips to pixels as the runtime converts them: to the nearest, halves to even (at 144 dpi a
# pad's edge may fall on half a pixel).
readonly AWK_PX='function px(t,  a, r) {
  t /= p; a = t < 0 ? -t : t; r = int(a + 0.5)
  if (r - a == 0.5 && r % 2 == 1) r--
  return t < 0 ? -r : r
}'

# Where the load steps put a pad, from Left and Top in twips (arithmetic allowed), rounded
# to pixels as the runtime rounds them.
assert_origin() {  # title left_twips top_twips
  local ox oy expected
  read -r ox oy < <(window_origin "$1")
  expected=$(awk -v p=$TWIPS_PER_PIXEL "$AWK_PX BEGIN { print px($2), px($3) }")
  assert_eq "$1 origin" "$expected" "$ox $oy"
}

# Wine hands a layered window's alpha to X as _NET_WM_WINDOW_OPACITY, alpha × 0x01010101.
assert_opacity() {  # title (or an X window id) alpha [what]
  local id value
  case $1 in
    0x*) id=$1 ;;
    *) id=$(window_id "$1") || fail "no window \"$1\"" ;;
  esac
  value=$(xprop -id "$id" _NET_WM_WINDOW_OPACITY | awk -F' = ' '{print $2}')
  assert_eq "${3:-$1} opacity" $(($2 * 16843009)) "$value"
}

# The outer size of a pad in pixels, from its size in twips.
assert_size() {  # title width_twips height_twips
  local id
  id=$(window_id "$1") || fail "no window \"$1\""
  assert_eq "$1 size at $WINE_DPI dpi" \
    "$(awk -v p=$TWIPS_PER_PIXEL -v w="$2" -v h="$3" "$AWK_PX BEGIN { print px(w), px(h) }")" \
    "$(xwininfo -id "$id" | awk '/ Width:/ {w=$2} / Height:/ {h=$2} END {print w, h}')"
}

# A second copy of the program ends at once and leaves the running one alone.
assert_second_instance_ends() {  # exe
  (cd "$session_dir/app" && timeout 20 "$WINE" "$1" >"../$1.second.out" 2>&1) ||
    fail "the second $1 did not end by itself"
  window_id Tastra >/dev/null || fail "the running strip went away"
  [ ! -e "$session_dir/app/settings.ini" ] || fail "the second $1 wrote settings.ini"
  echo "ok: a second $1 ended at once"
}

wait_program_exit() {
  local deadline=$((SECONDS + 20))
  while kill -0 "$program_pid" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || fail "the program did not end after Exit"
    sleep 0.1
  done
}

# The settings file a run that changed nothing writes, byte for byte.
assert_default_settings() {
  local expected="$session_dir/expected.ini"
  printf '\r\nkeybgdcolor=0\r\nkeyfgdcolor=16777215\r\nkeyfgdpressedcolor=255\r\nnormaltrans=100\r\nghosttrans=30\r\nautotrans=1\r\nsymmode=False\r\nautohidetime=5\r\nautohidemode=0\r\nkeypadrownum=4\r\nkeypadcolnum=2\r\n\r\n' \
    >"$expected"
  [ -f "$session_dir/app/settings.ini" ] || fail "no settings.ini next to the program"
  cmp "$expected" "$session_dir/app/settings.ini" ||
    fail "settings.ini differs: $(od -c "$session_dir/app/settings.ini" | head -n 20)"
  echo "ok: settings.ini byte for byte, CR LF"
}

# The number strip's controls (client twips: Left Top Width Height).
readonly STRIP_MIN_COLLAPSED=(0 0 375 307)  # "Min" is halved while collapsed
readonly STRIP_EXIT=(360 0 375 310)
readonly STRIP_SYM=(360 310 375 310)
readonly STRIP_WIDTH=$((16 * 615 + 2 * 375))
strip_key() { echo $((720 + 615 * ($1 - 1))) 0 615 615; }
readonly SYMPAD_HOME=(2880 0 495 615)

# Typing with no click on a key, into a target of its own: "dwell" with the pointer resting on
# "Min" and on each letter (a letter again a few pixels off the key's middle), with key clicks
# (Wine has no sound device here: PlaySound has nowhere to play), then "hi" with two
# switches. KEY_D, KEY_W, KEY_E, KEY_L, and the switches for "Min", h and i (SCAN_MIN,
# SCAN_HI) are the Key Pad's.
hands_free_scenario() {  # exe
  local exe=$1 c n=0 prev="" dx=0 rect
  kill "$target_pid" 2>/dev/null || true
  start_target
  printf 'autohidetime=-1\r\ndwelltime=300\r\nclicksound=True\r\n' >"$session_dir/app/settings.ini"
  start_program "$exe"
  rest_on Tastra 1 "${STRIP_MIN_COLLAPSED[@]}" 0
  wait_for "the Key Pad shown by dwell" 10 window_id "Key Pad"
  for c in D W E L L; do
    [ "$c" = "$prev" ] && dx=$((8 - dx))
    rect="KEY_$c[@]"
    rest_on "Key Pad" 1 "${!rect}" "$dx"
    n=$((n + 1))
    wait_chars "$n"
    prev=$c
  done
  assert_eq "typed by dwell" dwell "$(typed_text)"
  tap Tastra 1 "${STRIP_EXIT[@]}"
  wait_program_exit

  kill "$target_pid" 2>/dev/null || true
  start_target
  printf 'autohidetime=-1\r\nscanmode=2\r\n' >"$session_dir/app/settings.ini"
  start_program "$exe"
  switch_presses "$SCAN_MIN"
  wait_for "the Key Pad shown by scanning" 10 window_id "Key Pad"
  switch_presses "$SCAN_HI"
  wait_chars 2
  assert_eq "typed by two switches" hi "$(typed_text)"
  assert_target_kept_foreground
  kill "$program_pid" 2>/dev/null || true
}

# The scenario both programs pass; the Key Pad's rectangles differ between them.
#   keypad_width keypad_height: the Key Pad's designed outer size
#   keypad_shift: how far left of the centre its load puts it
#   KEY_Q KEY_SHIFT KEY_A KEY_GH: arrays of the Key Pad's keys
run_scenario() {  # exe keypad_width keypad_height keypad_shift (outer twips)
  local exe=$1 work_w=$((SCREEN_W * TWIPS_PER_PIXEL)) work_h=$((SCREEN_H * TWIPS_PER_PIXEL))
  start_target
  start_program "$exe"
  # Centred on the top edge, pushed 50 left and its caption bar above the work area.
  assert_origin Tastra "($SCREEN_W * $TWIPS_PER_PIXEL - $STRIP_WIDTH - 615) / 2 - 50" \
    "$PANEL_TOP * $TWIPS_PER_PIXEL - 300"

  tap Tastra 1 "${STRIP_MIN_COLLAPSED[@]}"
  wait_for "the Key Pad" 10 window_id "Key Pad"
  # Centred on the bottom edge, pushed left a little; its lower edge on the work area's, whatever
  # panel lies along the top.
  assert_origin "Key Pad" "($work_w - $2) / 2 - $4" "$work_h - $3"
  assert_size "Key Pad" "$2" "$3"
  assert_opacity "Key Pad" 100
  assert_opacity Tastra 100

  tap "Key Pad" 1 "${KEY_Q[@]}"
  wait_chars 1
  tap "Key Pad" 1 "${KEY_SHIFT[@]}"
  tap "Key Pad" 1 "${KEY_A[@]}"
  wait_chars 2
  # Through the key-sequence sender: "=" as it is on the layout, "*" with Shift.
  tap Tastra 1 $(strip_key 13)
  tap Tastra 1 $(strip_key 15)
  wait_chars 4
  assert_eq "typed text" "qA=*" "$(typed_text)"

  # Moved by its caption bar, the Key Pad keeps the focus where it was, and the runtime learns
  # where it went: ghost mode puts the ghost button over the moved "Gh" key.
  local kx ky gx gy gw gh ghost
  read -r kx ky < <(window_origin "Key Pad")
  drag_caption "Key Pad" -50 -100
  assert_eq "Key Pad moved by its caption" "$((kx - 50)) $((ky - 100))" "$(window_origin "Key Pad")"
  tap "Key Pad" 1 "${KEY_GH[@]}"
  assert_opacity "Key Pad" 30
  assert_opacity Tastra 30
  read -r gx gy gw gh < <(ghost_geometry "$exe")
  assert_eq "ghost button over the moved Gh key" \
    "$(awk -v p=$TWIPS_PER_PIXEL -v kx=$((kx - 50)) -v ky=$((ky - 100)) -v l="${KEY_GH[0]}" \
       -v t="${KEY_GH[1]}" -v w="${KEY_GH[2]}" -v h="${KEY_GH[3]}" 'function px(v) { return int(v / p + 0.5) }
       BEGIN { print px(kx * p + l + 40), px(ky * p + t + 300), px(w), px(h) }')" "$gx $gy $gw $gh"
  ghost=$(ghost_id "$exe")
  assert_opacity "$ghost" 100 "ghost button"
  xdotool mousemove $((gx + gw / 2)) $((gy + gh / 2))
  sleep 0.2
  xdotool click 1
  sleep 0.7
  assert_opacity "Key Pad" 100
  assert_opacity "$ghost" 1 "ghost button"

  # The close box unloads the Key Pad and the ghost button; the next tick makes the Key Pad
  # again, hidden, and "Min" twice shows it, typing, where its load puts it.
  click_close_box "Key Pad"
  assert_hidden "Key Pad"
  if ghost_shown "$exe"; then fail "the ghost button outlived the Key Pad"; fi
  tap Tastra 1 0 0 375 615  # "Min", full height while expanded
  tap Tastra 1 "${STRIP_MIN_COLLAPSED[@]}"
  wait_for "the Key Pad made again" 10 window_id "Key Pad"
  assert_origin "Key Pad" "($work_w - $2) / 2 - $4" "$work_h - $3"
  tap "Key Pad" 1 "${KEY_Q[@]}"
  wait_chars 5
  assert_eq "typed text" "qA=*q" "$(typed_text)"

  # A named key of the key-sequence sender, from the Symbol Pad; then back to the Key Pad.
  tap Tastra 1 "${STRIP_SYM[@]}"
  wait_for "the Symbol Pad" 10 window_id "Symbol Pad"
  assert_hidden "Key Pad"
  tap "Symbol Pad" 1 "${SYMPAD_HOME[@]}"
  wait_for "Home in the target" 10 grep -q '^K 36 ' "$session_dir/target.log"
  echo "ok: {Home} arrived as the Home key"
  tap Tastra 1 "${STRIP_SYM[@]}"
  wait_for "the Key Pad again" 10 window_id "Key Pad"
  assert_hidden "Symbol Pad"

  assert_second_instance_ends "$exe"
  tap Tastra 1 "${STRIP_EXIT[@]}"
  wait_program_exit
  assert_default_settings
  assert_target_kept_foreground

  # The end of the session is a shutdown too: the settings are written before Windows
  # may end the process.
  rm "$session_dir/app/settings.ini"
  start_program "$exe"
  timeout 30 "$WINE" wineboot -e >>"$session_dir/wineboot.log" 2>&1 || fail "wineboot -e failed"
  wait_program_exit
  assert_default_settings
}
