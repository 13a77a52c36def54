#pragma once
// GLSL programs of the tests' own, for drawing what GL holds without the
// engine's devices; on the current context.
#include "Platform/GL/GLFunctions.h"

// A compiled shader; a test failure when it does not compile.
GLuint CompileShaderForTest(GLenum kind, const char* text);
// A linked program of the two shaders, attribute 0 named "position"; a test
// failure when it does not link.
GLuint LinkProgramForTest(const char* vertexShader, const char* fragmentShader);
// Covers the viewport (0, 0, width, height) with a quad of the program at
// the depth (a "depth" uniform, when the program has one), without
// blending, culling or scissor, writing every channel.
void CoverViewportForTest(GLuint program, int width, int height, float depth = 0.0f);
