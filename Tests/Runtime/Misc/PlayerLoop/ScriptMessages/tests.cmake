# The script runtime host of the script tests, with their C# test scripts.
include(${CMAKE_SOURCE_DIR}/Tests/Runtime/Mono/tests.cmake)
