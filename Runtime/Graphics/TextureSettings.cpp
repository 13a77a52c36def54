/*
 * Clamps a texture's sampler settings, works out the anisotropy it may use and passes the result
 * to the device. The two user bounds are shared by the whole process and read at each Apply, so a
 * new mode reaches the device only when settings are applied again, which the mode setter does for
 * the textures it finds.
 */
#include "Runtime/Graphics/TextureSettings.h"

#include <algorithm>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Utilities/LogAssert.h"

int gUserMinAniso = 1;
int gUserMaxAniso = 16;

namespace
{
int gAnisotropicFilteringMode = kAnisotropicEnable;
}

void GLTextureSettings::CheckConsistency()
{
    m_FilterMode = std::clamp(m_FilterMode, int(kTexFilterNearest), int(kTexFilterTrilinear));
    m_WrapMode = std::clamp(m_WrapMode, int(kTexWrapRepeat), int(kTexWrapClamp));
}

int GLTextureSettings::GetEffectiveAniso() const
{
    // Tested before the range, so the forced minimum of 9 does not reach these textures: in force
    // mode a requested 0 gives 1, while 4 gives 9.
    if (m_Aniso == 0 || m_FilterMode == kTexFilterNearest)
        return 1;
    if (m_Aniso < gUserMinAniso)
        return gUserMinAniso;
    return std::min(m_Aniso, gUserMaxAniso);
}

void GLTextureSettings::Apply(TextureID textureID, int dimension, bool hasMipMap) const
{
    // Tools and the loading thread make textures without a device.
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr || !device->IsTextureValid(textureID))
        return;
    device->SetTextureParams(textureID, dimension, TextureFilterMode(m_FilterMode), TextureWrapMode(m_WrapMode),
                            GetEffectiveAniso(), hasMipMap);
}

int GetAnisotropicFilteringMode()
{
    return gAnisotropicFilteringMode;
}

void SetAnisotropicFilteringMode(int mode)
{
    // Setting the current mode again is free: no texture is visited.
    if (mode == gAnisotropicFilteringMode)
        return;
    gAnisotropicFilteringMode = mode;
    if (mode == kAnisotropicDisable)
    {
        gUserMinAniso = 1;
        gUserMaxAniso = 1;
    }
    else if (mode == kAnisotropicForceEnable)
    {
        gUserMinAniso = 9;
        gUserMaxAniso = 16;
    }
    else
    {
        gUserMinAniso = 1;
        gUserMaxAniso = 16;
    }
    if (gUserMinAniso < 1)
        ErrorString("gUserMinAniso < 1");
    if (gUserMaxAniso > 16)
        ErrorString("gUserMaxAniso > 16");

    std::vector<Texture*> textures;
    Object::FindObjectsOfType(textures);
    for (Texture* texture : textures)
        texture->ApplySettings();
}
