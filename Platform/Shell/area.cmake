# The desktop window (DesktopWindow.cpp) is SDL2's; no other area sees its
# headers.
find_package(SDL2 REQUIRED)
target_link_libraries(${AREA_TARGET} PRIVATE SDL2::SDL2)
