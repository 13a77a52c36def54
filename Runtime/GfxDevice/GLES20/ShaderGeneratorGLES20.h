#pragma once
// GLSL programs that reproduce fixed-function state on OpenGL ES 2.0. The
// device condenses its cached fixed-function state into a key; a program is
// generated, compiled and linked once per distinct key, and each half once
// per distinct vertex or fragment part of the key.
#include <cstdint>
#include <string>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"

struct GLES20StateCache;

struct FFProgramKeyGLES20
{
    uint32_t colorCombiner[kMaxSupportedTextureUnits];
    uint32_t alphaCombiner[kMaxSupportedTextureUnits];
    uint8_t isCube[kMaxSupportedTextureUnits];
    int texGen[kMaxSupportedTextureUnits];
    int unitCount;
    uint8_t lighting;
    uint8_t specular;
    uint8_t onlyDirectional;
    uint8_t lightCount;
    uint8_t fogMode;
    uint8_t alphaTest;         // CompareFunction; disabled, never and always all give 0
    uint8_t useConstantColor;  // "_glesFFColor" instead of the attribute "_glesColor"
    uint8_t emissionFromVertex;
    uint8_t ambientDiffuseFromVertex;
    uint8_t reserved;

    FFProgramKeyGLES20();
};

// Only the first unitCount entries of the per-unit arrays take part.
bool operator<(const FFProgramKeyGLES20& a, const FFProgramKeyGLES20& b);
bool operator==(const FFProgramKeyGLES20& a, const FFProgramKeyGLES20& b);
// The orderings of the halves: keys equal under one share that shader.
bool VertexKeyLess(const FFProgramKeyGLES20& a, const FFProgramKeyGLES20& b);
bool FragmentKeyLess(const FFProgramKeyGLES20& a, const FFProgramKeyGLES20& b);

// A generated program: GL program name 0 when linking failed.
struct FFProgramGLES20
{
    unsigned int program;
    unsigned int vertexShader;
    unsigned int fragmentShader;
    GpuProgramParameters params;
};

FFProgramKeyGLES20 BuildFFProgramKey(const GLES20StateCache& state, bool hasVertexColorArray, int fogMode);

std::string GenerateVertexProgram(const FFProgramKeyGLES20& key);
std::string GenerateFragmentProgram(const FFProgramKeyGLES20& key);

// The cached program for the key, generated, compiled and linked on first use.
FFProgramGLES20* GetFFProgram(const FFProgramKeyGLES20& key);
// Deletes every cached shader and program and empties the caches.
void ClearFFPrograms();

struct FFProgramCacheSizes
{
    size_t programs;
    size_t vertexShaders;
    size_t fragmentShaders;
};
FFProgramCacheSizes GetFFProgramCacheSizes();
