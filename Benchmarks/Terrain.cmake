# The reference of the patch tables is the terrain tests' own.
target_sources(${BENCH_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/Terrain/PatchReference.cpp)
