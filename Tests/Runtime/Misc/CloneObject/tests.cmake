# Clones are checked through the serialized-file test fixtures.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/Serialize/SerializeTestSupport.cpp)
