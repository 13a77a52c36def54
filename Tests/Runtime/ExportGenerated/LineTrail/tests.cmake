# Scripts' line and trail renderers: the script host.
include(${CMAKE_SOURCE_DIR}/Tests/Runtime/Mono/tests.cmake)
