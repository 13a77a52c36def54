# The terrain renderer on the recording device, with the scene start-up,
# the shader assets' set-up and the terrain test helpers; the content's
# terrain shaders are read from the source tree.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/GameCode/SceneTestEnvironment.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Runtime/Shaders/ShaderAssetTestSupport.cpp
  ${CMAKE_SOURCE_DIR}/Tests/External/vorlex/Library/RunTimeShaderTable.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Runtime/Terrain/TerrainTestSupport.cpp)
target_compile_definitions(${TEST_TARGET} PRIVATE ZORVA_CONTENT_DIR="${CMAKE_SOURCE_DIR}/Content")
# The reference patch choice walks every level-0 cell of the grid per check.
zorva_optimised_test_sources(${CMAKE_CURRENT_SOURCE_DIR}/Runtime/Terrain/Renderer/PatchChoiceReference.cpp)
