# The benchmark's scripts build on the game's assemblies, which its script
# host loads before them; the GUI half draws on the quiet recording device
# with the text tests' pixel font, as the GUI benchmarks do.
include(${CMAKE_SOURCE_DIR}/managed/ZorvaManaged.cmake)
zorva_add_managed_assembly(zorva_bench_menu_scripts ${bench_managed_dir}/MenuScriptsBench.dll EXCLUDE_FROM_ALL OPTIMIZE
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/MenuScriptsBench.cs
  REFERENCES ${ZORVA_ENGINE_ASSEMBLY} ${ZORVA_GAME_ASSEMBLIES})
add_dependencies(zorva_bench_menu_scripts zorva_managed_game)
add_dependencies(${BENCH_TARGET} zorva_bench_menu_scripts)
string(REPLACE ";" "|" game_assemblies "${ZORVA_GAME_ASSEMBLIES}")
target_compile_definitions(${BENCH_TARGET} PRIVATE
  ZORVA_MANAGED_BUILD_DIR="${ZORVA_MANAGED_OUTPUT_DIR}"
  ZORVA_BENCH_MANAGED_DIR="${bench_managed_dir}"
  ZORVA_GAME_ASSEMBLIES="${game_assemblies}"
  ZORVA_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/Tests/Fixtures")
target_sources(${BENCH_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Support/RecordingGfxDevice.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Support/GUIDrawRecording.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Runtime/Filters/Misc/FontTestSupport.cpp)
# The list's scroll area draws with the default game's skin, from the
# default bundle's built-in resources.
target_sources(${BENCH_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/ExportGenerated/GUI/GUITestResources.cpp)
add_dependencies(${BENCH_TARGET} zorva_default_bundle)
target_compile_definitions(${BENCH_TARGET} PRIVATE ZORVA_DEFAULT_BUNDLE_DIR="${ZORVA_DEFAULT_BUNDLE_DIR}")
