# The game's scripts (managed/Game) in the script host, with the game's
# three assemblies and the game test scripts (Tests/Managed/Game) beside the
# engine's test scripts, and in the player program, run as a child process
# on the game's fixture bundles.
include(${CMAKE_SOURCE_DIR}/Tests/Runtime/Mono/tests.cmake)
include(${CMAKE_SOURCE_DIR}/cmake/ZorvaGameFixtures.cmake)
add_dependencies(${TEST_TARGET} zorva_game_test_scripts zorva_game_fixture_bundles)
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Classes/Main/PlayerTestSupport.cpp)
# The touch buttons' tests feed touches through the simulated device.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/Mono/DeviceInputFixture.cpp)
target_link_libraries(${TEST_TARGET} PRIVATE zorva_databuilder)
set(player_program "")
if(TARGET zorva-player)
  add_dependencies(${TEST_TARGET} zorva-player)
  set(player_program "$<TARGET_FILE:zorva-player>")
endif()
set(databuilder_program "")
if(TARGET zorva-databuilder)
  add_dependencies(${TEST_TARGET} zorva-databuilder)
  set(databuilder_program "$<TARGET_FILE:zorva-databuilder>")
endif()
target_compile_definitions(${TEST_TARGET} PRIVATE
  ZORVA_GAME_TEST_MANAGED_DIR="${ZORVA_GAME_TEST_MANAGED_DIR}"
  ZORVA_GAME_FIXTURE_BUNDLES_DIR="${ZORVA_GAME_FIXTURE_BUNDLES_DIR}"
  ZORVA_PLAYER_PROGRAM="${player_program}"
  ZORVA_DATABUILDER_PROGRAM="${databuilder_program}"
  ZORVA_PLAYER_GAME_ASSEMBLY_DIR="${ZORVA_GAME_TEST_MANAGED_DIR}")
# The showcase panel's passes run with the game skin of the default game's
# built-in resources.
add_dependencies(${TEST_TARGET} zorva_default_bundle)
target_compile_definitions(${TEST_TARGET} PRIVATE ZORVA_DEFAULT_BUNDLE_DIR="${ZORVA_DEFAULT_BUNDLE_DIR}"
  ZORVA_CONTENT_DIR="${CMAKE_SOURCE_DIR}/Content")
target_sources(${TEST_TARGET} PRIVATE
  ${CMAKE_SOURCE_DIR}/Tests/Runtime/ExportGenerated/GUI/GUITestResources.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Runtime/ExportGenerated/GUI/GUIScriptTestSupport.cpp)
# The easing curves' reference keeps every float operation apart, as the
# scripts do.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/EasingCurveTests.cpp ${CMAKE_CURRENT_LIST_DIR}/EasingSequenceTests.cpp
  PROPERTIES COMPILE_OPTIONS "-ffp-contract=off" SKIP_PRECOMPILE_HEADERS ON)
# Materials made from shader text in the game's scripts parse into run-time
# shaders, on a recording device.
target_sources(${TEST_TARGET} PRIVATE
  ${CMAKE_SOURCE_DIR}/Tests/External/vorlex/Library/RunTimeShaderTable.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Runtime/Shaders/ShaderAssetTestSupport.cpp)
# The playthroughs' touches are held to the touch-point tool's points.
include(${CMAKE_SOURCE_DIR}/cmake/ZorvaTouchPoints.cmake)
zorva_use_touchpoints_program(${TEST_TARGET})
