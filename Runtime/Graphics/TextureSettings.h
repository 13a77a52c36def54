#pragma once
// The sampler settings every texture carries and the process-wide
// anisotropic filtering mode that bounds them (main thread).
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct GLTextureSettings
{
    int m_FilterMode = kTexFilterBilinear;  // 0 point, 1 bilinear, 2 trilinear
    int m_Aniso = 1;                        // requested level; 0 turns anisotropy off for the texture
    float m_MipBias = 0.0f;                 // handed to the texture environments, not to the device
    int m_WrapMode = kTexWrapRepeat;        // 0 repeat, 1 clamp

    static const char* GetTypeString() { return "GLTextureSettings"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FilterMode, "m_FilterMode");
        transfer.Transfer(m_Aniso, "m_Aniso");
        transfer.Transfer(m_MipBias, "m_MipBias");
        transfer.Transfer(m_WrapMode, "m_WrapMode");
    }

    // Filter mode into 0..2, wrap mode into 0..1.
    void CheckConsistency();
    // The anisotropy the device gets: 1 when the texture turns it off or
    // samples points, else the level held inside the user range.
    int GetEffectiveAniso() const;
    // Hands the settings to the device when it knows the texture.
    void Apply(TextureID textureID, int dimension, bool hasMipMap) const;
};

enum AnisotropicFilteringMode
{
    kAnisotropicDisable = 0,      // every texture gets anisotropy 1
    kAnisotropicEnable = 1,       // each texture's own level, at most 16
    kAnisotropicForceEnable = 2,  // at least 9, at most 16
};

// The user anisotropy range the mode sets: 1 and 16 at start.
extern int gUserMinAniso;
extern int gUserMaxAniso;

int GetAnisotropicFilteringMode();
// On a change of mode: sets the user range and re-applies the sampler
// settings of every loaded texture.
void SetAnisotropicFilteringMode(int mode);
