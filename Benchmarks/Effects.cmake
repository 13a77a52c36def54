# The recording device of the tests carries the halo benchmark; the built-in
# effect shaders are read from the content folder.
target_sources(${BENCH_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Support/RecordingGfxDevice.cpp)
target_compile_definitions(${BENCH_TARGET} PRIVATE ZORVA_CONTENT_DIR="${CMAKE_SOURCE_DIR}/Content")
