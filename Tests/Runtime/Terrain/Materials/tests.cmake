# Shaders and materials on the recording device, with the scene start-up.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/GameCode/SceneTestEnvironment.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Runtime/Shaders/ShaderAssetTestSupport.cpp
  ${CMAKE_SOURCE_DIR}/Tests/External/vorlex/Library/RunTimeShaderTable.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Runtime/Terrain/TerrainTestSupport.cpp)
