# Script entry points: they take and give managed objects.
include(${CMAKE_SOURCE_DIR}/managed/ZorvaManaged.cmake)
target_link_libraries(${AREA_TARGET} PUBLIC zorva_mono)
