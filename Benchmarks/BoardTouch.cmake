# The benchmark's scripts build on the game's assemblies, which its script
# host loads before them.
include(${CMAKE_SOURCE_DIR}/managed/ZorvaManaged.cmake)
zorva_add_managed_assembly(zorva_bench_board_touch_scripts ${bench_managed_dir}/BoardTouchScripts.dll EXCLUDE_FROM_ALL OPTIMIZE
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/BoardTouchScripts.cs
  REFERENCES ${ZORVA_ENGINE_ASSEMBLY} ${ZORVA_GAME_ASSEMBLIES})
add_dependencies(zorva_bench_board_touch_scripts zorva_managed_game)
add_dependencies(${BENCH_TARGET} zorva_bench_board_touch_scripts)
string(REPLACE ";" "|" game_assemblies "${ZORVA_GAME_ASSEMBLIES}")
target_compile_definitions(${BENCH_TARGET} PRIVATE
  ZORVA_MANAGED_BUILD_DIR="${ZORVA_MANAGED_OUTPUT_DIR}"
  ZORVA_BENCH_MANAGED_DIR="${bench_managed_dir}"
  ZORVA_GAME_ASSEMBLIES="${game_assemblies}")
