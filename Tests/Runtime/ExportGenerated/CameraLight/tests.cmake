# Scripts' cameras, lights, audio and mouse messages: the script host with
# the physics stand-in classes of this program.
include(${CMAKE_SOURCE_DIR}/Tests/Runtime/Mono/tests.cmake)
# The audio tests call a few implementations through their generated prototypes.
target_include_directories(${TEST_TARGET} PRIVATE ${ZORVA_BINDINGS_DIR})
# The mouse frames shared with the script host's own mouse tests.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/Mono/MouseDispatchFrames.cpp)
