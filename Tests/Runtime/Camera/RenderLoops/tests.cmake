# Cameras, lights and the scene start-up shared with the other scene test programs,
# and the run-time shader tests' device set-up.
target_sources(${TEST_TARGET} PRIVATE
  ${CMAKE_SOURCE_DIR}/Tests/Runtime/GameCode/SceneTestEnvironment.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Runtime/Camera/CameraTestSupport.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Runtime/Camera/LightTestSupport.cpp
  ${CMAKE_SOURCE_DIR}/Tests/External/vorlex/Library/RunTimeShaderTable.cpp)
