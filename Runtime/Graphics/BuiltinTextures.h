#pragma once
// The small textures the engine makes in code once the graphics device
// exists: the device's default textures that shader properties name
// ("white", "black", "bump" ...), a grey texture per texture dimension that
// a texture unit binds when a material leaves a texture property empty, the
// default spot-light cookie and the light-attenuation lookup; and the
// factories that make texture objects from code. Main thread only.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/TextureFormat.h"

class Cubemap;
class Texture2D;
class Texture3D;

// Makes every built-in texture on its first call with a device; later calls
// do nothing. The class post-initialisation pass runs it. They go with the
// device they were made on (SetGfxDevice replacing or clearing it: the
// textures deleted, their built-in names and default texture IDs
// forgotten), and the next device that SetGfxDevice installs makes them
// again.
void InitializeBuiltinTextures();

// Each is null (or 0) before InitializeBuiltinTextures.
// The 4 x 4 white texture.
Texture2D* GetDefaultDeviceTexture();
// The 1024 x 1 lookup of the light attenuation curve.
Texture2D* GetAttenuationTexture();
// The 64 x 64 radial falloff.
Texture2D* GetDefaultSpotCookieTexture();
// The device texture of the 4 x 4 black texture.
TextureID GetBlackTextureID();
// The grey texture of each dimension is GetDefaultTextureIDForDimension
// (External/vorlex/Library/texenv.h), which the texture environments read.

// Objects made from code: the default allocator, a new run-time instance
// ID, Reset, then PostLoad with the mode.
Texture2D* CreateTexture2DObject(int postLoadMode);
Cubemap* CreateCubemapObject(int postLoadMode);
Texture3D* CreateTexture3DObject(int postLoadMode);

// Called once per pixel of level 0, rows bottom first, the pixel pointer
// advancing by the format's bytes per pixel.
typedef void (*BuiltinTexture2DFill)(Texture2D* texture, uint8_t* pixel, int x, int y, int width, int height);
// The direction through the pixel's texel corner.
typedef void (*BuiltinCubemapFill)(uint8_t* pixel, float x, float y, float z);
typedef void (*BuiltinTexture3DFill)(uint8_t* pixel, int x, int y, int z, int width, int height, int depth);

Texture2D* CreateBuiltinTexture2D(int width, int height, TextureFormat format, BuiltinTexture2DFill fill, bool mipMaps);
Cubemap* CreateBuiltinCubemap(int size, TextureFormat format, BuiltinCubemapFill fill);
Texture3D* CreateBuiltinTexture3D(int width, int height, int depth, TextureFormat format, BuiltinTexture3DFill fill);

// The light attenuation curve at t, the squared distance over the squared
// range: 1 / (1 + 25 t), faded to 0 between 0.64 and 1.
float LightAttenuation(float t);

// The default spot cookie's falloff at a pixel of a width x height picture:
// 255 at the centre, down to 0 at the inscribed ellipse and beyond.
uint8_t RadialFalloff(int x, int y, int width, int height);
