#!/usr/bin/env bash
# The Windows Installer package under Wine: an older version installed with STARTUP=1 and then
# replaced in place by this one, which puts the programs under Program Files, both in the
# Start menu and, remembering STARTUP, tastra in the Startup folder; the installed tastra3
# types into a Win32 application and keeps its settings in %APPDATA%; the uninstall takes
# away all it put there and leaves the settings; installed without STARTUP, it leaves the
# Startup folder alone. A rebuilt package of the same version replaces the installed one; a
# copy started with nothing to write to says "already running" in a message box; a program
# uninstalled while it runs saves into %APPDATA%, never into Program Files.
# Usage: wine_installer.sh BUILD_DIR (the mingw-w64 cross build, with wixl installed)
. "$(dirname "$0")/wine_target/session.bash"
need_programs "${1:-}" tastra3.exe tastra.exe wine_target.exe windows/tastra.wxs
build=$1
src=$(cd "$(dirname "$0")/../.." && pwd)
msi=$(find "$build/packages" -maxdepth 1 -name 'tastra-*-windows-x86_64.msi' 2>/dev/null | head -n1)
[ -n "$msi" ] || fail "no .msi in $build/packages (wixl from msitools makes it)"
version=$(basename "$msi" | sed -E 's/^tastra-(.*)-windows-x86_64\.msi$/\1/')
command -v wixl >/dev/null || fail "wixl is missing (tests/stages/packages.sh lists msitools)"

session_start "$build"
drive=$WINEPREFIX/drive_c
install_dir=$drive/Program\ Files/Tastra
# Windows puts a per-machine package's shortcuts in the menu of all users; Wine, for a user
# it does not take for an administrator, in that user's.
menus=("$drive/ProgramData/Microsoft/Windows/Start Menu/Programs")
win_path() { printf 'Z:%s' "${1//\//\\}"; }

msiexec() {  # arguments...
  timeout 120 "$WINE" msiexec "$@" >>"$session_dir/msiexec.log" 2>&1 ||
    fail "msiexec $* failed: $(tail -n 5 "$session_dir/msiexec.log")"
}

# The products Windows lists as installed under the name Tastra: "version" lines.
installed_versions() {
  "$WINE" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null |
    tr -d '\r' | awk '/^HKEY/ { name = ""; ver = "" }
      /DisplayName/ { name = $NF } /DisplayVersion/ { ver = $NF }
      name == "Tastra" && ver != "" { print ver; name = "" }'
}

# What the prefix holds, less what Wine changes by itself in C:\windows, but with what the
# cache of installed packages holds.
snapshot() (
  cd "$drive" || exit
  {
    find . -path ./windows -prune -o -print
    [ ! -d windows/Installer ] || find ./windows/Installer -mindepth 1
  } | LC_ALL=C sort
)
before=$(snapshot)

# package VERSION OUT: another package from the same description, finished as the build's.
package() {
  (cd "$build/windows" && wixl -a x64 -D Version="$1" -o "$2" tastra.wxs &&
    sh "$src/data/windows/finish_msi.sh" "$(command -v msibuild)" "$2" "$1") \
    >"$session_dir/wixl.log" 2>&1 || fail "wixl: $(tail -n 3 "$session_dir/wixl.log")"
}
# An older version.
old=$session_dir/tastra-0.9.0.msi
package 0.9.0 "$old"
msiexec /i "$(win_path "$old")" /qn STARTUP=1
assert_eq "installed after the older package" "0.9.0" "$(installed_versions)"
[ -f "$install_dir/bin/tastra3.exe" ] || fail "the older package put no tastra3.exe"

msiexec /i "$(win_path "$msi")" /qn
assert_eq "installed after the upgrade" "$version" "$(installed_versions)"
for file in bin/tastra3.exe bin/tastra.exe share/tastra3/installed share/tastra/installed; do
  [ -f "$install_dir/$file" ] || fail "no $file under Program Files\\Tastra"
done
cmp "$build/windows/msi/tastra3.exe" "$install_dir/bin/tastra3.exe" ||
  fail "Program Files\\Tastra\\bin\\tastra3.exe is not this build's"
