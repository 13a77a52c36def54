# Cameras, the render manager and the recording device of the camera tests
# (with their scene start-up), and the hand-made fonts of the text tests.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/GameCode/SceneTestEnvironment.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Runtime/Camera/CameraTestSupport.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Runtime/Filters/Misc/FontTestSupport.cpp)
