# The builder's library and program; the default content is checked from its source folder.
target_link_libraries(${TEST_TARGET} PRIVATE zorva_databuilder)
add_dependencies(${TEST_TARGET} zorva-databuilder)
target_compile_definitions(${TEST_TARGET} PRIVATE
  ZORVA_CONTENT_DIR="${CMAKE_SOURCE_DIR}/Content"
  ZORVA_DATABUILDER_PROGRAM="$<TARGET_FILE:zorva-databuilder>")
# Texture sources are read from the picture files the build writes.
add_dependencies(${TEST_TARGET} zorva_test_image_fixtures)
target_compile_definitions(${TEST_TARGET} PRIVATE ZORVA_IMAGE_FIXTURES_DIR="${ZORVA_IMAGE_FIXTURES_DIR}")
