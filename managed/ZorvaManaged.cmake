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
#   zorva_managed_game             builds Data/Managed/Game.dll, the default
#                                  game's scripts (managed/Game)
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
  # which gives managed stack traces their file and line.
  function(zorva_add_managed_assembly target output)
    cmake_parse_arguments(ARG "EXCLUDE_FROM_ALL" "" "SOURCES;REFERENCES;DEPENDS" ${ARGN})
    set(refs "")
    foreach(r ${ARG_REFERENCES})
      list(APPEND refs "-r:${r}")
    endforeach()
    get_filename_component(outdir ${output} DIRECTORY)
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
      COMMAND ${ZORVA_MCS} -nologo -target:library -debug -warn:4 -out:${output} ${refs} ${ARG_SOURCES}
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

  set(ZORVA_GAME_ASSEMBLY ${ZORVA_MANAGED_OUTPUT_DIR}/Game.dll CACHE INTERNAL "")
  # The game's scripts sit in one folder per area.
  file(GLOB_RECURSE ZORVA_GAME_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/managed/Game/*.cs)
  zorva_add_managed_assembly(zorva_managed_game ${ZORVA_GAME_ASSEMBLY}
    SOURCES ${ZORVA_GAME_SOURCES}
    REFERENCES ${ZORVA_ENGINE_ASSEMBLY})
  add_dependencies(zorva_managed_game zorva_managed_engine)
endif()
