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
    gGL.glBindAttribLocation(program, 0, "position");
    gGL.glLinkProgram(program);
    gGL.glDeleteShader(vs);
    gGL.glDeleteShader(fs);
    GLint ok = 0;
    gGL.glGetProgramiv(program, GL_LINK_STATUS, &ok);
    EXPECT_TRUE(ok);
    return program;
}
