/*
 * Builds GLSL programs and draws with them by calling gGL directly. LinkProgramForTest fixes
 * "position" to attribute 0, the slot CoverViewportForTest feeds its quad through. Compile and
 * link failures are recorded without stopping, so a name is returned either way, and the caller
 * owns it.
 */
#include "Tests/Support/GLTestPrograms.h"

#include <gtest/gtest.h>

GLuint CompileShaderForTest(GLenum kind, const char* text)
{
    GLuint shader = gGL.glCreateShader(kind);
    gGL.glShaderSource(shader, 1, &text, nullptr);
    gGL.glCompileShader(shader);
    GLint ok = 0;
    gGL.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    EXPECT_TRUE(ok) << text;
    return shader;
}

GLuint LinkProgramForTest(const char* vertexShader, const char* fragmentShader)
{
    GLuint program = gGL.glCreateProgram();
    GLuint vs = CompileShaderForTest(GL_VERTEX_SHADER, vertexShader);
    GLuint fs = CompileShaderForTest(GL_FRAGMENT_SHADER, fragmentShader);
    gGL.glAttachShader(program, vs);
    gGL.glAttachShader(program, fs);
    // Takes effect only at the next link, so it must precede glLinkProgram.
    gGL.glBindAttribLocation(program, 0, "position");
    gGL.glLinkProgram(program);
    // GL keeps attached shaders alive until the program lets go of them.
    gGL.glDeleteShader(vs);
    gGL.glDeleteShader(fs);
    GLint ok = 0;
    gGL.glGetProgramiv(program, GL_LINK_STATUS, &ok);
    EXPECT_TRUE(ok);
    return program;
}

void CoverViewportForTest(GLuint program, int width, int height, float depth)
{
    static const float kQuad[] = { -1, -1, 1, -1, -1, 1, 1, 1 };
    gGL.glViewport(0, 0, width, height);
    gGL.glDisable(GL_BLEND);
    gGL.glDisable(GL_CULL_FACE);
    gGL.glDisable(GL_SCISSOR_TEST);
    gGL.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gGL.glUseProgram(program);
    // GL ignores location -1, so a program without the uniform works too.
    gGL.glUniform1fv(gGL.glGetUniformLocation(program, "depth"), 1, &depth);
    // With no buffer bound, kQuad is read as a client memory address.
    gGL.glBindBuffer(GL_ARRAY_BUFFER, 0);
    for (GLuint attribute = 1; attribute < 8; ++attribute)
        gGL.glDisableVertexAttribArray(attribute);
    gGL.glEnableVertexAttribArray(0);
    gGL.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kQuad);
    gGL.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gGL.glUseProgram(0);
}
