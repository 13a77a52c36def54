# The players are kit peers of the kit tests' support.
target_sources(${BENCH_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Support/ClassRegistryStartup.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Platform/Network/KitTestSupport.cpp ${CMAKE_SOURCE_DIR}/Tests/Support/ChildProcess.cpp)
