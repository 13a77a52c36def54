# The kit's sources are ENet's only users; libcrypto seals its packets and
# proves its passwords.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZORVA_ENET REQUIRED IMPORTED_TARGET libenet)
find_package(OpenSSL REQUIRED)
target_link_libraries(${AREA_TARGET} PRIVATE PkgConfig::ZORVA_ENET OpenSSL::Crypto)
