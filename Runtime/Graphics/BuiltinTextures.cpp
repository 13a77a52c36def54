#include "Runtime/Graphics/BuiltinTextures.h"

#include <cstring>
#include <string>
#include <vector>

#include "External/vorlex/Library/texenv.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// Every built-in texture: hidden, not saved, kept alive across unloads.
const int kBuiltinHideFlags = 13;
const int kPostLoadFromCode = 4;

bool gInitialized = false;
int gWhiteTexture = 0;
int gAttenuationTexture = 0;
int gSpotCookieTexture = 0;
TextureID gBlackTextureID = 0;
// The environments of the device's built-in texture table, for the whole run.
Vorlex::TexEnv gBuiltinTexEnvs[kShaderTexEnvCount];
// What goes with the device they were made on: the textures (by instance
// ID) and the built-in names bound to them.
std::vector<int> gMadeTextures;
std::vector<int> gBoundNames;

template<class T> T* Keep(T* texture)
{
    if (texture != nullptr)
        gMadeTextures.push_back(texture->GetInstanceID());
    return texture;
}

Texture2D* FindTexture2D(int instanceID)
{
    Object* object = Object::FindInstanceInMemory(instanceID);
    return object != nullptr && object->IsDerivedFrom<Texture2D>() ? static_cast<Texture2D*>(object) : nullptr;
}

template<uint8_t r, uint8_t g, uint8_t b, uint8_t a>
void FillSolid(Texture2D*, uint8_t* pixel, int, int, int, int)
{
    pixel[0] = r;
    pixel[1] = g;
    pixel[2] = b;
    pixel[3] = a;
}

void FillRamp(Texture2D*, uint8_t* pixel, int x, int, int, int)
{
    for (int i = 0; i < 4; ++i)
        pixel[i] = uint8_t(x);
}

void FillRadialFalloff(Texture2D*, uint8_t* pixel, int x, int y, int width, int height)
{
    *pixel = RadialFalloff(x, y, width, height);
}

void FillAttenuation(Texture2D* texture, uint8_t* pixel, int x, int, int width, int)
{
    const float value = LightAttenuation(float(x) / float(width));
    if (texture->GetTextureFormat() == kTexFormat9)
    {
        const uint16_t word = uint16_t(int(value * 65535.0f + 0.5f));
        std::memcpy(pixel, &word, sizeof(word));
    }
    else
    {
        *pixel = uint8_t(int(value * 255.0f + 0.5f));
    }
}

void FillGreyCube(uint8_t* pixel, float, float, float)
{
    for (int i = 0; i < 4; ++i)
        pixel[i] = 128;
}

void FillGreyVolume(uint8_t* pixel, int, int, int, int, int, int)
{
    for (int i = 0; i < 4; ++i)
        pixel[i] = 128;
}

// The texture becomes the device's built-in texture of that name, and its
// texel size the matching "<name>_TexelSize" vector.
void BindToBuiltinName(GfxDevice& device, Texture2D& texture, const char* name)
{
    int index = -1;
    if (!GetBuiltinTexParamIndex(name, &index))
        return;
    Vorlex::TexEnv*& env = device.builtinParamValues.texEnvs[index];
    if (env == nullptr)
        env = &gBuiltinTexEnvs[index];
    gBoundNames.push_back(index);
    Vector4f texelSize;
    env->AssignTexture(&texture, &texelSize);
    int vectorIndex = -1;
    if (GetBuiltinVectorParamIndex((std::string(name) + "_TexelSize").c_str(), &vectorIndex))
        device.builtinParamValues.vectors[vectorIndex] = texelSize;
}

void ClampAndApply(Texture2D& texture)
{
    texture.GetSettings().m_WrapMode = kTexWrapClamp;
    texture.ApplySettings();
}

template<class T>
T* CreateTextureObject(int postLoadMode)
{
    T* texture = Object::Produce<T>(0, &GetDefaultAllocator());
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->PostLoad(postLoadMode);
    return texture;
}
} // namespace

uint8_t RadialFalloff(int x, int y, int width, int height)
{
    // At least 1, so a picture of 1 texel does not divide by 0.
    const int cx = width / 2 > 0 ? width / 2 : 1;
    const int cy = height / 2 > 0 ? height / 2 : 1;
    const float dx = float(x - cx) / float(cx);
    const float dy = float(y - cy) / float(cy);
    const float d = dx * dx + dy * dy;
    return d > 1.0f ? 0 : uint8_t(int((1.0f - d) * 255.0f + 0.5f));
}

float LightAttenuation(float t)
{
    const float kFadeStart = 0.64000005f;
    const float value = 1.0f / (1.0f + 25.0f * t);
    if (t < kFadeStart)
        return value;
    if (t > 1.0f)
        return 0.0f;
    return value * (1.0f + (t - kFadeStart) / -0.35999995f);
}

