# Scripts' GUI elements, fonts and text meshes: the script host and the
# hand-made fonts of the text tests.
include(${CMAKE_SOURCE_DIR}/Tests/Runtime/Mono/tests.cmake)
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/Filters/Misc/FontTestSupport.cpp)
