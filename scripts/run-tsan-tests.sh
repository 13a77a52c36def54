#!/bin/sh
# Builds the threaded tests with clang and ThreadSanitizer in their own build
# folder and runs them; the exit status is the first failing program's. The
# loading thread and the main thread's integration share the persistent
# manager's and the instance-ID map's locks; the job scheduler's queue and
# groups are shared by its workers and the waiter, and skinning jobs run on
# them side by side; the loading thread makes audio sounds while the main
# thread plays, and a download grows while the audio kit streams from it;
# a web stream is fed, decoded and published on three threads, and the
# download cache's scan thread registers folders while a stream writes into
# the cache and the main thread asks it, and the network kit's service
# threads hand packets to the peers' users: that is what this run checks.
set -e
cd "$(dirname "$0")/.."
BUILD=${BUILD_TSAN:-build-tsan}
JOBS=${JOBS:-$(nproc)}
TARGETS="test_Runtime_Serialize_Loading test_Runtime_Threads_JobScheduler test_Runtime_Filters_Deformation_Threaded test_Runtime_Audio_Threaded test_PlatformDependent_CommonWebPlugin_Threaded test_Runtime_Misc_CachingManager_Threaded test_Platform_Network_Threaded"
# A second thread copies a download's bytes while the main thread appends them.
TARGETS="$TARGETS test_PlatformDependent_iPhonePlayer_WebRequests_Threaded"

CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZORVA_BENCHMARKS=OFF \
    -DCMAKE_C_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
    -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
# shellcheck disable=SC2086
cmake --build "$BUILD" -j "$JOBS" --target $TARGETS

# The tests wait for events, never for a time; the limit only ends a hang
# (CTest gives the other programs the same 300 s per test).
for TARGET in $TARGETS; do
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" timeout 1800 "$BUILD/Tests/$TARGET" --gtest_brief=1
done
