#!/bin/sh
# Builds the loading tests with clang and ThreadSanitizer in their own build
# folder and runs them; the exit status is the test program's. The loading
# thread and the main thread's integration share the persistent manager's
# and the instance-ID map's locks, which is what this run checks.
set -e
cd "$(dirname "$0")/.."
BUILD=${BUILD_TSAN:-build-tsan}
JOBS=${JOBS:-$(nproc)}
TARGET=test_Runtime_Serialize_Loading

CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZORVA_BENCHMARKS=OFF \
    -DCMAKE_C_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
    -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target "$TARGET"

# The tests wait for events, never for a time; the limit only ends a hang
# (CTest gives the other programs the same 300 s per test).
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" timeout 1800 "$BUILD/Tests/$TARGET" --gtest_brief=1
