# Scripts' cameras, lights and mouse messages: the script host with the
# physics stand-in classes of this program.
include(${CMAKE_SOURCE_DIR}/Tests/Runtime/Mono/tests.cmake)
