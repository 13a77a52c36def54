#pragma once
// Terrains written through the engine's own terrain classes, so that the
// error and height-range tables, the tree heights and the detail atlas's
// preload list in a bundle are what the engine computes. Beside its
// serialized fields a TerrainData takes these pseudo-fields, applied after
// the serialized ones in this order:
//
//     heights = ("waves", resolution, base, amplitude, periodsX, periodsZ)
//         sample (x, y) gets the height fraction
//         base + amplitude sin(2 pi periodsX x / (W - 1)) cos(2 pi periodsZ y / (H - 1))
//     heights = ("flat", resolution)
//         a resolution is 16 * 2^k + 1 with k from 1 to 8 (33 to 4097),
//         refused otherwise, not adjusted
//     size = (x, y, z)
//         the world size
//     detailResolution = (resolution, perPatch)
//         perPatch 8 to 1000, resolution a multiple of it up to 4096
//     detailLayers = [ (layer, x, y, width, height, count), ... ]
//         each written through DetailDatabase::SetLayers (a rectangle past
//         the grid is cut at it); count 0 to 255
//     treeInstances = [ ((x, y, z), widthScale, heightScale, (r, g, b, a), (r, g, b, a), index),
//                       ("grid", index, countX, countZ, x0, z0, x1, z1, widthScale, heightScale), ... ]
//         each tree placed through TreeDatabase::AddTree, which sets its y
//         on the terrain; a grid spreads countX x countZ white trees evenly
//         over [x0, x1] x [z0, z1] (fractions of the terrain, one tree a
//         side stands at x0 or z0)
//
// A terrain described without heights has the 33 x 33 flat map of a new
// terrain data. The splat prototypes, the alpha maps
// (m_SplatDatabase.m_AlphaTextures: described Texture2D objects, made with
// the picture sources), the detail and tree prototypes and the waving-grass
// settings are serialized fields. The bundle needs ceil(splat layers / 4)
// alpha maps, each of the alpha-map resolution. Unless described, the
// preload list of the detail atlas (m_DetailDatabase.m_PreloadTextureAtlasData)
// holds the texture of every detail prototype when each has one, and is
// empty otherwise (the player then packs its atlas on first use).
#include <functional>
#include <string>

#include "Tools/DataBuilder/BundleDescription.h"

class TerrainData;

bool IsTerrainSourceField(const FieldAssignment& field);

// A new terrain data's defaults, before its described fields.
void PrepareTerrainData(TerrainData& terrain);

// The description of the object a reference of the terrain holds (by the
// instance ID it reads as), or null.
typedef std::function<const ObjectDescription*(int instanceID)> DescribedObjectLookup;

// Checks the alpha maps and applies the pseudo-fields, once the serialized
// fields are read into the terrain. On failure reason tells why and line
// is the offending line.
bool ApplyTerrainSources(TerrainData& terrain, const ObjectDescription& description,
                         const DescribedObjectLookup& describedObject, std::string& reason, int& line);
