# The scene start-up and the physics world shared with the physics tests.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/GameCode/SceneTestEnvironment.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Runtime/Dynamics/PhysicsTestSupport.cpp)
# The double-precision references and the brute-force error table are the
# cost of these sources.
zorva_optimised_test_sources(${CMAKE_CURRENT_SOURCE_DIR}/Runtime/Terrain/HeightmapTests.cpp)
