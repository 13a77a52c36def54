# The yardsticks: the ETC1 library's decoder and pixman (benchmarks only;
# the engine never links them).
find_path(ETC1_INCLUDE_DIR android/ETC1/etc1.h REQUIRED)
find_library(ETC1_LIBRARY ETC1 PATH_SUFFIXES android REQUIRED)
target_include_directories(${BENCH_TARGET} PRIVATE ${ETC1_INCLUDE_DIR})
find_package(PkgConfig REQUIRED)
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
target_link_libraries(${BENCH_TARGET} PRIVATE ${ETC1_LIBRARY} PkgConfig::PIXMAN)
