# Extra packages the test stages need; sourced by ./test, each stage appends its own.
# shellcheck disable=SC2034
# Fuzzing: clang with its libFuzzer and sanitizer runtimes.
packages+=(clang libclang-rt-14-dev)
# Packaging: dpkg-shlibdeps for the .deb's dependencies, the .desktop checker, the man
# reader, Debian's package checker.
packages+=(dpkg-dev desktop-file-utils man-db lintian)
# Windows: the mingw-w64 cross compilers and 64-bit Wine to run what they build.
packages+=(mingw-w64 wine wine64 fonts-wine)
# The stuck-key test on X: wmctrl asks the window manager to close a window, as its close
# box does (libxi-dev for the XInput2 logger is in the base list).
packages+=(wmctrl)
