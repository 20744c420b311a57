#!/usr/bin/env bash
# The Win32 backend's own tests (tests/backends/win32) under Wine on a virtual display.
# Usage: wine_backend.sh BUILD_DIR (the mingw-w64 cross build)
. "$(dirname "$0")/wine_target/session.bash"
need_programs "${1:-}" tests_win32.exe tastra3.exe tastra.exe wine_target.exe

session_start "$1"
cp "$1/tests_win32.exe" "$session_dir/app/"
cd "$session_dir/app"
# The tests check the DPI the session runs at.
TASTRA_WINE_DPI=$WINE_DPI timeout 120 "$WINE" tests_win32.exe --gtest_brief=1 || fail "tests_win32.exe"
