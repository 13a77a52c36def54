# The reference rays and meshes use Bullet directly, in a world of the
# benchmark's own.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
target_link_libraries(${BENCH_TARGET} PRIVATE PkgConfig::BULLET)
target_sources(${BENCH_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Support/ClassRegistryStartup.cpp)
