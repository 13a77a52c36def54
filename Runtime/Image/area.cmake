# PNG files are written with libpng.
find_package(PNG REQUIRED)
target_link_libraries(${AREA_TARGET} PUBLIC PNG::PNG)
