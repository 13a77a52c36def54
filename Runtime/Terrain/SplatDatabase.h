#pragma once
// The surface textures of a terrain: the splat layers (a texture with its
// tiling), the alpha maps holding each layer's weight over the terrain
// (four layers per map, one per channel R, G, B, A) and the base map that
// blends every layer by its weight for distant terrain. TerrainSplatMaterials,
// owned by a terrain renderer, turns them into materials.
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"

class Shader;
class Texture2D;
class TerrainData;
namespace Zorva { class Material; }

struct SplatPrototype
{
    PPtr<Texture2D> texture;
    // World size of one tile, and the tiling's offset, along X and Z.
    Vector2f tileSize = Vector2f(15.0f, 15.0f);
    Vector2f tileOffset = Vector2f(0.0f, 0.0f);

    static const char* GetTypeString() { return "SplatPrototype"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(texture, "texture");
        transfer.Transfer(tileSize, "tileSize");
        transfer.Transfer(tileOffset, "tileOffset");
    }
};

class SplatDatabase
{
public:
    enum { kMinResolution = 16, kMaxResolution = 2048, kDefaultResolution = 512 };

    explicit SplatDatabase(TerrainData& owner);
    // Destroys the base map; the alpha maps are assets and stay.
    ~SplatDatabase();
    SplatDatabase(const SplatDatabase&) = delete;
    SplatDatabase& operator=(const SplatDatabase&) = delete;

    static const char* GetTypeString() { return "SplatDatabase"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Splats, "m_Splats");
        transfer.Transfer(m_AlphaTextures, "m_AlphaTextures");
        transfer.Transfer(m_AlphamapResolution, "m_AlphamapResolution");
        transfer.Transfer(m_BaseMapResolution, "m_BaseMapResolution");
    }

    // Makes or destroys alpha maps to ceil(count / 4), then recomputes the
    // base map with upload.
    void SetSplatPrototypes(const std::vector<SplatPrototype>& splats);
    const std::vector<SplatPrototype>& GetSplatPrototypes() const { return m_Splats; }
    // After a load not read from a file: a map for every slot that does not
    // resolve; the base map marked dirty.
    void InitAlphamaps(int postLoadMode);

    void SetAlphamapResolution(int resolution);
    int GetAlphamapResolution() const { return m_AlphamapResolution; }
    void SetBaseMapResolution(int resolution);
    int GetBaseMapResolution() const { return m_BaseMapResolution; }
    int GetAlphamapLayers() const { return static_cast<int>(m_Splats.size()); }
    int GetAlphamapTextureCount() const { return static_cast<int>(m_AlphaTextures.size()); }
    Texture2D* GetAlphamapTexture(int index) const;
    const std::vector<PPtr<Texture2D> >& GetAlphaTextures() const { return m_AlphaTextures; }

    // map is [height][width][layers], the layer fastest. False, and nothing
    // touched, for a rectangle outside the alpha maps.
    bool SetAlphamaps(int x, int y, int width, int height, const float* map);
    // out as for SetAlphamaps; a map smaller than the rectangle gives zero
    // weights where it has no pixels.
    bool GetAlphamaps(int x, int y, int width, int height, float* out) const;

    // A new alpha map of the database's resolution filled with the colour,
    // named after the number of maps held now (left unfilled and unnamed when
    // its image cannot be reached).
    Texture2D* CreateAlphaTexture(const ColorRGBAf& colour);

    void RecalculateBasemap(bool upload);
    bool RecalculateBasemapIfDirty();
    // After reading: alpha-map and base-map resolutions outside the range
    // the setters clamp to are clamped; false, with reason, when one was.
    bool RepairLoadedData(std::string* reason);
    void SetBasemapDirty(bool dirty) { m_BasemapDirty = dirty; }
    bool IsBasemapDirty() const { return m_BasemapDirty; }
    // Null until first computed.
    Texture2D* GetBasemap() const { return m_BaseMap; }
    // An instance ID, hide flags and clamping on first call; then the upload.
    void UploadBasemap();

private:
    // Sets up the base map texture at S x S, format 4, with mip maps.
    Texture2D& PrepareBasemapTexture();

    TerrainData& m_Owner;
    std::vector<SplatPrototype> m_Splats;
    std::vector<PPtr<Texture2D> > m_AlphaTextures;
    int m_AlphamapResolution;
    int m_BaseMapResolution;
    Texture2D* m_BaseMap;
    bool m_BasemapDirty;
};

// One terrain renderer's materials: one per group of four layers for near
// terrain (a first pass, then additive passes) and the base-map material.
class TerrainSplatMaterials
{
public:
    enum { kMaxSplatMaterials = 32 };

    explicit TerrainSplatMaterials(PPtr<TerrainData> terrainData);
    ~TerrainSplatMaterials();
    TerrainSplatMaterials(const TerrainSplatMaterials&) = delete;
    TerrainSplatMaterials& operator=(const TerrainSplatMaterials&) = delete;

    // The pass materials with their properties refreshed; count receives
    // how many there are.
    Zorva::Material** GetSplatMaterials(int& count);
    Zorva::Material* GetBaseMapMaterial();
    void Cleanup();
    void SetTerrainData(PPtr<TerrainData> terrainData) { m_TerrainData = terrainData; }

private:
    void FindShaders();

    PPtr<TerrainData> m_TerrainData;
    Shader* m_BaseMapShader;
    Shader* m_FirstPassShader;
    Shader* m_AddPassShader;
    bool m_ShadersFound;
    Zorva::Material* m_SplatMaterials[kMaxSplatMaterials];
    Zorva::Material* m_BaseMapMaterial;
};
