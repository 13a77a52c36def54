# The builder's library and program; the default content is checked from its source folder.
target_link_libraries(${TEST_TARGET} PRIVATE zorva_databuilder)
add_dependencies(${TEST_TARGET} zorva-databuilder)
target_compile_definitions(${TEST_TARGET} PRIVATE
  ZORVA_CONTENT_DIR="${CMAKE_SOURCE_DIR}/Content"
  ZORVA_DATABUILDER_PROGRAM="$<TARGET_FILE:zorva-databuilder>")
