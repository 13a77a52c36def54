# The reference sweeps and chain live in Bullet worlds of the benchmark's own or the kit's.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
target_link_libraries(${BENCH_TARGET} PRIVATE PkgConfig::BULLET)
target_sources(${BENCH_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Support/ClassRegistryStartup.cpp)
