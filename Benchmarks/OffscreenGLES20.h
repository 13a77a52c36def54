#pragma once
// A current OpenGL ES 2.0 context drawing into a small framebuffer of its
// own, for the benchmarks that run the ES 2.0 device on the software renderer.
#include <memory>

#include "Platform/GL/GLContext.h"
#include "Platform/GL/GLDrawableLayer.h"
#include "Platform/GL/GLFunctions.h"

// Null when the system offers no such context. The framebuffer lives as
// long as the context.
inline std::unique_ptr<GLContext> MakeOffscreenGLES20Context(int width, int height)
{
    std::unique_ptr<GLContext> context = GLContext::Create(kGLContextAPIOpenGLES2);
    if (!context || !GLContext::SetCurrent(context.get()))
        return nullptr;
    GLDrawableLayer layer((float)width, (float)height, 1);
    GLuint framebuffer = 0, color = 0;
    gGL.glGenFramebuffers(1, &framebuffer);
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gGL.glGenRenderbuffers(1, &color);
    gGL.glBindRenderbuffer(GL_RENDERBUFFER, color);
    if (!context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &layer))
        return nullptr;
    gGL.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    return context;
}
