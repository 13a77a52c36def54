# The benchmark's behaviour is built against the game's assembly, with the
# test helpers that reset the progress scripts.
include(${CMAKE_SOURCE_DIR}/cmake/ZorvaGameFixtures.cmake)
set(bench_progress_assembly ${CMAKE_CURRENT_BINARY_DIR}/Managed/SavedProgressBench.dll)
zorva_add_managed_assembly(zorva_bench_saved_progress_managed ${bench_progress_assembly} EXCLUDE_FROM_ALL
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SavedProgressBench.cs ${CMAKE_SOURCE_DIR}/Tests/Managed/Game/GameStatics.cs
  REFERENCES ${ZORVA_ENGINE_ASSEMBLY} ${ZORVA_GAME_ASSEMBLY})
add_dependencies(zorva_bench_saved_progress_managed zorva_managed_engine zorva_managed_game)
add_dependencies(${BENCH_TARGET} zorva_bench_saved_progress_managed)
target_compile_definitions(${BENCH_TARGET} PRIVATE
  ZORVA_MANAGED_BUILD_DIR="${ZORVA_MANAGED_OUTPUT_DIR}"
  ZORVA_GAME_ASSEMBLY="${ZORVA_GAME_ASSEMBLY}"
  ZORVA_BENCH_PROGRESS_ASSEMBLY="${bench_progress_assembly}")
