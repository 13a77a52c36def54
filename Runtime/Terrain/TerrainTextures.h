#pragma once
// The textures a terrain makes for itself (the base map, the detail atlas):
// built on the loading thread without an instance ID, which the main thread
// gives them before their upload.
class Texture2D;

// A reset Texture2D from the default allocator, not yet in the instance-ID map.
Texture2D* NewTerrainTexture();
// On first call: a run-time instance ID, hide flags 13 and clamping.
void RegisterTerrainTexture(Texture2D& texture);
// Destroys the texture, with or without an instance ID, and forgets it.
void DestroyTerrainTexture(Texture2D*& texture);
