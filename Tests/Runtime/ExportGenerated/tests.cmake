include(${CMAKE_SOURCE_DIR}/Tests/Runtime/Mono/tests.cmake)

# Binding definitions against their generated prototypes: the compile of a
# fixture binding file as declared, with a definition whose signature differs,
# and with a definition no description declares.
# gcc names a definition without a declaration -Wmissing-declarations, clang
# -Wmissing-prototypes; each words the two errors its own way.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(binding_undeclared_flag -Werror=missing-prototypes)
  set(binding_differs_error "error: conflicting types for")
  set(binding_undeclared_error "error: no previous prototype for function")
else()
  set(binding_undeclared_flag -Werror=missing-declarations)
  set(binding_differs_error "error: conflicting declaration of C function")
  set(binding_undeclared_error "error: no previous declaration for")
endif()
set(binding_compile ${CMAKE_CXX_COMPILER} -std=c++17 -fsyntax-only ${binding_undeclared_flag}
  -I${CMAKE_SOURCE_DIR} -I${ZORVA_BINDINGS_DIR} -I${ZORVA_MONO_INCLUDE_DIR}
  ${ZORVA_FIXTURES_DIR}/Bindings/DefinitionAgainstPrototype.cpp)
add_test(NAME BindingDefinition.AsDeclaredCompiles COMMAND ${binding_compile})
# The two refusals pass only on the compiler's own error for them.
add_test(NAME BindingDefinition.WithAnotherSignatureDoesNotCompile COMMAND ${binding_compile} -DZORVA_DEFINITION_DIFFERS)
set_tests_properties(BindingDefinition.WithAnotherSignatureDoesNotCompile PROPERTIES
  PASS_REGULAR_EXPRESSION "${binding_differs_error}[^\n]*ZorvaEngine_Behaviour_set_enabled")
add_test(NAME BindingDefinition.WithoutADescriptionDoesNotCompile COMMAND ${binding_compile} -DZORVA_DEFINITION_UNDECLARED)
set_tests_properties(BindingDefinition.WithoutADescriptionDoesNotCompile PROPERTIES
  PASS_REGULAR_EXPRESSION "${binding_undeclared_error}[^\n]*ZorvaEngine_Behaviour_get_isActiveAndEnabled")
# The binding tests call the implementations through their generated prototypes.
target_include_directories(${TEST_TARGET} PRIVATE ${ZORVA_BINDINGS_DIR})
