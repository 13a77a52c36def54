# The desktop window (DesktopWindow.cpp) is SDL2's; no other area sees its
# headers.
find_package(SDL2 REQUIRED)
target_link_libraries(${AREA_TARGET} PRIVATE SDL2::SDL2)
# The desktop window's display connection is watched through Xlib itself
# (DesktopDisplayWatch.cpp), the library SDL2's X11 driver loads.
find_package(X11 REQUIRED)
target_link_libraries(${AREA_TARGET} PRIVATE X11::X11)
