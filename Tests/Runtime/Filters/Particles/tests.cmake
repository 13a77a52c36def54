# The scene start-up shared with the other scene test programs.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/GameCode/SceneTestEnvironment.cpp)
target_compile_definitions(${TEST_TARGET} PRIVATE
  ZORVA_PARTICLE_DUMPS_DIR="${CMAKE_SOURCE_DIR}/Tests/Fixtures/Particles")
