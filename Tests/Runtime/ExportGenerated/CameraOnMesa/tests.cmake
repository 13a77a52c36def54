# Scripts' cameras on the GL ES devices over Mesa: the script host with the
# Mesa device support of the graphics tests.
include(${CMAKE_SOURCE_DIR}/Tests/Runtime/Mono/tests.cmake)
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/Graphics/MesaDeviceTestSupport.cpp)
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/Camera/CameraServicesTestSupport.cpp)
