# The recording device of the tests carries the patch meshes; the splat
# shaders are the terrain tests' stand-ins.
target_sources(${BENCH_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Support/RecordingGfxDevice.cpp)
target_compile_definitions(${BENCH_TARGET} PRIVATE ZORVA_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/Tests/Fixtures")
