# The audio kit mixes with OpenAL Soft and decodes with libsndfile; no other
# area sees their headers.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZORVA_OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(ZORVA_SNDFILE REQUIRED IMPORTED_TARGET sndfile)
target_link_libraries(${AREA_TARGET} PRIVATE PkgConfig::ZORVA_OPENAL PkgConfig::ZORVA_SNDFILE)
