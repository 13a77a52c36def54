# Eigen serves only as an independent oracle in the math tests.
find_package(Eigen3 REQUIRED NO_MODULE)
target_link_libraries(${TEST_TARGET} PRIVATE Eigen3::Eigen)
