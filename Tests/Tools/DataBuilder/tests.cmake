# The builder's library; the default content is checked from its source folder.
target_link_libraries(${TEST_TARGET} PRIVATE zorva_databuilder)
target_compile_definitions(${TEST_TARGET} PRIVATE ZORVA_CONTENT_DIR="${CMAKE_SOURCE_DIR}/Content")