assert_eq "the files under Program Files\\Tastra" \
  "$(printf '%s\n' ./COPYRIGHT.txt ./README.txt ./bin ./bin/tastra.exe ./bin/tastra3.exe ./share \
    ./share/tastra ./share/tastra/installed ./share/tastra3 ./share/tastra3/installed)" \
  "$(cd "$install_dir" && find . -mindepth 1 | LC_ALL=C sort)"
menus+=("$(find "$drive/users" -maxdepth 7 -type d -path '*/AppData/Roaming/*/Start Menu/Programs' | head -n1)")
menu=""
for dir in "${menus[@]}"; do [ -d "$dir/Tastra" ] && menu=$dir; done
[ -n "$menu" ] || fail "no Tastra folder in the Start menu"
for link in "Tastra/Tastra.lnk" "Tastra/Tastra with touch zones.lnk" "StartUp/Tastra.lnk"; do
  [ -f "$menu/$link" ] || fail "no shortcut $link in the Start menu"
done
grep -aq 'tastra3\.exe' "$menu/Tastra/Tastra with touch zones.lnk" ||
  fail "the Start menu's tastra3 shortcut does not point at tastra3.exe"
grep -aq 'tastra\.exe' "$menu/StartUp/Tastra.lnk" ||
  fail "the Startup shortcut does not point at tastra.exe"
