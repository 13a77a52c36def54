# The kit tests' peers and waits.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Platform/Network/KitTestSupport.cpp)
