#pragma once
// A volume texture: one image a depth slice, width, height and depth powers
// of two. OpenGL ES has no volume textures, so it never reaches the GPU here.
#include "Runtime/Graphics/Texture2D.h"

class Texture3D : public Texture2D
{
    DECLARE_OBJECT_CLASS(Texture3D, Texture2D)
public:
    Texture3D(BaseAllocator* allocator, int mode);

    int GetDimension() const override { return kTexDim3D; }
    int GetDepth() const { return m_ImageCount; }
    void UploadTexture(bool reload) override;
    // The image count is the depth.
    bool InitTexture(int width, int height, TextureFormat format, int flags, int depth) override;
};
