# pixman is the reference for pixel conversion (tests only; the engine
# never links it).
find_package(PkgConfig REQUIRED)
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::PIXMAN)
