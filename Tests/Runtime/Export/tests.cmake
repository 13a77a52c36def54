# Runs with the script runtime and the C# test scripts.
include(${CMAKE_SOURCE_DIR}/Tests/Runtime/Mono/tests.cmake)
