# The scene start-up shared with the other scene test programs.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/GameCode/SceneTestEnvironment.cpp)
# The double-precision references and the brute-force error table are the
# cost of these sources.
zorva_optimised_test_sources(${CMAKE_CURRENT_SOURCE_DIR}/Runtime/Terrain/HeightmapTests.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Runtime/Terrain/PatchReference.cpp)
