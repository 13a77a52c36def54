# The terrain scene on the GL ES devices over Mesa: the terrain renderers'
# test support, the Mesa device support of the graphics tests, the camera
# services, the content's shaders; the frames are written under the build
# folder. The rays over the heightmap run once per pixel.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/GameCode/SceneTestEnvironment.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Runtime/Shaders/ShaderAssetTestSupport.cpp
  ${CMAKE_SOURCE_DIR}/Tests/External/vorlex/Library/RunTimeShaderTable.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Runtime/Terrain/TerrainTestSupport.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Runtime/Terrain/Renderer/TerrainRenderTestSupport.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Runtime/Camera/CameraServicesTestSupport.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Runtime/Graphics/MesaDeviceTestSupport.cpp)
target_compile_definitions(${TEST_TARGET} PRIVATE ZORVA_CONTENT_DIR="${CMAKE_SOURCE_DIR}/Content"
  ZORVA_TERRAIN_FRAMES_DIR="${CMAKE_BINARY_DIR}/TerrainFrames")
zorva_optimised_test_sources(${CMAKE_CURRENT_SOURCE_DIR}/Runtime/Terrain/Frames/TerrainFrameRays.cpp)
