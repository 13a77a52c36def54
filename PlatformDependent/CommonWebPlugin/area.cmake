# The LZMA SDK's decoder, compiled from the lzma-dev package's include
# folder (the package ships sources, no library).
find_path(ZORVA_LZMA_SDK_DIR LzmaDec.c PATHS /usr/include/lzma NO_DEFAULT_PATH REQUIRED)
target_sources(${AREA_TARGET} PRIVATE ${ZORVA_LZMA_SDK_DIR}/LzmaDec.c)
# The areas share one C++ precompiled header; the SDK is C.
set_source_files_properties(${ZORVA_LZMA_SDK_DIR}/LzmaDec.c PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
