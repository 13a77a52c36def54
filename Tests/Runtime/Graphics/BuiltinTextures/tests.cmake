# The ES 2.0 device on Mesa that the graphics tests share.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/Graphics/MesaDeviceTestSupport.cpp)
