# The player program plays the default game's bundle, started as the tests
# start programs and display servers.
target_sources(${BENCH_TARGET} PRIVATE
  ${CMAKE_SOURCE_DIR}/Tests/Support/ChildProcess.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Support/TestDisplay.cpp)
add_dependencies(${BENCH_TARGET} zorva-player zorva_default_bundle)
target_compile_definitions(${BENCH_TARGET} PRIVATE
  ZORVA_PLAYER_PROGRAM="$<TARGET_FILE:zorva-player>"
  ZORVA_DEFAULT_BUNDLE_DIR="${ZORVA_DEFAULT_BUNDLE_DIR}"
  ZORVA_BENCH_HOME_DIR="${CMAKE_CURRENT_BINARY_DIR}/WindowFrameHome")
