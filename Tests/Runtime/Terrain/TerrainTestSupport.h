#pragma once
// Terrains for the tests: the "waves" heights the data builder also
// writes, and terrain data objects made the way scripts make them.
#include "Runtime/Graphics/Heightmap/Heightmap.h"

class TerrainData;

// Sample (x, y) gets base + amplitude sin(2 pi periodsX x / (W - 1)) cos(2 pi periodsZ y / (H - 1)).
void SetWaves(Heightmap& map, float base, float amplitude, float periodsX, float periodsZ);
// A terrain data of the resolution and world size with waves heights;
// destroyed by the caller (DestroySingleObject).
TerrainData* NewWavesTerrain(int resolution, const Vector3f& size);
