# The game's scripts (managed/Game) in the script host, with Game.dll and the
# game test scripts (Tests/Managed/Game) beside the engine's test scripts,
# and in the player program, run as a child process on the game's fixture
# bundles.
include(${CMAKE_SOURCE_DIR}/Tests/Runtime/Mono/tests.cmake)
include(${CMAKE_SOURCE_DIR}/cmake/ZorvaGameFixtures.cmake)
add_dependencies(${TEST_TARGET} zorva_game_test_scripts zorva_game_fixture_bundles)
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Classes/Main/PlayerTestSupport.cpp)
target_link_libraries(${TEST_TARGET} PRIVATE zorva_databuilder)
set(player_program "")
if(TARGET zorva-player)
  add_dependencies(${TEST_TARGET} zorva-player)
  set(player_program "$<TARGET_FILE:zorva-player>")
endif()
target_compile_definitions(${TEST_TARGET} PRIVATE
  ZORVA_GAME_TEST_MANAGED_DIR="${ZORVA_GAME_TEST_MANAGED_DIR}"
  ZORVA_GAME_FIXTURE_BUNDLES_DIR="${ZORVA_GAME_FIXTURE_BUNDLES_DIR}"
  ZORVA_PLAYER_PROGRAM="${player_program}"
  ZORVA_PLAYER_GAME_ASSEMBLY_DIR="${ZORVA_GAME_TEST_MANAGED_DIR}")
