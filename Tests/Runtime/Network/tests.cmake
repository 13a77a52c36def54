# The scene start-up shared with the other scene test programs, the kit
# tests' helpers (bounded waits, the network services as child processes)
# and the services themselves.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/GameCode/SceneTestEnvironment.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Platform/Network/KitTestSupport.cpp)
add_dependencies(${TEST_TARGET} zorva-netservices)
target_compile_definitions(${TEST_TARGET} PRIVATE ZORVA_NETSERVICES_PROGRAM="$<TARGET_FILE:zorva-netservices>")
