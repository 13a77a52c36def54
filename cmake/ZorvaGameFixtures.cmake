# The game scripts' test assembly and the game's fixture bundles, shared by
# the game's test program, its fuzz targets and its benchmarks; the first
# inclusion defines them.
#
#   ZORVA_GAME_TEST_MANAGED_DIR   a Managed folder holding the class
#                                 libraries, the engine assembly, the game's
#                                 three assemblies and GameTestScripts.dll
#                                 (the C# of Tests/Managed/Game built
#                                 against them)
#   zorva_game_test_scripts       the target that fills it
#   ZORVA_GAME_FIXTURE_BUNDLES_DIR one bundle per scene of
#                                 Tests/Fixtures/Game: ProgressWrite,
#                                 ProgressShow, the two levels of
#                                 SettingsCarry, RisingText, PointerBoard,
#                                 LevelPlay, BoardPlay, LevelEnd (the board
#                                 play level and its result scene), BoardTouch,
#                                 LevelWalk (level 9 played undefended),
#                                 LevelDefend (level 9 with two units),
#                                 MenuTaps (the menus' ten scenes),
#                                 ScrollScreen, QuadSheet, Explosion,
#                                 ResultsWon, ResultsLost, BoardShot and the
#                                 two levels of QuadCache, built on that
#                                 folder, and GameOpened (the default game
#                                 with a test opener in its boot scene)
#   zorva_game_fixture_bundles    the target that writes them
include(${CMAKE_SOURCE_DIR}/managed/ZorvaManaged.cmake)
if(NOT TARGET zorva_game_test_scripts)
  # The builder takes its assemblies from a folder named Managed.
  set(ZORVA_GAME_TEST_MANAGED_DIR ${CMAKE_BINARY_DIR}/GameTest/Managed CACHE INTERNAL "")
  set(copied "")
  foreach(name mscorlib.dll System.dll Mono.Security.dll ZorvaEngine.dll ZorvaLimits.dll Game.First.dll Game.Second.dll
          Game.dll mono/config)
    get_filename_component(folder ${ZORVA_GAME_TEST_MANAGED_DIR}/${name} DIRECTORY)
    set(copy_symbols "")
    set(symbols "")
    # The engine's and the game's symbol files come with their assemblies.
    if(name MATCHES "^(ZorvaEngine|Game|Game\\.First|Game\\.Second)\\.dll$")
      set(copy_symbols COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ZORVA_MANAGED_OUTPUT_DIR}/${name}.mdb
                               ${ZORVA_GAME_TEST_MANAGED_DIR}/${name}.mdb)
      set(symbols ${ZORVA_GAME_TEST_MANAGED_DIR}/${name}.mdb)
    endif()
    add_custom_command(OUTPUT ${ZORVA_GAME_TEST_MANAGED_DIR}/${name}
      BYPRODUCTS ${symbols}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ZORVA_MANAGED_OUTPUT_DIR}/${name} ${ZORVA_GAME_TEST_MANAGED_DIR}/${name}
      ${copy_symbols}
      DEPENDS ${ZORVA_MANAGED_OUTPUT_DIR}/${name}
      VERBATIM)
    list(APPEND copied ${ZORVA_GAME_TEST_MANAGED_DIR}/${name})
  endforeach()
  file(GLOB game_test_script_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Tests/Managed/Game/*.cs)
  zorva_add_managed_assembly(zorva_game_test_scripts ${ZORVA_GAME_TEST_MANAGED_DIR}/GameTestScripts.dll
    SOURCES ${game_test_script_sources}
    REFERENCES ${ZORVA_ENGINE_ASSEMBLY} ${ZORVA_GAME_ASSEMBLIES}
    DEPENDS ${copied})
  add_dependencies(zorva_game_test_scripts zorva_managed_engine zorva_managed_game zorva_managed_limits)

  set(ZORVA_GAME_FIXTURE_BUNDLES_DIR ${CMAKE_BINARY_DIR}/GameFixtureBundles CACHE INTERNAL "")
  set(fixtures ${CMAKE_SOURCE_DIR}/Tests/Fixtures)
  set(common_descriptions ${fixtures}/Player/PortraitPlayer.bundle.txt ${fixtures}/Player/SettingsManagers.bundle.txt
    ${fixtures}/Player/Managers.bundle.txt ${fixtures}/Game/GameScripts.bundle.txt)
  # A sanitized builder runs with the sanitizers' options, as for the default bundle.
  set(databuilder_program $<TARGET_FILE:zorva-databuilder>)
  if(ZORVA_FUZZ OR CMAKE_CXX_FLAGS MATCHES "sanitize=address")
    set(databuilder_program ${CMAKE_SOURCE_DIR}/scripts/sanitize/run.sh $<TARGET_FILE:zorva-databuilder>)
  endif()
  set(bundles "")
  foreach(scene ProgressWrite ProgressShow SettingsCarry RisingText PointerBoard LevelPlay BoardPlay LevelEnd LevelWalk LevelDefend BoardShot
                MenuTaps ScrollScreen BoardTouch QuadCache)
    set(bundle ${ZORVA_GAME_FIXTURE_BUNDLES_DIR}/${scene})
    set(descriptions ${common_descriptions} ${fixtures}/Game/${scene}Scene.bundle.txt)
    # The scenes with an effect pool carry the effect sheet it draws on.
    if(scene MATCHES "^(LevelPlay|BoardPlay|BoardShot|LevelEnd)$")
      list(APPEND descriptions ${fixtures}/Game/EffectSheet.bundle.txt)
    endif()
    # The settings scenes and the batch cache's are two levels.
    if(scene MATCHES "^(SettingsCarry|QuadCache)$")
      list(TRANSFORM descriptions REPLACE ".*/Player/SettingsManagers\\.bundle\\.txt$" "${fixtures}/Game/TwoLevelManagers.bundle.txt")
    endif()
    # The defended level has tags for its enemies and shots.
    if(scene STREQUAL "LevelDefend")
      list(TRANSFORM descriptions REPLACE ".*/Player/Managers\\.bundle\\.txt$" "${fixtures}/Game/DefendManagers.bundle.txt")
    endif()
    # The level-end scenes are the board play level and its result scene.
    if(scene STREQUAL "LevelEnd")
      list(TRANSFORM descriptions REPLACE ".*/Player/SettingsManagers\\.bundle\\.txt$" "${fixtures}/Game/ResultManagers.bundle.txt")
      list(INSERT descriptions 4 ${fixtures}/Game/BoardPlayScene.bundle.txt)
    endif()
    # The menus' scenes: ten levels; they and the scrolling list have a
    # script manager of their own.
    if(scene STREQUAL "MenuTaps")
      list(TRANSFORM descriptions REPLACE ".*/Player/SettingsManagers\\.bundle\\.txt$" "${fixtures}/Game/MenuTapsManagers.bundle.txt")
    endif()
    if(scene MATCHES "^(MenuTaps|ScrollScreen)$")
      list(REMOVE_ITEM descriptions ${fixtures}/Game/GameScripts.bundle.txt)
    endif()
    if(scene MATCHES "^(ProgressShow|RisingText|LevelPlay|BoardPlay|LevelEnd|LevelWalk|LevelDefend|MenuTaps|ScrollScreen|BoardTouch)$")
      list(APPEND descriptions ${CMAKE_SOURCE_DIR}/Content/DefaultResources.bundle.txt)
    endif()
    # The list draws with the game skin as the default skin.
    if(scene STREQUAL "ScrollScreen")
      list(APPEND descriptions ${CMAKE_SOURCE_DIR}/Content/GameSkin.bundle.txt)
    endif()
    add_custom_command(OUTPUT ${bundle}/Data/mainData
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${bundle}
      COMMAND ${databuilder_program} --out ${bundle} --managed ${ZORVA_GAME_TEST_MANAGED_DIR} ${descriptions}
      DEPENDS zorva-databuilder ${descriptions} ${fixtures}/Game/Sprite.shader ${fixtures}/Game/EffectSheet.png
        ${ZORVA_GAME_TEST_MANAGED_DIR}/GameTestScripts.dll ${copied}
      COMMENT "Building the game fixture bundle ${scene}"
      VERBATIM)
    list(APPEND bundles ${bundle}/Data/mainData)
  endforeach()
  # The results scene, once for a won level and once for a lost one: the
  # scene with the setup object that stands in for the level's end.
  foreach(outcome Won Lost)
    set(bundle ${ZORVA_GAME_FIXTURE_BUNDLES_DIR}/Results${outcome})
    set(descriptions ${common_descriptions} ${fixtures}/Game/ResultsScene.bundle.txt ${fixtures}/Game/Results${outcome}Setup.bundle.txt
      ${CMAKE_SOURCE_DIR}/Content/DefaultResources.bundle.txt)
    add_custom_command(OUTPUT ${bundle}/Data/mainData
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${bundle}
      COMMAND ${databuilder_program} --out ${bundle} --managed ${ZORVA_GAME_TEST_MANAGED_DIR} ${descriptions}
      DEPENDS zorva-databuilder ${descriptions} ${fixtures}/Game/Flat.shader ${ZORVA_GAME_TEST_MANAGED_DIR}/GameTestScripts.dll ${copied}
      COMMENT "Building the game fixture bundle Results${outcome}"
      VERBATIM)
    list(APPEND bundles ${bundle}/Data/mainData)
  endforeach()
  # The scenes of the game's pictures carry their own script manager: the
  # player settings and managers, then the scene.
  # The explosion scene has its own settings and managers, with the game's
  # effect shaders and pictures and the built-in resources.
  foreach(scene QuadSheet Explosion)
    set(bundle ${ZORVA_GAME_FIXTURE_BUNDLES_DIR}/${scene})
    if(scene STREQUAL "Explosion")
      set(descriptions ${fixtures}/Player/SettingsManagers.bundle.txt ${CMAKE_SOURCE_DIR}/Content/DefaultResources.bundle.txt
        ${CMAKE_SOURCE_DIR}/Content/Effects.bundle.txt ${fixtures}/Game/${scene}Scene.bundle.txt)
    else()
      set(descriptions ${fixtures}/Player/PortraitPlayer.bundle.txt ${fixtures}/Player/SettingsManagers.bundle.txt
        ${fixtures}/Player/Managers.bundle.txt ${fixtures}/Game/${scene}Scene.bundle.txt)
    endif()
    add_custom_command(OUTPUT ${bundle}/Data/mainData
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${bundle}
      COMMAND ${databuilder_program} --out ${bundle} --managed ${ZORVA_GAME_TEST_MANAGED_DIR} ${descriptions}
      DEPENDS zorva-databuilder ${descriptions} ${fixtures}/Game/Sprite.shader ${CMAKE_SOURCE_DIR}/Content/Shaders/EffectGlow.shader
        ${CMAKE_SOURCE_DIR}/Content/Shaders/EffectSmoke.shader ${CMAKE_SOURCE_DIR}/Content/Shaders/EffectShimmer.shader
        ${ZORVA_GAME_TEST_MANAGED_DIR}/GameTestScripts.dll ${copied}
      COMMENT "Building the game fixture bundle ${scene}"
      VERBATIM)
    list(APPEND bundles ${bundle}/Data/mainData)
  endforeach()
  # The default game opened at one of its scenes: its descriptions, its
  # managers' script lists widened to the game test scripts, and the
  # opener in its boot scene.
  set(bundle ${ZORVA_GAME_FIXTURE_BUNDLES_DIR}/GameOpened)
  set(opened_managers ${CMAKE_BINARY_DIR}/GameOpened/Game.bundle.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Content/Game.bundle.txt)
  file(READ ${CMAKE_SOURCE_DIR}/Content/Game.bundle.txt managers_text)
  string(REPLACE "\"Game.dll\"]" "\"Game.dll\", \"GameTestScripts.dll\"]" managers_text "${managers_text}")
  string(REPLACE "m_Scripts = [" "m_Scripts = [@Script.GameSceneOpener, " managers_text "${managers_text}")
  file(WRITE ${opened_managers}.new "${managers_text}")
  configure_file(${opened_managers}.new ${opened_managers} COPYONLY)
  file(GLOB content_descriptions CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Content/*.bundle.txt)
  file(GLOB content_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Content/Shaders/*.shader ${CMAKE_SOURCE_DIR}/Content/Levels/*.txt)
  list(REMOVE_ITEM content_descriptions ${CMAKE_SOURCE_DIR}/Content/Game.bundle.txt)
  set(descriptions ${opened_managers} ${content_descriptions} ${fixtures}/Game/GameSceneOpener.bundle.txt)
  add_custom_command(OUTPUT ${bundle}/Data/mainData
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${bundle}
    COMMAND ${databuilder_program} --out ${bundle} --managed ${ZORVA_GAME_TEST_MANAGED_DIR} ${descriptions}
    DEPENDS zorva-databuilder ${descriptions} ${content_sources} ${ZORVA_GAME_TEST_MANAGED_DIR}/GameTestScripts.dll ${copied}
    COMMENT "Building the game fixture bundle GameOpened"
    VERBATIM)
  list(APPEND bundles ${bundle}/Data/mainData)
  # The game's play scene from Content/, opened by name from a first scene
  # of the tests': on its own keeper (level 1), and under a keeper of the
  # run for levels 8 and 9.
  file(GLOB play_shaders CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Content/Shaders/Play*.shader)
  foreach(variant Play Play8 Play9)
    set(bundle ${ZORVA_GAME_FIXTURE_BUNDLES_DIR}/${variant})
    set(descriptions ${fixtures}/Game/PlayManagers.bundle.txt ${CMAKE_SOURCE_DIR}/Content/DefaultResources.bundle.txt
      ${CMAKE_SOURCE_DIR}/Content/GamePlay.bundle.txt ${fixtures}/Game/PlayOtherScenes.bundle.txt)
    if(NOT variant STREQUAL "Play")
      string(REPLACE "Play" "" level ${variant})
      list(APPEND descriptions ${fixtures}/Game/PlayKeeper${level}.bundle.txt)
    endif()
    add_custom_command(OUTPUT ${bundle}/Data/mainData
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${bundle}
      COMMAND ${databuilder_program} --out ${bundle} --managed ${ZORVA_GAME_TEST_MANAGED_DIR} ${descriptions}
      DEPENDS zorva-databuilder ${descriptions} ${play_shaders} ${CMAKE_SOURCE_DIR}/Content/Levels/Layouts.txt
        ${ZORVA_GAME_TEST_MANAGED_DIR}/GameTestScripts.dll ${copied}
      COMMENT "Building the game fixture bundle ${variant}"
      VERBATIM)
    list(APPEND bundles ${bundle}/Data/mainData)
  endforeach()
  add_custom_target(zorva_game_fixture_bundles DEPENDS ${bundles})
  add_dependencies(zorva_game_fixture_bundles zorva_game_test_scripts zorva-databuilder)
endif()
