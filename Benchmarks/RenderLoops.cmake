# The frame runs on the tests' recording device.
target_sources(${BENCH_TARGET} PRIVATE
  ${CMAKE_SOURCE_DIR}/Tests/Support/GLCallRecorder.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Support/RecordingGfxDevice.cpp)
