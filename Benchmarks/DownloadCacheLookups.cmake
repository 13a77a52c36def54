# The plain side hashes with libcrypto itself.
find_package(OpenSSL REQUIRED)
target_link_libraries(${BENCH_TARGET} PRIVATE OpenSSL::Crypto)
