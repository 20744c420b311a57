#!/usr/bin/env bash
# The Win32 backend's own tests (tests/platform/win32) under Wine on a virtual display.
# Usage: wine_backend.sh BUILD_DIR (the mingw-w64 cross build)
. "$(dirname "$0")/wine_target/session.bash"
[ -f "${1:-}/tests_win32.exe" ] || skip "no tests_win32.exe in '${1:-}'"

session_start "$1"
cp "$1/tests_win32.exe" "$session_dir/app/"
cd "$session_dir/app"
timeout 120 "$WINE" tests_win32.exe --gtest_brief=1 || fail "tests_win32.exe"
