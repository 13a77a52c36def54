# The script runtime and the managed assemblies. Included by the area.cmake
# of every area that talks to the runtime; the first inclusion defines
# everything, later ones only link.
#
#   zorva_mono                     interface target: embedding headers and the
#                                  Boehm-collector runtime library
#   zorva_managed_engine           builds Data/Managed/ZorvaEngine.dll (the
#                                  hand-written sources and the internal-call
#                                  declarations generated from their
#                                  descriptions, cmake/ZorvaBindings.cmake) and
#                                  puts the class-library assemblies the
#                                  runtime needs beside it
#   zorva_add_managed_assembly()   builds a script assembly against it
#   zorva_managed_game             builds the default game's scripts
#                                  (managed/Game) into Data/Managed as
#                                  Game.First.dll, Game.Second.dll and
#                                  Game.dll (ZORVA_GAME_ASSEMBLIES)
#   zorva_managed_limits           builds Data/Managed/ZorvaLimits.dll, which
#                                  the engine's reflection bridge loads by
#                                  name (the engine assembly does not
#                                  reference it)
if(NOT TARGET zorva_mono)
  find_path(ZORVA_MONO_INCLUDE_DIR mono/jit/jit.h PATHS /usr/include/mono-2.0 REQUIRED)
  find_library(ZORVA_MONO_LIBRARY monoboehm-2.0 REQUIRED)
  find_program(ZORVA_MCS mcs REQUIRED)
  # The class-library assemblies the bundle carries beside the engine's.
  find_path(ZORVA_MONO_CLASS_LIBRARY_DIR mscorlib.dll PATHS /usr/lib/mono/4.5 REQUIRED NO_DEFAULT_PATH)
  # The class libraries' native helpers, named by the runtime configuration.
  find_library(ZORVA_MONO_NATIVE_LIBRARY mono-native REQUIRED)

  add_library(zorva_mono INTERFACE)
  target_include_directories(zorva_mono SYSTEM INTERFACE ${ZORVA_MONO_INCLUDE_DIR})
  target_link_libraries(zorva_mono INTERFACE ${ZORVA_MONO_LIBRARY})

  set(ZORVA_MANAGED_OUTPUT_DIR ${CMAKE_BINARY_DIR}/Data/Managed CACHE INTERNAL "")
  set(ZORVA_MANAGED_TEST_OUTPUT_DIR ${CMAKE_BINARY_DIR}/Tests/Managed CACHE INTERNAL "")
  set(ZORVA_ENGINE_ASSEMBLY ${ZORVA_MANAGED_OUTPUT_DIR}/ZorvaEngine.dll CACHE INTERNAL "")

  # One assembly from C# sources; -debug writes the symbol file beside it,
  # which gives managed stack traces their file and line. Without OPTIMIZE
  # the assembly also asks the runtime to compile it without optimisation
  # (no inlining); with it, the runtime optimises it as it would a release
  # build, the symbol file still beside it.
  function(zorva_add_managed_assembly target output)
    cmake_parse_arguments(ARG "EXCLUDE_FROM_ALL;OPTIMIZE" "" "SOURCES;REFERENCES;DEPENDS" ${ARGN})
    set(optimize "")
    if(ARG_OPTIMIZE)
      set(optimize "-optimize+")
    endif()
    set(refs "")
    foreach(r ${ARG_REFERENCES})
      list(APPEND refs "-r:${r}")
    endforeach()
    get_filename_component(outdir ${output} DIRECTORY)
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
      COMMAND ${ZORVA_MCS} -nologo -target:library -debug ${optimize} -warn:4 -out:${output} ${refs} ${ARG_SOURCES}
      DEPENDS ${ARG_SOURCES} ${ARG_REFERENCES} ${ARG_DEPENDS}
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      COMMENT "Compiling managed assembly ${output}"
      VERBATIM)
    if(ARG_EXCLUDE_FROM_ALL)
      add_custom_target(${target} DEPENDS ${output})
    else()
      add_custom_target(${target} ALL DEPENDS ${output})
    endif()
  endfunction()

  include(${CMAKE_SOURCE_DIR}/cmake/ZorvaBindings.cmake)
  file(GLOB ZORVA_ENGINE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/managed/ZorvaEngine/*.cs)
  list(APPEND ZORVA_ENGINE_SOURCES ${ZORVA_BINDINGS_MANAGED_SOURCES})
  set(class_library "")
  foreach(name mscorlib.dll System.dll Mono.Security.dll)
    add_custom_command(OUTPUT ${ZORVA_MANAGED_OUTPUT_DIR}/${name}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ZORVA_MONO_CLASS_LIBRARY_DIR}/${name} ${ZORVA_MANAGED_OUTPUT_DIR}/${name}
      DEPENDS ${ZORVA_MONO_CLASS_LIBRARY_DIR}/${name}
      VERBATIM)
    list(APPEND class_library ${ZORVA_MANAGED_OUTPUT_DIR}/${name})
  endforeach()
  configure_file(${CMAKE_SOURCE_DIR}/managed/mono-config.in ${ZORVA_MANAGED_OUTPUT_DIR}/mono/config @ONLY)
  zorva_add_managed_assembly(zorva_managed_engine ${ZORVA_ENGINE_ASSEMBLY}
    SOURCES ${ZORVA_ENGINE_SOURCES}
    DEPENDS ${class_library})
  add_dependencies(zorva_managed_engine zorva_bindings)

  set(ZORVA_LIMITS_ASSEMBLY ${ZORVA_MANAGED_OUTPUT_DIR}/ZorvaLimits.dll CACHE INTERNAL "")
  file(GLOB limits_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/managed/ZorvaLimits/*.cs)
  zorva_add_managed_assembly(zorva_managed_limits ${ZORVA_LIMITS_ASSEMBLY}
    SOURCES ${limits_sources}
    DEPENDS ${class_library})

  # The game's scripts are three assemblies, compiled (with the runtime's
  # optimisation) and registered in this order, each referencing those
  # before it:
  #   managed/Game/First/**   Game.First.dll
  #   managed/Game/Second/**  Game.Second.dll
  #   every other managed/Game/**/*.cs, in any folder, goes to Game.dll.
  set(ZORVA_GAME_FIRST_ASSEMBLY ${ZORVA_MANAGED_OUTPUT_DIR}/Game.First.dll CACHE INTERNAL "")
  set(ZORVA_GAME_SECOND_ASSEMBLY ${ZORVA_MANAGED_OUTPUT_DIR}/Game.Second.dll CACHE INTERNAL "")
  set(ZORVA_GAME_ASSEMBLY ${ZORVA_MANAGED_OUTPUT_DIR}/Game.dll CACHE INTERNAL "")
  set(ZORVA_GAME_ASSEMBLIES ${ZORVA_GAME_FIRST_ASSEMBLY} ${ZORVA_GAME_SECOND_ASSEMBLY} ${ZORVA_GAME_ASSEMBLY}
    CACHE INTERNAL "")
  set(game_dir ${CMAKE_SOURCE_DIR}/managed/Game)
  file(GLOB_RECURSE game_first_sources CONFIGURE_DEPENDS ${game_dir}/First/*.cs)
  file(GLOB_RECURSE game_second_sources CONFIGURE_DEPENDS ${game_dir}/Second/*.cs)
  file(GLOB_RECURSE ZORVA_GAME_SOURCES CONFIGURE_DEPENDS ${game_dir}/*.cs)
  list(FILTER ZORVA_GAME_SOURCES EXCLUDE REGEX "/managed/Game/(First|Second)/")
  zorva_add_managed_assembly(zorva_managed_game_first ${ZORVA_GAME_FIRST_ASSEMBLY} OPTIMIZE
    SOURCES ${game_first_sources}
    REFERENCES ${ZORVA_ENGINE_ASSEMBLY})
  add_dependencies(zorva_managed_game_first zorva_managed_engine)
  zorva_add_managed_assembly(zorva_managed_game_second ${ZORVA_GAME_SECOND_ASSEMBLY} OPTIMIZE
    SOURCES ${game_second_sources}
    REFERENCES ${ZORVA_ENGINE_ASSEMBLY} ${ZORVA_GAME_FIRST_ASSEMBLY})
  add_dependencies(zorva_managed_game_second zorva_managed_game_first)
  zorva_add_managed_assembly(zorva_managed_game_third ${ZORVA_GAME_ASSEMBLY} OPTIMIZE
    SOURCES ${ZORVA_GAME_SOURCES}
    REFERENCES ${ZORVA_ENGINE_ASSEMBLY} ${ZORVA_GAME_FIRST_ASSEMBLY} ${ZORVA_GAME_SECOND_ASSEMBLY})
  add_dependencies(zorva_managed_game_third zorva_managed_game_second)
  # All three.
  add_custom_target(zorva_managed_game)
  add_dependencies(zorva_managed_game zorva_managed_game_third)
endif()
