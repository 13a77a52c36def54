# The scene start-up, the shader device set-up of the run-time shader tests,
# the ES 2.0 surface of the device tests and the effects' world (a camera,
# the render manager, materials from shader text).
target_sources(${TEST_TARGET} PRIVATE
  ${CMAKE_SOURCE_DIR}/Tests/Runtime/GameCode/SceneTestEnvironment.cpp
  ${CMAKE_SOURCE_DIR}/Tests/External/vorlex/Library/RunTimeShaderTable.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Runtime/GfxDevice/GLES20/GLES20TestSupport.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Runtime/Camera/Effects/EffectsTestSupport.cpp)
target_compile_definitions(${TEST_TARGET} PRIVATE ZORVA_CONTENT_DIR="${CMAKE_SOURCE_DIR}/Content")
