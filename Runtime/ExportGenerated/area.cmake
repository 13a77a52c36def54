# The embedded script runtime and the managed engine assembly it loads.
include(${CMAKE_SOURCE_DIR}/managed/ZorvaManaged.cmake)
target_link_libraries(${AREA_TARGET} PUBLIC zorva_mono)
add_dependencies(${AREA_TARGET} zorva_managed_engine zorva_bindings)

# The registration and the prototypes come from the descriptions
# (cmake/ZorvaBindings.cmake). Every implementation file includes its
# prototypes first; a definition that no description declares is a warning.
target_sources(${AREA_TARGET} PRIVATE ${ZORVA_BINDINGS_REGISTRATION_SOURCE})
target_include_directories(${AREA_TARGET} PRIVATE ${ZORVA_BINDINGS_DIR})
file(GLOB binding_sources CONFIGURE_DEPENDS ${AREA_DIR}/iPhonePlayer-armv7/*.cpp)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(binding_missing_declaration_warning -Wmissing-prototypes)
else()
  set(binding_missing_declaration_warning -Wmissing-declarations)
endif()
set_property(SOURCE ${binding_sources} ${ZORVA_BINDINGS_REGISTRATION_SOURCE}
  APPEND PROPERTY COMPILE_OPTIONS ${binding_missing_declaration_warning})
