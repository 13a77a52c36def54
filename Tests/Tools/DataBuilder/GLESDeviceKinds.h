#pragma once
// The two OpenGL ES devices the builder's pixel tests run on, as the types
// of a typed test: each names its context API, makes its device and clears
// what the device left behind once it is gone.
#include <string>

#include <gtest/gtest.h>

#include "Platform/GL/GLContext.h"
#include "Runtime/GfxDevice/GLES20/ShaderGeneratorGLES20.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"

struct GLES20Device
{
    static const int kAPI = kGLContextAPIOpenGLES2;
    static GfxDevice* Create() { return CreateGfxDeviceGLES20(); }
    static void Destroyed() { ClearFFPrograms(); }
};
struct GLES11Device
{
    static const int kAPI = kGLContextAPIOpenGLES1;
    static GfxDevice* Create() { return CreateGfxDeviceGLES(); }
    static void Destroyed() {}
};

typedef ::testing::Types<GLES20Device, GLES11Device> GLESDevices;
class GLESDeviceNames
{
public:
    template<class T> static std::string GetName(int) { return T::kAPI == kGLContextAPIOpenGLES2 ? "GLES20" : "GLES11"; }
};
