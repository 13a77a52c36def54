# The immediate mesh draws also run on a real OpenGL ES 2.0 context, with
# the device tests' surface and fixture.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/GfxDevice/GLES20/GLES20TestSupport.cpp)
