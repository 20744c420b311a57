#!/usr/bin/env bash
# tastra3.exe under Wine types into a Win32 application through taps on its pads.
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

session_start "$1"
run_scenario tastra3.exe $((11550 + 2 * FRAME_TWIPS)) $((3330 + CAPTION_TWIPS + FRAME_TWIPS)) 200
# The pointer reaches the pads the same way at every dpi.
[ "$WINE_DPI" != 96 ] || hands_free_scenario tastra3.exe
