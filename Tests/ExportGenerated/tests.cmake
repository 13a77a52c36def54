include(${CMAKE_SOURCE_DIR}/Tests/Runtime/Mono/tests.cmake)

# Binding definitions against their generated prototypes: the compile of a
# fixture binding file as declared, with a definition whose signature differs,
# and with a definition no description declares.
set(binding_compile ${CMAKE_CXX_COMPILER} -std=c++17 -fsyntax-only -Werror=missing-declarations
  -I${CMAKE_SOURCE_DIR} -I${ZORVA_BINDINGS_DIR} -I${ZORVA_MONO_INCLUDE_DIR}
  ${ZORVA_FIXTURES_DIR}/Bindings/DefinitionAgainstPrototype.cpp)
add_test(NAME BindingDefinition.AsDeclaredCompiles COMMAND ${binding_compile})
# The two refusals pass only on the compiler's own error for them.
add_test(NAME BindingDefinition.WithAnotherSignatureDoesNotCompile COMMAND ${binding_compile} -DZORVA_DEFINITION_DIFFERS)
set_tests_properties(BindingDefinition.WithAnotherSignatureDoesNotCompile PROPERTIES
  PASS_REGULAR_EXPRESSION "error: conflicting declaration of C function[^\n]*ZorvaEngine_Behaviour_set_enabled")
add_test(NAME BindingDefinition.WithoutADescriptionDoesNotCompile COMMAND ${binding_compile} -DZORVA_DEFINITION_UNDECLARED)
set_tests_properties(BindingDefinition.WithoutADescriptionDoesNotCompile PROPERTIES
  PASS_REGULAR_EXPRESSION "error: no previous declaration for[^\n]*ZorvaEngine_Behaviour_get_isActiveAndEnabled")
