# The engine's class registry started as the test programs start it, and the
# recording device under the chunk-keeping device.
target_sources(${BENCH_TARGET} PRIVATE
  ${CMAKE_SOURCE_DIR}/Tests/Support/ClassRegistryStartup.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Support/RecordingGfxDevice.cpp)
