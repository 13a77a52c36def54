# The engine's class registry started as the test programs start it.
target_sources(${BENCH_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Support/ClassRegistryStartup.cpp)
