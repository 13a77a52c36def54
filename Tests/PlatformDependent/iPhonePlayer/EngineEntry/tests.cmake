# The start-up fixtures are shared with the player initialisation tests.
include(${CMAKE_SOURCE_DIR}/managed/ZorvaManaged.cmake)
target_sources(${TEST_TARGET} PRIVATE
  ${CMAKE_SOURCE_DIR}/Tests/Runtime/Misc/PlayerInitialization/EngineStartupTestSupport.cpp)
target_link_libraries(${TEST_TARGET} PRIVATE zorva_databuilder)
add_dependencies(${TEST_TARGET} zorva_managed_engine)
target_compile_definitions(${TEST_TARGET} PRIVATE ZORVA_MANAGED_BUILD_DIR="${ZORVA_MANAGED_OUTPUT_DIR}")
