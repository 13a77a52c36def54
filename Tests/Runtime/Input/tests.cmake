# The virtual clock of the scene test support drives the time manager.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/GameCode/SceneTestEnvironment.cpp)