Texture2D* CreateTexture2DObject(int postLoadMode)
{
    return CreateTextureObject<Texture2D>(postLoadMode);
}

Cubemap* CreateCubemapObject(int postLoadMode)
{
    return CreateTextureObject<Cubemap>(postLoadMode);
}

Texture3D* CreateTexture3DObject(int postLoadMode)
{
    return CreateTextureObject<Texture3D>(postLoadMode);
}

Texture2D* CreateBuiltinTexture2D(int width, int height, TextureFormat format, BuiltinTexture2DFill fill, bool mipMaps)
{
    Texture2D* texture = CreateTexture2DObject(kPostLoadFromCode);
    if (texture == nullptr)
        return nullptr;
    texture->SetHideFlags(kBuiltinHideFlags);
    // A texture the device cannot make is still handed back, empty.
    if (!texture->InitTexture(width, height, format, mipMaps ? kTextureInitMipMaps : 0, 1))
        return texture;
    texture->GetSettings().m_Aniso = 0;
    // Every texel of the data size, which can be larger than the asked size.
    const int bytesPerPixel = GetBytesPerPixel(format);
    uint8_t* pixel = texture->GetRawImageData();
    const int w = texture->GetDataWidth();
    const int h = texture->GetDataHeight();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, pixel += bytesPerPixel)
            fill(texture, pixel, x, y, w, h);
    if (mipMaps)
        texture->UpdateImageDataAndMipMaps();
    else
        texture->UpdateImageData();
    return texture;
}

Cubemap* CreateBuiltinCubemap(int size, TextureFormat format, BuiltinCubemapFill fill)
{
    Cubemap* texture = CreateCubemapObject(kPostLoadFromCode);
    if (texture == nullptr)
        return nullptr;
    texture->SetHideFlags(kBuiltinHideFlags);
    if (!texture->InitTexture(size, size, format, 0, 6))
        return texture;
    const int bytesPerPixel = GetBytesPerPixel(format);
    const size_t faceBytes = size_t(texture->GetCompleteImageSize());
    for (int face = 0; face < 6; ++face)
    {
        uint8_t* pixel = texture->GetRawImageData() + face * faceBytes;
        for (int y = 0; y < size; ++y)
        {
            for (int x = 0; x < size; ++x, pixel += bytesPerPixel)
            {
                // Texel corners, not centres.
                const float u = 2.0f * x / size - 1.0f;
                const float v = 2.0f * y / size - 1.0f;
                switch (face)
                {
                case 0: fill(pixel, 1.0f, -v, -u); break;
                case 1: fill(pixel, -1.0f, -v, u); break;
                case 2: fill(pixel, u, 1.0f, v); break;
                case 3: fill(pixel, u, -1.0f, -v); break;
                case 4: fill(pixel, u, -v, 1.0f); break;
                default: fill(pixel, -u, -v, -1.0f); break;
                }
            }
        }
    }
    texture->UpdateImageData();
    ClampAndApply(*texture);
    return texture;
}

Texture3D* CreateBuiltinTexture3D(int width, int height, int depth, TextureFormat format, BuiltinTexture3DFill fill)
{
    Texture3D* texture = CreateTexture3DObject(kPostLoadFromCode);
    if (texture == nullptr)
        return nullptr;
    texture->SetHideFlags(kBuiltinHideFlags);
    if (!texture->InitTexture(width, height, format, 0, depth))
        return texture;
    const int bytesPerPixel = GetBytesPerPixel(format);
    uint8_t* pixel = texture->GetRawImageData();
    for (int z = 0; z < depth; ++z)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x, pixel += bytesPerPixel)
                fill(pixel, x, y, z, width, height, depth);
    texture->UpdateImageData();
    return texture;
}

namespace
{
// The leaving device deletes the textures it made (they are still its own
// while it is global), and forgets the built-in names and default textures
// bound to them: the next device numbers its textures afresh, so the old
// numbers may be other textures' there.
void ReleaseBuiltinTextures()
{
    if (GfxDevice* device = GetGfxDevicePtr())
        for (int index : gBoundNames)
        {
            Vorlex::TexEnv*& env = device->builtinParamValues.texEnvs[index];
            if (env != nullptr)
                env->AssignTexture(nullptr);
            if (env == &gBuiltinTexEnvs[index])
                env = nullptr;
        }
    gBoundNames.clear();
    for (int dimension : { kTexDim2D, kTexDimAny, kTexDim3D, kTexDimCUBE })
        SetDefaultTextureIDForDimension(dimension, 0);
    for (int instanceID : gMadeTextures)
        DestroySingleObject(Object::FindInstanceInMemory(instanceID));
    gMadeTextures.clear();
    gWhiteTexture = gAttenuationTexture = gSpotCookieTexture = 0;
    gBlackTextureID = 0;
    gInitialized = false;
}
} // namespace

