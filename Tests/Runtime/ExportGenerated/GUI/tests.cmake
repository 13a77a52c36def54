# Scripts' GUI elements, fonts and text meshes: the script host and the
# hand-made fonts of the text tests.
include(${CMAKE_SOURCE_DIR}/Tests/Runtime/Mono/tests.cmake)
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/Filters/Misc/FontTestSupport.cpp)
# The game skin is read from the default game's built-in resources.
add_dependencies(${TEST_TARGET} zorva_default_bundle)
target_compile_definitions(${TEST_TARGET} PRIVATE ZORVA_DEFAULT_BUNDLE_DIR="${ZORVA_DEFAULT_BUNDLE_DIR}")
# The binding tests call the implementations through their generated prototypes.
target_include_directories(${TEST_TARGET} PRIVATE ${ZORVA_BINDINGS_DIR})
