# The default game bundle's data files are the body's content; the stream
# is packed with the writer.
target_link_libraries(${BENCH_TARGET} PRIVATE zorva_zorvaweb_writer)
add_dependencies(${BENCH_TARGET} zorva_default_bundle)
target_compile_definitions(${BENCH_TARGET} PRIVATE ZORVA_BENCH_BUNDLE_DIR="${ZORVA_DEFAULT_BUNDLE_DIR}")
