# Textures load PNG and JPEG pictures, and images are encoded as PNG, with
# libpng and libjpeg-turbo.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
target_link_libraries(${AREA_TARGET} PUBLIC PNG::PNG JPEG::JPEG)
