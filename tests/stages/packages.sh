# Extra packages the test stages need; sourced by ./test, each stage appends its own.
# shellcheck disable=SC2034
# Fuzzing: clang with its libFuzzer and sanitizer runtimes.
packages+=(clang libclang-rt-14-dev)
# Packaging: dpkg-shlibdeps for the .deb's dependencies, the .desktop checker, the man reader.
packages+=(dpkg-dev desktop-file-utils man-db)
