# The player program run as a child process on bundles built at test time
# from Tests/Fixtures/Player, whose Game.dll holds the test scripts of
# Tests/Managed/Player*.cs.
include(${CMAKE_SOURCE_DIR}/managed/ZorvaManaged.cmake)
file(GLOB player_test_scripts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Tests/Managed/Player*.cs)
set(player_game_dir ${CMAKE_BINARY_DIR}/Tests/Player/Managed)
zorva_add_managed_assembly(zorva_player_test_game ${player_game_dir}/Game.dll
  SOURCES ${player_test_scripts}
  REFERENCES ${ZORVA_ENGINE_ASSEMBLY})
add_dependencies(zorva_player_test_game zorva_managed_engine)
add_dependencies(${TEST_TARGET} zorva_player_test_game zorva_managed_limits zorva_managed_game)
target_link_libraries(${TEST_TARGET} PRIVATE zorva_databuilder)
# Without the program every test fails and says so.
set(player_program "")
if(TARGET zorva-player)
  add_dependencies(${TEST_TARGET} zorva-player)
  set(player_program "$<TARGET_FILE:zorva-player>")
endif()
# The game's fixtures are built by the builder program.
set(databuilder_program "")
if(TARGET zorva-databuilder)
  add_dependencies(${TEST_TARGET} zorva-databuilder)
  set(databuilder_program "$<TARGET_FILE:zorva-databuilder>")
endif()
target_compile_definitions(${TEST_TARGET} PRIVATE
  ZORVA_PLAYER_PROGRAM="${player_program}"
  ZORVA_DATABUILDER_PROGRAM="${databuilder_program}"
  ZORVA_MANAGED_BUILD_DIR="${ZORVA_MANAGED_OUTPUT_DIR}"
  ZORVA_PLAYER_GAME_ASSEMBLY_DIR="${player_game_dir}")
# The default game's bundle, which a run plays on each graphics device.
if(TARGET zorva_default_bundle)
  add_dependencies(${TEST_TARGET} zorva_default_bundle)
  target_compile_definitions(${TEST_TARGET} PRIVATE
    ZORVA_DEFAULT_BUNDLE_DIR="${ZORVA_DEFAULT_BUNDLE_DIR}"
    ZORVA_CONTENT_DIR="${CMAKE_SOURCE_DIR}/Content")
endif()
# The engine demo's bundle and device script, which the lit-board, effect,
# sound, clip and window runs play.
if(TARGET zorva_demo_bundle)
  add_dependencies(${TEST_TARGET} zorva_demo_bundle)
  target_compile_definitions(${TEST_TARGET} PRIVATE
    ZORVA_DEMO_BUNDLE_DIR="${ZORVA_DEMO_BUNDLE_DIR}"
    ZORVA_DEMO_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/Tests/Fixtures/Player")
endif()
# The light equations are evaluated for every sampled pixel of every frame.
zorva_optimised_test_sources(${CMAKE_CURRENT_SOURCE_DIR}/Classes/Main/PlayerLitSceneSupport.cpp)
# The window tests talk to their display server as a desktop does.
find_package(X11 REQUIRED)
target_link_libraries(${TEST_TARGET} PRIVATE X11::X11)
# A whole window's pixels are converted from the server's.
zorva_optimised_test_sources(${CMAKE_CURRENT_SOURCE_DIR}/Classes/Main/DesktopTestSupport.cpp)
# The touch-point tool, run as a program on a bundle of the player fixtures.
include(${CMAKE_SOURCE_DIR}/cmake/ZorvaTouchPoints.cmake)
zorva_use_touchpoints_program(${TEST_TARGET})
# The network runs' services (master server, relay proxy), started by the tests.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Platform/Network/KitTestSupport.cpp)
add_dependencies(${TEST_TARGET} zorva-netservices)
target_compile_definitions(${TEST_TARGET} PRIVATE ZORVA_NETSERVICES_PROGRAM="$<TARGET_FILE:zorva-netservices>")
