# The tree imposters and the tree renderer on the recording device, with the
# terrain renderers' test support, the content's terrain shaders and the
# camera services.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/GameCode/SceneTestEnvironment.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Runtime/Shaders/ShaderAssetTestSupport.cpp
  ${CMAKE_SOURCE_DIR}/Tests/External/vorlex/Library/RunTimeShaderTable.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Runtime/Terrain/TerrainTestSupport.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Runtime/Terrain/Renderer/TerrainRenderTestSupport.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Runtime/Camera/CameraServicesTestSupport.cpp)
target_compile_definitions(${TEST_TARGET} PRIVATE ZORVA_CONTENT_DIR="${CMAKE_SOURCE_DIR}/Content")
