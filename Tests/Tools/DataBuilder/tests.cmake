# The builder's library and program; the default content is checked from its source folder.
target_link_libraries(${TEST_TARGET} PRIVATE zorva_databuilder)
add_dependencies(${TEST_TARGET} zorva-databuilder)
target_compile_definitions(${TEST_TARGET} PRIVATE
  ZORVA_CONTENT_DIR="${CMAKE_SOURCE_DIR}/Content"
  ZORVA_DEMO_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/Tests/Fixtures/Player"
  ZORVA_DATABUILDER_PROGRAM="$<TARGET_FILE:zorva-databuilder>")
# Texture sources are read from the picture files the build writes.
add_dependencies(${TEST_TARGET} zorva_test_image_fixtures)
target_compile_definitions(${TEST_TARGET} PRIVATE ZORVA_IMAGE_FIXTURES_DIR="${ZORVA_IMAGE_FIXTURES_DIR}")
# Script fields are typed by script classes: the builder's script runtime
# loads the default game's assemblies and the script-field zoo of Tests/Managed.
include(${CMAKE_SOURCE_DIR}/managed/ZorvaManaged.cmake)
set(builder_scripts_dir ${CMAKE_BINARY_DIR}/Tests/Builder/Managed)
zorva_add_managed_assembly(zorva_builder_test_scripts ${builder_scripts_dir}/BuilderTestScripts.dll
  SOURCES ${CMAKE_SOURCE_DIR}/Tests/Managed/ScriptFieldScripts.cs ${CMAKE_SOURCE_DIR}/Tests/Managed/Trace.cs
  REFERENCES ${ZORVA_ENGINE_ASSEMBLY})
add_dependencies(zorva_builder_test_scripts zorva_managed_engine)
add_dependencies(${TEST_TARGET} zorva_builder_test_scripts zorva_managed_game)
target_compile_definitions(${TEST_TARGET} PRIVATE
  ZORVA_MANAGED_BUILD_DIR="${ZORVA_MANAGED_OUTPUT_DIR}"
  ZORVA_BUILDER_SCRIPTS_DIR="${builder_scripts_dir}")
# Materials from built bundles drawn on the ES 2.0 device over Mesa.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/GfxDevice/GLES20/GLES20TestSupport.cpp)
# Text meshes from the built-in font drawn on the ES 1.1 device as well.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/GfxDevice/opengles/GLESTestSupport.cpp)
# A script whose field's type lies in an assembly the game's Managed folder
# does not hold, which the builder refuses.
set(builder_unresolved_dll ${CMAKE_BINARY_DIR}/Tests/Builder/Unresolved/UnresolvedFieldScripts.dll)
zorva_add_managed_assembly(zorva_builder_unresolved_scripts ${builder_unresolved_dll}
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/UnresolvedFieldScripts.cs
  REFERENCES ${ZORVA_ENGINE_ASSEMBLY} ${ZORVA_MONO_CLASS_LIBRARY_DIR}/System.Core.dll)
add_dependencies(zorva_builder_unresolved_scripts zorva_managed_engine)
add_dependencies(${TEST_TARGET} zorva_builder_unresolved_scripts)
target_compile_definitions(${TEST_TARGET} PRIVATE ZORVA_BUILDER_UNRESOLVED_SCRIPTS="${builder_unresolved_dll}")
# The terrain tests compare with the "waves" heights the terrain tests make.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/Terrain/TerrainTestSupport.cpp)
