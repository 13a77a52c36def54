# Scripts' screen, settings and own drawing: the script host and the
# run-time shaders' device set-up.
include(${CMAKE_SOURCE_DIR}/Tests/Runtime/Mono/tests.cmake)
target_sources(${TEST_TARGET} PRIVATE
  ${CMAKE_SOURCE_DIR}/Tests/External/vorlex/Library/RunTimeShaderTable.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Runtime/Shaders/ShaderAssetTestSupport.cpp)
