#pragma once
// Lightmaps baked when the bundle is built. A Texture2D described with
//     source = ("lightmap", width, height, @Renderer)
// holds the light that the level's lights and ambient give the named mesh
// renderer's surface: each texel is the point of the renderer's mesh whose
// second uv set (its first when it has none), under the renderer's
// m_LightmapTilingOffset, falls on the texel's centre. The renderer's game
// object must be a root object of the level (position, rotation, scale);
// the lights are the level's enabled Light objects (also root objects)
// whose m_Lightmapping is 1 or 2 and whose culling mask holds the game
// object's layer, the ambient the level's RenderSettings.
//
// A texel holds half the light, so that the lightmapped passes, which
// double it, give back what vertex lighting gives an object of white
// material:
//     texel = ambient / 2 + sum of colour x intensity x max(0, n . l) x a
// with a = 1 for a directional light and, for point and spot lights, the
// pixel lights' falloff LightAttenuateNormalized (d^2 / range^2) (0 at the
// range and beyond), a spot light lighting only inside its cone. Texels no
// triangle covers are black.
#include <string>

#include "Tools/DataBuilder/BundleDescription.h"

class Texture2D;

// The renderer's name when source is a lightmap source.
bool IsLightmapTextureSource(const DescribedValue& source, std::string* rendererName);

// Bakes the lightmap into the texture (RGB24 or the described
// m_TextureFormat, RGBA32 or RGB24; no mip maps unless described). On
// failure reason tells why.
bool BakeLightmapTexture(Texture2D& texture, const ObjectDescription& description, const DescribedValue& source,
                         const BundleDescription& bundle, std::string& reason);
