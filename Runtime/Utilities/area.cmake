# SHA-1 digests come from libcrypto.
find_package(OpenSSL REQUIRED)
target_link_libraries(${AREA_TARGET} PUBLIC OpenSSL::Crypto)
