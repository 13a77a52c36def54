#pragma once
// A cube map: six square faces of a power-of-two size, one image each, in
// the order +X, -X, +Y, -Y, +Z, -Z. It keeps its pixels whatever its
// readable flag says, and samples clamped.
#include "Runtime/Graphics/Texture2D.h"

class Cubemap : public Texture2D
{
    DECLARE_OBJECT_CLASS(Cubemap, Texture2D)
public:
    Cubemap(BaseAllocator* allocator, int mode);

    int GetDimension() const override { return kTexDimCUBE; }
    void UploadTexture(bool reload) override;
    // Width and height equal powers of two; the image count is always 6.
    bool InitTexture(int width, int height, TextureFormat format, int flags, int imageCount) override;
};
