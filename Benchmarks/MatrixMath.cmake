# Eigen's fixed-size 4x4 is the yardstick for the engine's matrix product and inverse.
find_package(Eigen3 REQUIRED NO_MODULE)
target_link_libraries(${BENCH_TARGET} PRIVATE Eigen3::Eigen)
