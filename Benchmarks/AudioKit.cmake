# The references: OpenAL Soft rendering the same sources directly, and
# libsndfile decoding the same bytes alone.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZORVA_BENCH_OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(ZORVA_BENCH_SNDFILE REQUIRED IMPORTED_TARGET sndfile)
target_link_libraries(${BENCH_TARGET} PRIVATE PkgConfig::ZORVA_BENCH_OPENAL PkgConfig::ZORVA_BENCH_SNDFILE)
