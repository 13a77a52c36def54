# The kit's sources are Bullet's only users (single precision: the
# "bullet" package; "bullet-float64" is the double build and is never mixed in).
find_package(PkgConfig REQUIRED)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
target_link_libraries(${AREA_TARGET} PRIVATE PkgConfig::BULLET)
