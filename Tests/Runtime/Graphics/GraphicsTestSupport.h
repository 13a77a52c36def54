#pragma once
// Shared by the texture and image tests: a concrete texture class with a
// test class ID, registered under Texture when the program starts, and the
// order in which textures were told to reload.
#include <vector>

#include "Runtime/Graphics/Texture.h"

class TestTexture : public Texture
{
public:
    enum { kClassID = 199 };
    TestTexture(BaseAllocator* allocator, int mode) : Texture(allocator, mode) {}
    static void RegisterClass();
    int GetClassID() const override { return kClassID; }

    int GetDimension() const override { return kTexDim2D; }
    bool ExtractImage(ImageReference*, int) const override { return false; }
    int GetDataWidth() const override { return 16; }
    int GetDataHeight() const override { return 8; }
    bool HasMipMap() const override { return false; }
    void ApplySettings() override { Texture::ApplySettings(); }
    void ReloadToGfxDevice() override;
};

// Instance IDs, in the order ReloadToGfxDevice reached them.
std::vector<int>& ReloadLog();
