#pragma once
// A texture of any dimension and size for the property and texture
// environment tests, registered under Texture when the program starts.
#include "Runtime/Graphics/Texture.h"

class VorlexTestTexture : public Texture
{
public:
    enum { kClassID = 197 };
    VorlexTestTexture(BaseAllocator* allocator, int mode) : Texture(allocator, mode) {}
    static void RegisterClass();
    int GetClassID() const override { return kClassID; }

    int GetDimension() const override { return dimension; }
    bool ExtractImage(ImageReference*, int) const override { return false; }
    int GetDataWidth() const override { return width; }
    int GetDataHeight() const override { return height; }
    bool HasMipMap() const override { return false; }
    void ApplySettings() override { Texture::ApplySettings(); }
    void ReloadToGfxDevice() override {}

    // A new texture with its texel size set; destroy it with DestroySingleObject.
    static VorlexTestTexture* Make(int dimension, int width, int height);

    int dimension = kTexDim2D;
    int width = 16;
    int height = 8;
};