echo "ok: the programs, the markers and the shortcuts are installed"
# What Programs and Features shows beside the name: the folder, and the readme as its links.
arp=$("$WINE" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null |
  tr -d '\r' | awk '/^HKEY/ { key = $0 } /DisplayName/ && $NF == "Tastra" { found = key }
    { lines[key] = lines[key] "\n" $0 } END { print lines[found] }')
for value in 'InstallLocation .*C:\\Program Files\\Tastra\\$' \
  'HelpLink .*C:\\Program Files\\Tastra\\README.txt$' \
  'URLInfoAbout .*C:\\Program Files\\Tastra\\README.txt$'; do
  grep -qE "^ *$value" <<<"$arp" || fail "Programs and Features lacks ${value%% *}: $arp"
done
echo "ok: Programs and Features names the folder and the readme"

# A package rebuilt at the same version (another product code) replaces the installed one.
same=$session_dir/tastra-$version-rebuilt.msi
package "$version" "$same"
msiexec /i "$(win_path "$same")" /qn
assert_eq "installed after a rebuild of the same version" "$version" "$(installed_versions)"
[ -f "$menu/StartUp/Tastra.lnk" ] || fail "the rebuild lost the Startup shortcut"
msiexec /i "$(win_path "$msi")" /qn
assert_eq "installed after this build again" "$version" "$(installed_versions)"
echo "ok: a rebuild of the same version replaces the installed package"

# The installed tastra3, started from its folder: it types, and saves for the user alone.
start_target
(cd "$install_dir/bin" && exec "$WINE" tastra3.exe >"$session_dir/installed.out" 2>&1) &
program_pid=$!
wait_for "the number strip" 30 window_id Tastra
tap Tastra 1 "${STRIP_MIN_COLLAPSED[@]}"
wait_for "the Key Pad" 10 window_id "Key Pad"
tap "Key Pad" 1 960 0 780 795  # Q
wait_chars 1
assert_eq "typed by the installed tastra3" "q" "$(typed_text)"
# Another copy with nowhere to write, as Explorer starts it: its words in a message box.
(cd "$install_dir/bin" && timeout 30 "$WINE" start /wait tastra3.exe >/dev/null 2>&1) &
second=$!
wait_for "the message box of the second copy" 20 window_id tastra3
read -r bx by < <(window_origin tastra3)
bw=$(xwininfo -id "$(window_id tastra3)" | awk '/Width:/ {print $2}')
bh=$(xwininfo -id "$(window_id tastra3)" | awk '/Height:/ {print $2}')
xdotool mousemove $((bx + bw / 2)) $((by + bh - 22)) click 1
wait "$second" || fail "the second copy did not end after its message box"
window_id Tastra >/dev/null || fail "the running strip went away"
echo "ok: a second copy started without a console says so in a message box"
assert_eq "--version written to a file" "tastra3 $version" \
  "$(cd "$install_dir/bin" && timeout 20 "$WINE" tastra3.exe --version 2>&1 | tr -d '\r')"
tap Tastra 1 "${STRIP_EXIT[@]}"
wait_program_exit
appdata=$(find "$drive/users" -maxdepth 3 -type d -path '*/AppData/Roaming' | head -n1)
[ -n "$appdata" ] || fail "no AppData\\Roaming in the prefix"
[ -f "$appdata/tastra3/settings.ini" ] || fail "no settings.ini in %APPDATA%\\tastra3"
[ ! -e "$install_dir/bin/settings.ini" ] || fail "the installed copy wrote settings.ini beside itself"
echo "ok: the installed tastra3 saved into %APPDATA%\\tastra3"
settings=$(cat "$appdata/tastra3/settings.ini")

msiexec /x "$(win_path "$msi")" /qn
assert_eq "installed after the uninstall" "" "$(installed_versions)"
for hive in HKLM HKCU; do
  if "$WINE" reg query "$hive\\Software\\Tastra" >"$session_dir/left.reg" 2>&1; then
    fail "$hive\Software\Tastra is still there: $(tr -d '\r' <"$session_dir/left.reg")"
  fi
done
[ ! -e "$install_dir" ] || fail "Program Files\\Tastra is still there: $(cd "$install_dir" && find .)"
for dir in "${menus[@]}"; do
  [ ! -e "$dir/Tastra" ] || fail "the Start menu folder is still there"
  [ ! -e "$dir/StartUp/Tastra.lnk" ] || fail "the Startup shortcut is still there"
done
assert_eq "the user's settings after the uninstall" "$settings" \
  "$(cat "$appdata/tastra3/settings.ini" 2>/dev/null)"
# Nothing else the install made is left: only the settings are new.
assert_eq "what the uninstall left in the prefix" "" \
  "$(comm -13 <(printf '%s\n' "$before") <(snapshot) | grep -v '/AppData/Roaming/tastra3' || true)"
echo "ok: the uninstall left only the user's settings"

msiexec /i "$(win_path "$msi")" /qn
[ -f "$menu/Tastra/Tastra.lnk" ] || fail "installed again, no Start menu shortcut"
[ ! -e "$menu/StartUp/Tastra.lnk" ] || fail "installed without STARTUP=1, still a Startup shortcut"
msiexec /x "$(win_path "$msi")" /qn
[ ! -e "$install_dir" ] || fail "Program Files\\Tastra is still there after the second uninstall"
echo "ok: without STARTUP=1, no Startup shortcut"

# Uninstalled while it runs: where the files in use stay behind, the program still saves
# into %APPDATA% when it ends, never into Program Files.
msiexec /i "$(win_path "$msi")" /qn
rm -f "$appdata/tastra3/settings.ini"
(cd "$install_dir/bin" && exec "$WINE" tastra3.exe >"$session_dir/uninstalled.out" 2>&1) &
program_pid=$!
wait_for "the number strip" 30 window_id Tastra
msiexec /x "$(win_path "$msi")" /qn
assert_eq "installed after the uninstall while it ran" "" "$(installed_versions)"
if window_id Tastra >/dev/null; then
  tap Tastra 1 "${STRIP_MIN_COLLAPSED[@]}"
  wait_for "the Key Pad" 10 window_id "Key Pad"
  tap Tastra 1 "${STRIP_EXIT[@]}"
  wait_program_exit
fi
echo "left after the uninstall while it ran: $(cd "$install_dir" 2>/dev/null && find . | tr '\n' ' ')"
[ -f "$appdata/tastra3/settings.ini" ] || fail "no settings.ini in %APPDATA%\\tastra3"
[ ! -e "$install_dir/bin/settings.ini" ] ||
  fail "uninstalled while it ran, the program wrote settings.ini into Program Files"
echo "ok: uninstalled while it ran, the program saved into %APPDATA%"
