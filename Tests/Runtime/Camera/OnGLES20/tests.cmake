# Cameras and mesh renderers drawing on the ES 2.0 device over Mesa, with the
# scene start-up of the other scene test programs.
target_sources(${TEST_TARGET} PRIVATE
  ${CMAKE_SOURCE_DIR}/Tests/Runtime/GameCode/SceneTestEnvironment.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Runtime/Graphics/MesaDeviceTestSupport.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Runtime/Camera/CameraServicesTestSupport.cpp)
# The built-in depth shaders are read from Content/Shaders.
target_compile_definitions(${TEST_TARGET} PRIVATE ZORVA_CONTENT_DIR="${CMAKE_SOURCE_DIR}/Content")
