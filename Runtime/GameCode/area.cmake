# A behaviour joins an update list only when it has the operation that list
# calls. GCC would guess the base class's empty operation at every call of a
# pass and pay a load and a compare for a guess that never holds.
set_property(SOURCE ${AREA_DIR}/Behaviour.cpp APPEND PROPERTY COMPILE_OPTIONS
  $<$<CXX_COMPILER_ID:GNU>:-fno-devirtualize-speculatively>)
