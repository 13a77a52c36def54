/*
 * Stores the shader library's and the platform's function tables for the ES 2.0 device; each
 * setter swaps a whole set and returns the old one by value, so that a caller can put it back
 * later.
 */
#include "Runtime/GfxDevice/GLES20/GLES20Hooks.h"

namespace
{
GLES20ShaderLibraryHooks gShaderLibraryHooks = {};
GLES20PlatformHooks gPlatformHooks = {};
} // namespace

GLES20ShaderLibraryHooks SetGLES20ShaderLibraryHooks(const GLES20ShaderLibraryHooks& hooks)
{
    GLES20ShaderLibraryHooks previous = gShaderLibraryHooks;
    gShaderLibraryHooks = hooks;
    return previous;
}

const GLES20ShaderLibraryHooks& GetGLES20ShaderLibraryHooks()
{
    return gShaderLibraryHooks;
}

GLES20PlatformHooks SetGLES20PlatformHooks(const GLES20PlatformHooks& hooks)
{
    GLES20PlatformHooks previous = gPlatformHooks;
    gPlatformHooks = hooks;
    return previous;
}

const GLES20PlatformHooks& GetGLES20PlatformHooks()
{
    return gPlatformHooks;
}
