# The scripts' audio benchmark plays generated tones.
target_sources(${BENCH_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Support/AudioAnalysis.cpp)