void InitializeBuiltinTextures()
{
    // Tools run the class pass without a device: nothing to make then.
    GfxDevice* devicePtr = GetGfxDevicePtr();
    if (gInitialized || devicePtr == nullptr)
        return;
    gInitialized = true;
    GfxDevice& device = *devicePtr;
    // They go with this device and are made again on the next.
    AddGfxDeviceLeavingCallback(&ReleaseBuiltinTextures);
    AddGfxDeviceArrivedCallback(&InitializeBuiltinTextures);

    // The flat normal map.
    Texture2D* bump = Keep(CreateBuiltinTexture2D(4, 4, kTexFormatRGBA32, &FillSolid<127, 127, 255, 127>, false));
    BindToBuiltinName(device, *bump, "bump");
    // Plain white.
    Texture2D* white = Keep(CreateBuiltinTexture2D(4, 4, kTexFormatRGBA32, &FillSolid<255, 255, 255, 255>, false));
    gWhiteTexture = white->GetInstanceID();
    BindToBuiltinName(device, *white, "white");
    // Black, also the missing lightmaps.
    Texture2D* black = Keep(CreateBuiltinTexture2D(4, 4, kTexFormatRGBA32, &FillSolid<0, 0, 0, 0>, false));
    for (const char* name : { "black", "lightmap", "zorva_Lightmap", "zorva_LightmapInd" })
        BindToBuiltinName(device, *black, name);
    gBlackTextureID = black->GetTextureID();
    // Red, with mip maps.
    Texture2D* red = Keep(CreateBuiltinTexture2D(4, 4, kTexFormatRGBA32, &FillSolid<255, 0, 0, 0>, true));
    BindToBuiltinName(device, *red, "red");
    // Middle grey, under both spellings.
    Texture2D* gray = Keep(CreateBuiltinTexture2D(4, 4, kTexFormatRGBA32, &FillSolid<127, 127, 127, 127>, false));
    BindToBuiltinName(device, *gray, "gray");
    BindToBuiltinName(device, *gray, "grey");
    // The grey ramp, under both spellings.
    Texture2D* ramp = Keep(CreateBuiltinTexture2D(256, 2, kTexFormatRGBA32, &FillRamp, false));
    ClampAndApply(*ramp);
    BindToBuiltinName(device, *ramp, "grayscaleRamp");
    BindToBuiltinName(device, *ramp, "greyscaleRamp");
    // The radial falloff that a spot light without a cookie uses.
    Texture2D* falloff = Keep(CreateBuiltinTexture2D(64, 64, kTexFormatAlpha8, &FillRadialFalloff, false));
    gSpotCookieTexture = falloff->GetInstanceID();
    ClampAndApply(*falloff);
    // The point and spot lights' attenuation over distance.
    const TextureFormat attenuationFormat = gGraphicsCaps.supportsTextureFormat[kTexFormat9] ? kTexFormat9
                                                                                              : kTexFormatAlpha8;
    Texture2D* attenuation = Keep(CreateBuiltinTexture2D(1024, 1, attenuationFormat, &FillAttenuation, false));
    gAttenuationTexture = attenuation->GetInstanceID();
    ClampAndApply(*attenuation);
    // The default texture of 2D and unknown-dimension samplers.
    Texture2D* grey = Keep(CreateBuiltinTexture2D(16, 16, kTexFormatRGBA32, &FillSolid<128, 128, 128, 128>, false));
    SetDefaultTextureIDForDimension(kTexDim2D, grey->GetTextureID());
    SetDefaultTextureIDForDimension(kTexDimAny, grey->GetTextureID());
    // The default volume texture.
    if (gGraphicsCaps.has3DTextures)
    {
        Texture3D* volume = Keep(CreateBuiltinTexture3D(1, 1, 1, kTexFormatRGBA32, &FillGreyVolume));
        SetDefaultTextureIDForDimension(kTexDim3D, volume->GetTextureID());
    }
    // The default cube map.
    if (gGraphicsCaps.hasCubeTextures)
    {
        Cubemap* cube = Keep(CreateBuiltinCubemap(1, kTexFormatRGBA32, &FillGreyCube));
        SetDefaultTextureIDForDimension(kTexDimCUBE, cube->GetTextureID());
    }
}

Texture2D* GetDefaultDeviceTexture()
{
    return FindTexture2D(gWhiteTexture);
}

Texture2D* GetAttenuationTexture()
{
    return FindTexture2D(gAttenuationTexture);
}

Texture2D* GetDefaultSpotCookieTexture()
{
    return FindTexture2D(gSpotCookieTexture);
}

TextureID GetBlackTextureID()
{
    return gBlackTextureID;
}
