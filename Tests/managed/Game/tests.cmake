# The game's scripts in the script host: the game's three assemblies and the
# C# test scripts of Tests/Managed/Game, built against them.
include(${CMAKE_SOURCE_DIR}/Tests/Runtime/Mono/tests.cmake)
if(NOT TARGET zorva_game_test_scripts)
  file(GLOB game_test_script_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Tests/Managed/Game/*.cs)
  zorva_add_managed_assembly(zorva_game_test_scripts ${ZORVA_MANAGED_TEST_OUTPUT_DIR}/GameTestScripts.dll
    SOURCES ${game_test_script_sources} ${CMAKE_SOURCE_DIR}/Tests/Managed/Trace.cs
    REFERENCES ${ZORVA_ENGINE_ASSEMBLY} ${ZORVA_GAME_ASSEMBLIES})
  add_dependencies(zorva_game_test_scripts zorva_managed_game)
endif()
add_dependencies(${TEST_TARGET} zorva_game_test_scripts)
# The showcase panel's passes run with the game skin of the default game's
# built-in resources.
add_dependencies(${TEST_TARGET} zorva_default_bundle)
target_compile_definitions(${TEST_TARGET} PRIVATE ZORVA_DEFAULT_BUNDLE_DIR="${ZORVA_DEFAULT_BUNDLE_DIR}")
target_sources(${TEST_TARGET} PRIVATE
  ${CMAKE_SOURCE_DIR}/Tests/Runtime/ExportGenerated/GUI/GUITestResources.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Runtime/ExportGenerated/GUI/GUIScriptTestSupport.cpp)
string(REPLACE ";" "|" game_assemblies "${ZORVA_GAME_ASSEMBLIES}")
target_compile_definitions(${TEST_TARGET} PRIVATE
  ZORVA_GAME_ASSEMBLIES="${game_assemblies}"
  ZORVA_GAME_TEST_SCRIPTS="${ZORVA_MANAGED_TEST_OUTPUT_DIR}/GameTestScripts.dll")
# The curves' reference keeps every float operation apart, as the scripts do.
file(GLOB game_test_sources ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
set_source_files_properties(${game_test_sources} PROPERTIES
  COMPILE_OPTIONS "-ffp-contract=off" SKIP_PRECOMPILE_HEADERS ON)
