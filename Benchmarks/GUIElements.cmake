# The recording device and the hand-made fonts of the tests.
target_sources(${BENCH_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Support/RecordingGfxDevice.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Runtime/Filters/Misc/FontTestSupport.cpp)
