# The script message queue converts its arguments into managed values.
include(${CMAKE_SOURCE_DIR}/managed/ZorvaManaged.cmake)
target_link_libraries(${AREA_TARGET} PUBLIC zorva_mono)
