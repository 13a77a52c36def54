# Contexts come from EGL, and every GL entry point is looked up through it
# (Platform/GL/GLFunctions), so EGL is the only library linked; the GLES
# headers give the types.
find_package(OpenGL REQUIRED COMPONENTS EGL)
target_link_libraries(${AREA_TARGET} PUBLIC OpenGL::EGL)
