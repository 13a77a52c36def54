include(${CMAKE_SOURCE_DIR}/Tests/Runtime/Mono/tests.cmake)
