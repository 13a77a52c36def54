# The class registry's start-up and the recording device come from the test
# support folder.
target_sources(${BENCH_TARGET} PRIVATE
  ${CMAKE_SOURCE_DIR}/Tests/Support/ClassRegistryStartup.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Support/GLCallRecorder.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Support/RecordingGfxDevice.cpp)
