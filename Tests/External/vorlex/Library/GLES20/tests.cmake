# Passes drawn by the ES 2.0 device on Mesa: the device fixtures of its own tests.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/GfxDevice/GLES20/GLES20TestSupport.cpp)
