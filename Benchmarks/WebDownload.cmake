# The download benchmark runs the tests' loopback server and, for its
# reference, libcurl's own easy transfer.
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
target_sources(${BENCH_TARGET} PRIVATE
  ${CMAKE_SOURCE_DIR}/Tests/Support/WebTestServer.cpp
  ${CMAKE_SOURCE_DIR}/Tests/Support/ChildProcess.cpp)
target_compile_definitions(${BENCH_TARGET} PRIVATE ZORVA_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/Tests/Fixtures")
target_link_libraries(${BENCH_TARGET} PRIVATE CURL::libcurl OpenSSL::Crypto)
