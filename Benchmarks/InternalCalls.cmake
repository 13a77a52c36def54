# The managed loops the internal-call benchmark runs, against the engine assembly.
include(${CMAKE_SOURCE_DIR}/managed/ZorvaManaged.cmake)
set(bench_managed_dir ${CMAKE_CURRENT_BINARY_DIR}/Managed)
zorva_add_managed_assembly(zorva_bench_internal_calls ${bench_managed_dir}/InternalCallBench.dll
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/InternalCalls.cs
  REFERENCES ${ZORVA_ENGINE_ASSEMBLY})
add_dependencies(zorva_bench_internal_calls zorva_managed_engine)
add_dependencies(${BENCH_TARGET} zorva_bench_internal_calls)
target_compile_definitions(${BENCH_TARGET} PRIVATE
  ZORVA_MANAGED_BUILD_DIR="${ZORVA_MANAGED_OUTPUT_DIR}"
  ZORVA_BENCH_MANAGED_DIR="${bench_managed_dir}")
