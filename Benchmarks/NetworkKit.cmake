# The reference: ENet alone, sending the same messages between two hosts.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZORVA_BENCH_ENET REQUIRED IMPORTED_TARGET libenet)
target_link_libraries(${BENCH_TARGET} PRIVATE PkgConfig::ZORVA_BENCH_ENET)
