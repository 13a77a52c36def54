# Cached bundles are read back into the loading tests' objects.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/Serialize/Loading/LoadingTestSupport.cpp)
