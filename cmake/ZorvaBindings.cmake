# The internal-call bindings, written by Tools/BindingGenerator from the
# descriptions in Runtime/ExportGenerated/Descriptions at build time:
#
#   ZORVA_BINDINGS_DIR                 the folder the generated files go to
#                                      (mirrors the source tree)
#   ZORVA_BINDINGS_MANAGED_SOURCES     the C# partial parts of the engine assembly
#   ZORVA_BINDINGS_REGISTRATION_SOURCE the registration rows and registrars
#   zorva_bindings                     the target that runs the generator
#
# The generator runs again whenever a description, a table or the generator
# changes, and when an implementation file comes or goes (its prototypes are
# then missing); a refusal ("file:line: reason") stops the build. It rewrites only the files whose text changed.
if(NOT TARGET zorva_bindings)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(descriptions_dir Runtime/ExportGenerated/Descriptions)
  set(implementations_dir Runtime/ExportGenerated/iPhonePlayer-armv7)
  set(generator ${CMAKE_SOURCE_DIR}/Tools/BindingGenerator/generate_bindings.py)
  set(ZORVA_BINDINGS_DIR ${CMAKE_BINARY_DIR}/generated CACHE INTERNAL "")

  file(GLOB description_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${descriptions_dir}/*.txt)
  file(GLOB implementation_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${implementations_dir}/*.cpp)
  set(managed "")
  foreach(description ${description_files})
    get_filename_component(name ${description} NAME_WE)
    if(NOT name STREQUAL "TypeMap" AND NOT name STREQUAL "RegistrationTable")
      list(APPEND managed ${ZORVA_BINDINGS_DIR}/managed/ZorvaEngine/${name}.InternalCalls.cs)
    endif()
  endforeach()
  set(prototypes "")
  foreach(implementation ${implementation_files})
    get_filename_component(name ${implementation} NAME_WE)
    list(APPEND prototypes ${ZORVA_BINDINGS_DIR}/${implementations_dir}/${name}.generated.h)
  endforeach()
  set(ZORVA_BINDINGS_MANAGED_SOURCES ${managed} CACHE INTERNAL "")
  set(ZORVA_BINDINGS_REGISTRATION_SOURCE ${ZORVA_BINDINGS_DIR}/Runtime/ExportGenerated/InternalCallRegistration.cpp CACHE INTERNAL "")

  set(stamp ${ZORVA_BINDINGS_DIR}/bindings.stamp)
  add_custom_command(OUTPUT ${stamp}
    BYPRODUCTS ${managed} ${prototypes} ${ZORVA_BINDINGS_REGISTRATION_SOURCE}
    COMMAND ${Python3_EXECUTABLE} ${generator}
      --descriptions ${descriptions_dir}
      --implementations ${implementations_dir}
      --output ${ZORVA_BINDINGS_DIR}
      --stamp ${stamp}
    DEPENDS ${generator} ${description_files}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    COMMENT "Generating the internal-call bindings"
    VERBATIM)
  add_custom_target(zorva_bindings DEPENDS ${stamp})
endif()
