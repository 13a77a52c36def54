# The axes take their delta time from the time manager: the scene start-up
# shared with the other scene test programs provides one on a virtual clock.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/GameCode/SceneTestEnvironment.cpp)
