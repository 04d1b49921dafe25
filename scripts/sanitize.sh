#!/usr/bin/env bash
# Builds the whole project and its tests with g++ under AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ and runs every test there. Any
# out-of-bounds access, use after free, leak or undefined behaviour (including
# a real-to-integer conversion out of range) stops the test that caused it.
# Usage: scripts/sanitize.sh [ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-asan
# _GLIBCXX_ASSERTIONS checks the indices of std::array and std::vector, which
# AddressSanitizer cannot see inside one object.
flags="-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer -D_GLIBCXX_ASSERTIONS"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"
cmake --build "$build"
# (No strict_string_checks: libxkbcommon, under the windowed programs, strndup()s
# buffers without a terminating zero, which is legal.)
# handle_segv=0: the audit's reading workers are tested with a reader that dies of SIGSEGV on
# purpose, which must end the worker by the signal; a real invalid access is still found by
# the instrumentation, and a wild one still fails its test.
export ASAN_OPTIONS="detect_stack_use_after_return=1:check_initialization_order=1:handle_segv=0"
export LSAN_OPTIONS="suppressions=$PWD/scripts/sanitize-leaks.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Not here: the Python module's tests (Debian's python3 loads the module without the sanitizer
# runtime, which must come first) and the package's (lintian refuses a package linked with
# it); they run in the normal build.
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" -E '^(python|packaging)\.' "$@"
