# The picture files of the image-loading tests and the image fuzzer's seeds,
# written at build time by a small program over libpng and libjpeg
# (Tests/Support/MakeImageFixtures.c). zorva_image_fixtures(<target> <folder>)
# adds a target that writes them into the folder.
set(ZORVA_IMAGE_FIXTURE_FILES
  palette-transparent.png grey16-transparent.png grey4.png interlaced.png gamma.png one-pixel.png
  colour.jpg grey.jpg progressive.jpg truncated.jpg cmyk.jpg seven-bytes.png empty.bin)

function(zorva_image_fixtures target folder)
  if(NOT TARGET zorva_make_image_fixtures)
    find_package(PNG REQUIRED)
    find_package(JPEG REQUIRED)
    add_executable(zorva_make_image_fixtures ${CMAKE_SOURCE_DIR}/Tests/Support/MakeImageFixtures.c)
    target_compile_options(zorva_make_image_fixtures PRIVATE -Wall -Wextra)
    target_link_libraries(zorva_make_image_fixtures PRIVATE PNG::PNG JPEG::JPEG)
  endif()
  set(outputs "")
  foreach(name ${ZORVA_IMAGE_FIXTURE_FILES})
    list(APPEND outputs ${folder}/${name})
  endforeach()
  add_custom_command(OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND zorva_make_image_fixtures ${folder}
    DEPENDS zorva_make_image_fixtures
    COMMENT "Writing the picture fixtures into ${folder}")
  add_custom_target(${target} DEPENDS ${outputs})
endfunction()
