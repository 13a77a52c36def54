# The device's run loop, clock and key window as the shell tests set them up.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Platform/Shell/ShellTestSupport.cpp)
