# The scene start-up shared with the other scene test programs, and the
# hand-made fonts of the text tests.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/GameCode/SceneTestEnvironment.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Runtime/Filters/Misc/FontTestSupport.cpp)
