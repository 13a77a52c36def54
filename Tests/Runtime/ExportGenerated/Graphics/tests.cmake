# Scripts' materials and textures: the script host, the run-time shaders'
# device set-up and the picture fixtures.
include(${CMAKE_SOURCE_DIR}/Tests/Runtime/Mono/tests.cmake)
target_sources(${TEST_TARGET} PRIVATE
  ${CMAKE_SOURCE_DIR}/Tests/External/vorlex/Library/RunTimeShaderTable.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Runtime/Shaders/ShaderAssetTestSupport.cpp)
find_package(PNG REQUIRED)
target_link_libraries(${TEST_TARGET} PRIVATE PNG::PNG)
add_dependencies(${TEST_TARGET} zorva_test_image_fixtures)
target_compile_definitions(${TEST_TARGET} PRIVATE ZORVA_IMAGE_FIXTURES_DIR="${ZORVA_IMAGE_FIXTURES_DIR}")
