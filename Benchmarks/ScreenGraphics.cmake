# The recording device of the tests, with its per-call records left out,
# keeps the immediate vertices.
target_sources(${BENCH_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Support/RecordingGfxDevice.cpp)
