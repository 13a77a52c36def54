# The hand-made fonts of the text tests.
target_sources(${BENCH_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/Filters/Misc/FontTestSupport.cpp)
