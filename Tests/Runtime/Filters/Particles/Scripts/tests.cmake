# The scripts' host: the scene start-up and the runtime with the test scripts.
include(${CMAKE_SOURCE_DIR}/Tests/Runtime/Mono/tests.cmake)
