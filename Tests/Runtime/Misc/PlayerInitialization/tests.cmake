# Bundles come from the data builder; the script runtime starts on the
# engine's managed assemblies.
include(${CMAKE_SOURCE_DIR}/managed/ZorvaManaged.cmake)
target_link_libraries(${TEST_TARGET} PRIVATE zorva_databuilder)
add_dependencies(${TEST_TARGET} zorva_managed_engine)
target_compile_definitions(${TEST_TARGET} PRIVATE ZORVA_MANAGED_BUILD_DIR="${ZORVA_MANAGED_OUTPUT_DIR}")
