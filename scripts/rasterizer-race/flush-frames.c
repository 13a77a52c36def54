// Frames of eight flat triangles into a 480 x 320 renderbuffer on the
// software rasterizer, outside the engine. Mode 0 ends each frame with a
// flush and holds no fence at all; mode 1 does what the player's present
// does for a frame nobody reads (a fence, a flush, a wait on the fence two
// frames back and its deletion). Run under probe.c with LP_NUM_THREADS=1
// and PROBE_DELAY_US=100, both report workers unlocking fences the drawing
// thread has destroyed.
// Build: cc -O2 -o flush-frames flush-frames.c -lEGL -lGLESv2
// Usage: flush-frames FRAMES MODE
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? atoi(argv[1]) : 2000;
    const int mode = argc > 2 ? atoi(argv[2]) : 0;
    PFNEGLGETPLATFORMDISPLAYEXTPROC get = (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    EGLDisplay display = get(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, NULL);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, NULL, NULL) || !eglBindAPI(EGL_OPENGL_ES_API))
        return 1;
    const EGLint configAttributes[] = { EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE };
    EGLConfig config;
    EGLint count;
    eglChooseConfig(display, configAttributes, &config, 1, &count);
    const EGLint contextAttributes[] = { EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE };
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
        return 1;
    GLuint framebuffer, renderbuffer;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 480, 320);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    const char* vertexText = "attribute vec2 p; void main() { gl_Position = vec4(p, 0.0, 1.0); }";
    const char* fragmentText = "precision mediump float; uniform vec4 k; void main() { gl_FragColor = k; }";
    GLuint vertex = glCreateShader(GL_VERTEX_SHADER);
    glShaderSource(vertex, 1, &vertexText, NULL);
    glCompileShader(vertex);
    GLuint fragment = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(fragment, 1, &fragmentText, NULL);
    glCompileShader(fragment);
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glBindAttribLocation(program, 0, "p");
    glLinkProgram(program);
    glUseProgram(program);
    const GLint colour = glGetUniformLocation(program, "k");
    const float triangle[] = { -1, -1, 1, -1, 0, 1 };
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, triangle);
    GLsync older = 0, newer = 0;
    for (int i = 0; i < frames; ++i)
    {
        glClearColor((float)(i & 255) / 255.0f, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        for (int t = 0; t < 8; ++t)
        {
            glUniform4f(colour, (float)t / 8.0f, 0.5f, 0.2f, 1);
            glDrawArrays(GL_TRIANGLES, 0, 3);
        }
        if (mode == 0)
        {
            glFlush();
            continue;
        }
        GLsync done = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        glFlush();
        if (older != 0)
        {
            glClientWaitSync(older, 0, ~0ull);
            glDeleteSync(older);
        }
        older = newer;
        newer = done;
    }
    glFinish();
    printf("%d frames on %s\n", frames, (const char*)glGetString(GL_RENDERER));
    return 0;
}
