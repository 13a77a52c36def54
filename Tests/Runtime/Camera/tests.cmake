# The scene start-up shared with the other scene test programs; the stream
# encoder writes the visibility data the decoder tests read.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/GameCode/SceneTestEnvironment.cpp)
