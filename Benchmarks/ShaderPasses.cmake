# The pass benchmarks run the devices over the tests' GL call recorder and
# recording device (no GL), compiled in from the test support folder.
target_sources(${BENCH_TARGET} PRIVATE
  ${CMAKE_SOURCE_DIR}/Tests/Support/GLCallRecorder.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Support/RecordingGfxDevice.cpp)
