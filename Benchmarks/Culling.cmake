# The visibility stream is written by the tests' encoder.
target_sources(${BENCH_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Support/PVSTestEncoder.cpp)
