# The engine's areas, in the layer order of Layers.md (read through
# scripts/check-layers.py, so the build and the include check share one
# list). Each area becomes the static library zorva_<path with _>
# (Runtime/Utilities: zorva_Runtime_Utilities) and links the libraries of
# the layer below it, which link theirs in turn: a call that points up the
# order finds nothing to link against. A folder with a CMakeLists.txt of its
# own (the player program, the tools) builds itself on top of zorva_engine.
# A folder may hold an area.cmake that adds its own link libraries to
# ${AREA_TARGET}.

# Log lines name the reporting source by its path without extension
# ("Runtime/Misc/Player"); each source gets that path as ZORVA_SOURCE_PATH.
function(zorva_set_source_paths sources)
  foreach(src ${sources})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
    string(REGEX REPLACE "\\.[^./]*$" "" rel "${rel}")
    set_property(SOURCE ${src} APPEND PROPERTY COMPILE_DEFINITIONS "ZORVA_SOURCE_PATH=\"${rel}\"")
  endforeach()
endfunction()

# The sources a path of an area names: every source below a folder, or the
# file of that name.
function(zorva_path_sources path out)
  set(base ${CMAKE_SOURCE_DIR}/${path})
  if(IS_DIRECTORY ${base})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${base}/*.cpp ${base}/*.c ${base}/*.cc)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${base}.cpp ${base}.c ${base}.cc)
  endif()
  set(${out} "${sources}" PARENT_SCOPE)
endfunction()

set(ZORVA_AREA_PRECOMPILED_HEADERS "")
foreach(header algorithm atomic cmath cstddef cstdint cstdlib cstring functional map memory mutex set string utility vector)
  list(APPEND ZORVA_AREA_PRECOMPILED_HEADERS "$<$<COMPILE_LANGUAGE:CXX>:<${header}>>")
endforeach()

function(zorva_add_areas)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(layers_file ${CMAKE_SOURCE_DIR}/Layers.md)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${layers_file})
  execute_process(
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/check-layers.py --root ${CMAKE_SOURCE_DIR} --cmake
    OUTPUT_VARIABLE order ERROR_VARIABLE order_error RESULT_VARIABLE order_result)
  if(NOT order_result EQUAL 0)
    message(FATAL_ERROR "Layers.md: ${order_error}")
  endif()
  string(REPLACE "\n" ";" order_lines "${order}")

  # Every path of every area, so that each area leaves out the files a
  # longer path gives to another one.
  set(all_paths "")
  foreach(line ${order_lines})
    string(REPLACE " " ";" fields "${line}")
    list(POP_FRONT fields layer)
    list(APPEND all_paths ${fields})
  endforeach()

  set(pch_owner "")
  # Layers from the bottom, so that each library's lower layer already exists.
  list(REVERSE order_lines)
  set(lower_layer_targets "")
  set(layer_targets "")
  set(current_layer "")
  set(top_layer_targets "")
  foreach(line ${order_lines})
    string(REPLACE " " ";" paths "${line}")
    list(POP_FRONT paths layer)
    if(NOT layer STREQUAL current_layer)
      if(layer_targets)
        set(lower_layer_targets ${layer_targets})
      endif()
      set(layer_targets "")
      set(current_layer ${layer})
    endif()
    list(GET paths 0 name)
    if(EXISTS ${CMAKE_SOURCE_DIR}/${name}/CMakeLists.txt)
      continue()
    endif()

    set(sources "")
    foreach(path ${paths})
      zorva_path_sources(${path} path_sources)
      foreach(other ${all_paths})
        string(LENGTH "${path}" path_length)
        string(LENGTH "${other}" other_length)
        if(other_length GREATER path_length AND (other MATCHES "^${path}/"))
          zorva_path_sources(${other} claimed)
          if(claimed)
            list(REMOVE_ITEM path_sources ${claimed})
          endif()
        endif()
      endforeach()
      list(APPEND sources ${path_sources})
    endforeach()
    if(NOT sources)
      continue()
    endif()

    string(REPLACE "/" "_" target_suffix "${name}")
    set(target zorva_${target_suffix})
    zorva_set_source_paths("${sources}")
    add_library(${target} STATIC ${sources})
    target_link_libraries(${target} PUBLIC ${lower_layer_targets} zorva_common)
    # The standard headers every area includes are parsed once, by the
    # lowest area's precompiled header; the areas above reuse it (they add
    # definitions of their own, never change the lowest area's).
    if(NOT pch_owner)
      set(pch_owner ${target})
      target_precompile_headers(${target} PRIVATE ${ZORVA_AREA_PRECOMPILED_HEADERS})
    else()
      target_precompile_headers(${target} REUSE_FROM ${pch_owner})
    endif()
    set(AREA_TARGET ${target})
    set(AREA_DIR ${CMAKE_SOURCE_DIR}/${name})
    if(EXISTS ${AREA_DIR}/area.cmake)
      include(${AREA_DIR}/area.cmake)
    endif()
    list(APPEND layer_targets ${target})
    set(top_layer_targets ${layer_targets})
  endforeach()
  # The top layer of libraries brings the whole engine.
  set(ZORVA_ENGINE_AREAS ${top_layer_targets} PARENT_SCOPE)
endfunction()
