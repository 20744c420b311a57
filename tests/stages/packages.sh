# Extra packages the test stages need; sourced by ./test, each stage appends its own.
# shellcheck disable=SC2034
# Fuzzing: clang with its libFuzzer and sanitizer runtimes.
packages+=(clang libclang-rt-14-dev)
# Packaging: dpkg-shlibdeps for the .deb's dependencies, the .desktop checker, the man
# reader, Debian's package checker.
packages+=(dpkg-dev desktop-file-utils man-db lintian)
# Windows: the mingw-w64 cross compilers and 64-bit Wine to run what they build; wixl and
# msibuild for the installer package; Python for the icon and the resource check.
packages+=(mingw-w64 wine wine64 fonts-wine msitools wixl python3)
# The X11 tests: wmctrl turns the window manager's show-desktop mode on and off; xfwm4 (with
# its settings daemon on a private session bus) is the second window manager; xcompmgr is a
# compositing manager; xrandr changes the screen's size; setxkbmap switches the keyboard layout.
packages+=(wmctrl xfwm4 xfconf dbus-daemon xcompmgr x11-xserver-utils x11-xkb-utils)
# Wayland: a headless sway, foot terminals to type into, grim for its screenshots, jq for its
# window tree; phoc, which runs in a window of sway and passes on every key event.
packages+=(sway foot grim jq phoc)
# The desktop portal's keys: sd-bus to build them; python3-dbus and python3-gi for the fake
# portal and the test's hands; headless GNOME (mutter with XWayland and its portal, the
# accessibility bus the dialog is found through) and KDE (KWin and its portal, and the
# fake-input protocol the test clicks through); gnome-shell for the session's layouts, which
# plain mutter ignores.
packages+=(libsystemd-dev python3-dbus python3-gi gir1.2-atspi-2.0 at-spi2-core dbus-x11
  mutter xwayland xdg-desktop-portal xdg-desktop-portal-gnome kwin-wayland
  xdg-desktop-portal-kde qtwayland5 wayland-utils plasma-wayland-protocols gnome-shell)
# The KDE test: dbus-monitor watches the portal's sessions, ss counts the program's
# connections to the compositor.
packages+=(dbus-bin iproute2)
# Key clicks: the sound server's client headers to build them (the library is loaded at the
# first click); PipeWire and its PulseAudio server for the X11 test to ask for a stream.
packages+=(libpulse-dev pipewire pipewire-pulse pipewire-bin)
