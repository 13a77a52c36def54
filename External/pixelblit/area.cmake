# The per-pixel loops are written to be vectorised, which GCC does fully
# only at -O3.
target_compile_options(${AREA_TARGET} PRIVATE -O3)
