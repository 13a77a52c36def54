# The engine entry starts the script runtime.
include(${CMAKE_SOURCE_DIR}/managed/ZorvaManaged.cmake)
target_link_libraries(${AREA_TARGET} PUBLIC zorva_mono)
