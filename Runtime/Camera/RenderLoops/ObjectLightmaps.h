#pragma once
// An object's lightmaps on the device before its passes: the lightmap
// keywords, the level's lightmap and indirect lightmap for the object's
// index, its tiling and offset and, for the fixed-function passes, the
// matrix that applies them.
#include "Runtime/Math/Vector4.h"

// False, with "LIGHTMAP_OFF", when the level has no lightmap at the index
// (255 reads as -1 and is none).
bool SetupObjectLightmaps(int lightmapIndex, const Vector4f& tilingOffset, bool setMatrix);

// The quality level's pixel light count (0 without the player's settings).
int GetQualityPixelLightCount();
// Passes for RGBM-encoded lightmaps need more than two texture units and
// the device's support.
bool DeviceUsesRGBMLightmaps();
