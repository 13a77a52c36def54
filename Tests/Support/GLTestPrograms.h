#pragma once
// GLSL programs of the tests' own, for drawing what GL holds without the
// engine's devices; on the current context.
#include "Platform/GL/GLFunctions.h"

// A compiled shader; a test failure when it does not compile.
GLuint CompileShaderForTest(GLenum kind, const char* text);
// A linked program of the two shaders, attribute 0 named "position"; a test
// failure when it does not link.
GLuint LinkProgramForTest(const char* vertexShader, const char* fragmentShader);
