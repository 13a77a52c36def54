# The default game's bundle as the build makes it (Content/ and
# managed/Game), loaded and played in this process.
include(${CMAKE_SOURCE_DIR}/managed/ZorvaManaged.cmake)
target_link_libraries(${TEST_TARGET} PRIVATE zorva_mono)
add_dependencies(${TEST_TARGET} zorva_default_bundle)
target_compile_definitions(${TEST_TARGET} PRIVATE ZORVA_DEFAULT_BUNDLE_DIR="${ZORVA_DEFAULT_BUNDLE_DIR}")
target_compile_definitions(${TEST_TARGET} PRIVATE ZORVA_CONTENT_DIR="${CMAKE_SOURCE_DIR}/Content")
# The engine demo's bundle (Tests/Fixtures/Player/DemoScene.bundle.txt).
add_dependencies(${TEST_TARGET} zorva_demo_bundle)
target_compile_definitions(${TEST_TARGET} PRIVATE ZORVA_DEMO_BUNDLE_DIR="${ZORVA_DEMO_BUNDLE_DIR}"
  ZORVA_DEMO_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/Tests/Fixtures/Player")
# The meshes' sources, generated and read as the data builder does.
target_link_libraries(${TEST_TARGET} PRIVATE zorva_databuilder)
