# The shader language: the scanner comes from flex and the grammar from bison,
# both generated into the build tree and compiled as C++ with the area.
find_package(FLEX 2.6 REQUIRED)
find_package(BISON 3.0 REQUIRED)

set(vorlex_generated ${CMAKE_BINARY_DIR}/External/vorlex/Library)
file(MAKE_DIRECTORY ${vorlex_generated})
BISON_TARGET(VorlexGrammar ${AREA_DIR}/Library/ShaderGrammar.y ${vorlex_generated}/ShaderGrammar.cpp
  DEFINES_FILE ${vorlex_generated}/ShaderGrammar.h)
FLEX_TARGET(VorlexScanner ${AREA_DIR}/Library/ShaderScanner.l ${vorlex_generated}/ShaderScanner.cpp)
ADD_FLEX_BISON_DEPENDENCY(VorlexScanner VorlexGrammar)

target_sources(${AREA_TARGET} PRIVATE ${BISON_VorlexGrammar_OUTPUTS} ${FLEX_VorlexScanner_OUTPUTS})
target_include_directories(${AREA_TARGET} PRIVATE ${vorlex_generated})
# Log lines name the generated files by their sources.
set_property(SOURCE ${vorlex_generated}/ShaderGrammar.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS "ZORVA_SOURCE_PATH=\"External/vorlex/Library/ShaderGrammar\"")
set_property(SOURCE ${vorlex_generated}/ShaderScanner.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS "ZORVA_SOURCE_PATH=\"External/vorlex/Library/ShaderScanner\"")
