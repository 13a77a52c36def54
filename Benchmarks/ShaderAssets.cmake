# The shader-asset benchmarks load the default content's shaders on the
# tests' recording device, with the engine's classes started as tests start them.
target_sources(${BENCH_TARGET} PRIVATE
  ${CMAKE_SOURCE_DIR}/Tests/Support/ClassRegistryStartup.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Support/RecordingGfxDevice.cpp)
target_compile_definitions(${BENCH_TARGET} PRIVATE ZORVA_CONTENT_SHADERS_DIR="${CMAKE_SOURCE_DIR}/Content/Shaders")
