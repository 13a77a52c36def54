# The ETC1 library's decoder is the reference for ETC1 decoding (tests only;
# the engine never links it).
find_path(ETC1_INCLUDE_DIR android/ETC1/etc1.h REQUIRED)
find_library(ETC1_LIBRARY ETC1 PATH_SUFFIXES android REQUIRED)
target_include_directories(${TEST_TARGET} PRIVATE ${ETC1_INCLUDE_DIR})
target_link_libraries(${TEST_TARGET} PRIVATE ${ETC1_LIBRARY})

# The image-loading tests read the picture files the build writes.
add_dependencies(${TEST_TARGET} zorva_test_image_fixtures)
target_compile_definitions(${TEST_TARGET} PRIVATE ZORVA_IMAGE_FIXTURES_DIR="${ZORVA_IMAGE_FIXTURES_DIR}")
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
target_link_libraries(${TEST_TARGET} PRIVATE PNG::PNG JPEG::JPEG)
