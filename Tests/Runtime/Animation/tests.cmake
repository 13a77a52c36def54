# The scene start-up shared with the other scene test programs: the playback
# tests put Animation components on game objects.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/GameCode/SceneTestEnvironment.cpp)
