#!/bin/sh
# Builds the whole suite with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer in its own build folder and runs it. Any report
# ends the program that made it. Only libraries' own leaks and reports (the
# script runtime's, the message bus's) are suppressed (scripts/sanitize/); the
# engine's never are.
set -e
cd "$(dirname "$0")/.."
root=$(pwd)
BUILD=${BUILD_SANITIZE:-build-sanitize}
JOBS=${JOBS:-$(nproc)}

. "$root/scripts/sanitize/options.sh"

flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZORVA_BENCHMARKS=OFF \
    -DCMAKE_C_FLAGS="$flags" \
    -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    ${CMAKE_FLAGS:-} >/dev/null
cmake --build "$BUILD" -j "$JOBS"
ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS" ${CTEST_FLAGS:-}
