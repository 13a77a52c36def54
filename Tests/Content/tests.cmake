# The default game's bundle as the build makes it (Content/ and
# managed/Game), loaded and played in this process.
include(${CMAKE_SOURCE_DIR}/managed/ZorvaManaged.cmake)
target_link_libraries(${TEST_TARGET} PRIVATE zorva_mono)
add_dependencies(${TEST_TARGET} zorva_default_bundle)
target_compile_definitions(${TEST_TARGET} PRIVATE ZORVA_DEFAULT_BUNDLE_DIR="${ZORVA_DEFAULT_BUNDLE_DIR}")
target_compile_definitions(${TEST_TARGET} PRIVATE ZORVA_CONTENT_DIR="${CMAKE_SOURCE_DIR}/Content")
# The meshes' sources, generated and read as the data builder does.
target_link_libraries(${TEST_TARGET} PRIVATE zorva_databuilder)
