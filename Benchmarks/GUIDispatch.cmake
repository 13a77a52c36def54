# The recording device, the hand-made fonts of the text tests and the
# default content's GUI shaders.
target_sources(${BENCH_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Support/RecordingGfxDevice.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Runtime/Filters/Misc/FontTestSupport.cpp)
target_compile_definitions(${BENCH_TARGET} PRIVATE ZORVA_CONTENT_SHADERS_DIR="${CMAKE_SOURCE_DIR}/Content/Shaders")
