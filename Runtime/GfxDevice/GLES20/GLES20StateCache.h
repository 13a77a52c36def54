#pragma once
// The OpenGL ES 2.0 device's mirror of GL state, and the fixed-function state
// it keeps as data for generated programs. Unset fields hold -1, a value no
// real state has, so the next setter always issues its GL call.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/Matrix4x4.h"

enum
{
    kGLES20MaxLights = 4,
    kGLES20Unset = -1,
};

struct GLES20TextureUnitState
{
    int textureID;
    int dimension;
    uint32_t colorCombiner;   // all bits set: unset
    uint32_t alphaCombiner;
    float constantColor[4];
    int texGen;               // TexGenMode, -1 unset
    Matrix4x4f matrix;
    float bias;
    bool identityMatrix;
    bool texGenFromPosition;
    bool texGenFromNormal;

    void Invalidate();
};

struct GLES20StateCache
{
    unsigned int framebuffer;  // the device's framebuffer for render textures; kept across invalidation
    int depthFunc;             // GL function in force; GL_NEVER means depth test off
    int depthWrite;
    int blending;
    int srcBlend, destBlend, srcBlendAlpha, destBlendAlpha;
    int alphaFunc;             // CompareFunction for generated programs
    float alphaValue;
    int culling;
    bool appBackfaceMode;      // the per-object flip
    bool userBackfaceMode;     // the script-level flip
    int normalization;
    int scissor;
    bool lighting;
    bool separateSpecular;
    float matDiffuse[4], matAmbient[4], matSpecular[4], matEmissive[4];
    float matShininess;
    float ambient[4];
    int colorMaterial;
    float offsetFactor, offsetUnits;
    int colorWriteMask;
    float color[4];
    GLES20TextureUnitState textures[kMaxSupportedTextureUnits];
    int textureCount;          // units in use
    int activeTextureUnit;
    uint32_t texGenPositionMask;
    uint32_t texGenNormalMask;
    int vertexLightCount;
    int lightTypes[kGLES20MaxLights];
    int currentProgram;        // last program given to glUseProgram

    GLES20StateCache();
    // Everything but the framebuffer back to its reset value.
    void Invalidate();
};
