# The benchmark parses the shader texts of the test fixtures.
target_compile_definitions(${BENCH_TARGET} PRIVATE ZORVA_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/Tests/Fixtures")
