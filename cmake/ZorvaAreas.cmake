# An area is a source folder below one of the top folders (Runtime/Math,
# Platform/GL, ...), or a top folder that holds sources itself (Classes).
# Each becomes the static library zorva_<Top>_<Area>. A folder may hold an
# area.cmake that adds its own link libraries to ${AREA_TARGET}.
set(ZORVA_AREA_TARGETS "")

function(zorva_area_name dir out)
  string(REPLACE "/" "_" name "${dir}")
  set(${out} "zorva_${name}" PARENT_SCOPE)
endfunction()

# Log lines name the reporting source by its path without extension
# ("Runtime/Misc/Player"); each source gets that path as ZORVA_SOURCE_PATH.
function(zorva_set_source_paths sources)
  foreach(src ${sources})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
    string(REGEX REPLACE "\\.[^./]*$" "" rel "${rel}")
    set_property(SOURCE ${src} APPEND PROPERTY COMPILE_DEFINITIONS "ZORVA_SOURCE_PATH=\"${rel}\"")
  endforeach()
endfunction()

function(zorva_add_area dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c ${CMAKE_SOURCE_DIR}/${dir}/*.cc)
  if(NOT sources)
    return()
  endif()
  zorva_area_name(${dir} target)
  zorva_set_source_paths("${sources}")
  add_library(${target} STATIC ${sources})
  target_link_libraries(${target} PUBLIC zorva_common)
  set(AREA_TARGET ${target})
  set(AREA_DIR ${CMAKE_SOURCE_DIR}/${dir})
  if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/area.cmake)
    include(${CMAKE_SOURCE_DIR}/${dir}/area.cmake)
  endif()
  set(ZORVA_AREA_TARGETS ${ZORVA_AREA_TARGETS} ${target} PARENT_SCOPE)
endfunction()

macro(zorva_add_areas)
  foreach(top ${ARGN})
    if(NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${top})
      continue()
    endif()
    if(top STREQUAL "Classes")
      # The application shell is one area; its Main folder is the player program.
      file(GLOB shell_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Classes/*.cpp ${CMAKE_SOURCE_DIR}/Classes/*.mm)
      if(shell_sources)
        zorva_set_source_paths("${shell_sources}")
        add_library(zorva_Classes STATIC ${shell_sources})
        target_link_libraries(zorva_Classes PUBLIC zorva_common)
        list(APPEND ZORVA_AREA_TARGETS zorva_Classes)
      endif()
      continue()
    endif()
    file(GLOB children RELATIVE ${CMAKE_SOURCE_DIR}/${top} CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${top}/*)
    list(SORT children)
    foreach(child ${children})
      if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${top}/${child})
        zorva_add_area(${top}/${child})
      endif()
    endforeach()
  endforeach()
endmacro()
