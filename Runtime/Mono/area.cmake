# The embedded script runtime and the managed engine assembly it loads.
include(${CMAKE_SOURCE_DIR}/managed/ZorvaManaged.cmake)
target_link_libraries(${AREA_TARGET} PUBLIC zorva_mono)
add_dependencies(${AREA_TARGET} zorva_managed_engine)
