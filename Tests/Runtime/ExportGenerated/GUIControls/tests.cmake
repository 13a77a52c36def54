# The basic controls run by the GUI manager on the script host, with the
# game skin of the default game's built-in resources.
include(${CMAKE_SOURCE_DIR}/Tests/Runtime/Mono/tests.cmake)
add_dependencies(${TEST_TARGET} zorva_default_bundle)
target_compile_definitions(${TEST_TARGET} PRIVATE ZORVA_DEFAULT_BUNDLE_DIR="${ZORVA_DEFAULT_BUNDLE_DIR}")
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/ExportGenerated/GUI/GUITestResources.cpp)
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/ExportGenerated/GUI/GUIScriptTestSupport.cpp)
