# The cache tests' support; this program also runs under ThreadSanitizer
# (scripts/run-tsan-tests.sh).
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Runtime/Misc/CachingManager/CacheTestSupport.cpp)
