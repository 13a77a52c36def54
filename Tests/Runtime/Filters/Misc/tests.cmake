# The scene start-up (class registry, time manager) shared with the other
# scene test programs.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/GameCode/SceneTestEnvironment.cpp)
