#!/usr/bin/env bash
# tastra.exe (compact Key Pad) under Wine types into a Win32 application through taps, with a
# 40-pixel panel along the top of the screen.
# Usage: wine_tastra.sh BUILD_DIR (the mingw-w64 cross build)
. "$(dirname "$0")/wine_target/session.bash"
need_programs "${1:-}" tastra.exe tastra3.exe wine_target.exe

# The compact Key Pad's keys (client twips: Left Top Width Height).
KEY_Q=(1080 0 795 795)
KEY_SHIFT=(240 1680 1215 795)
KEY_A=(1200 840 795 795)
KEY_GH=(0 840 255 795)  # cmdEx(1)

PANEL_TOP=40
session_start "$1"
run_scenario tastra.exe $((11295 + 2 * FRAME_TWIPS)) $((3315 + CAPTION_TWIPS + FRAME_TWIPS)) 100
