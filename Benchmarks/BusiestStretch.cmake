# The game's frames in the player: the player program's library, the
# default game's bundle and the playthrough scripts of Content/.
target_link_libraries(${BENCH_TARGET} PRIVATE zorva_player_cli)
add_dependencies(${BENCH_TARGET} zorva_default_bundle)
target_compile_definitions(${BENCH_TARGET} PRIVATE
  ZORVA_DEFAULT_BUNDLE_DIR="${ZORVA_DEFAULT_BUNDLE_DIR}"
  ZORVA_CONTENT_DIR="${CMAKE_SOURCE_DIR}/Content")
