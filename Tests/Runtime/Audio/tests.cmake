# The scene start-up shared with the other scene test programs; the audio
# kit runs underneath with its seams.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/GameCode/SceneTestEnvironment.cpp)
