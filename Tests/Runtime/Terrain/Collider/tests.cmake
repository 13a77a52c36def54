# The physics world of the physics tests, and the terrains of the terrain tests.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/GameCode/SceneTestEnvironment.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Runtime/Dynamics/PhysicsTestSupport.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Runtime/Terrain/TerrainTestSupport.cpp)
