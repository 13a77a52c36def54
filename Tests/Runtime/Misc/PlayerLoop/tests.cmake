# The scene start-up and the recording test behaviour of the update-list tests.
target_sources(${TEST_TARGET} PRIVATE
  ${CMAKE_SOURCE_DIR}/Tests/Runtime/GameCode/SceneTestEnvironment.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Runtime/GameCode/GameCodeTestSupport.cpp)
