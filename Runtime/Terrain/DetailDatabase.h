#pragma once
// The small scattered objects of a terrain (grass, flowers, rocks): the
// detail prototypes with their run-time geometry, a grid of patches that
// counts the objects of each prototype in every detail cell, the
// waving-grass settings and the atlas of all prototype textures. It also
// carries the terrain's serialized tree lists, which the tree database owns.
//
// Patches without content are held implicitly, so a grid of 10^8 patches
// costs nothing until cells are written; files still list every patch.
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Random/Random.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeTraits.h"

class GameObject;
class Mesh;
class Texture2D;
class TerrainData;
class TreeDatabase;

struct DetailPatch
{
    AABB bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    // Not serialized: the counts changed since the last reset.
    bool dirty = false;
    // The prototype indices present, in the order they were first added.
    std::vector<uint8_t> layerIndices;
    // For the k-th layer, S x S counts: cell (cx, cy) at k S^2 + cy S + cx.
    std::vector<uint8_t> numberOfObjects;

    // Nothing that would be lost by dropping it for a default patch.
    bool IsDefault() const;

    static const char* GetTypeString() { return "DetailPatch"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(bounds, "bounds");
        transfer.Transfer(layerIndices, "layerIndices");
        transfer.Transfer(numberOfObjects, "numberOfObjects");
    }
};

// A patch holds no references: the reference passes need not visit the grid.
template<> struct SerializeTraits<DetailPatch>
{
    static const char* GetTypeString() { return "DetailPatch"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMightContainReferences = false;
    static constexpr bool kIsPlainRecord = false;
    static constexpr int kVersion = 1;
    static constexpr int kNodeFlags = 0;
    template<class TransferFunction> static void Transfer(DetailPatch& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

// The patch grid: a sequence of patches of which only those with content
// are stored. Iterating hands out each stored patch, or a scratch default
// one that is kept when something was written into it (the reader fills
// patches this way).
class DetailPatchGrid
{
public:
    typedef DetailPatch value_type;

    class iterator
    {
    public:
        iterator(DetailPatchGrid& grid, size_t index) : m_Grid(&grid), m_Index(index) {}
        DetailPatch& operator*();
        iterator& operator++();
        bool operator!=(const iterator& other) const { return m_Index != other.m_Index; }
        bool operator==(const iterator& other) const { return m_Index == other.m_Index; }

    private:
        DetailPatchGrid* m_Grid;
        size_t m_Index;
        DetailPatch m_Scratch;
        bool m_UsingScratch = false;
    };

    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    // Patches at and past the new size go; new ones are default.
    void resize(size_t size);
    void clear();
    iterator begin() { return iterator(*this, 0); }
    iterator end() { return iterator(*this, m_Size); }

    // The patch, or the shared default one.
    const DetailPatch& operator[](size_t index) const;
    // The stored patch, made when absent.
    DetailPatch& Edit(size_t index);
    // Drops the patch when it is default again.
    void Release(size_t index);
    // The patches with content, by index.
    const std::map<size_t, DetailPatch>& GetStored() const { return m_Stored; }
    std::map<size_t, DetailPatch>& GetStored() { return m_Stored; }

private:
    size_t m_Size = 0;
    std::map<size_t, DetailPatch> m_Stored;
};

template<> struct SerializeTraits<DetailPatchGrid> : ArraySerializeTraits<DetailPatchGrid, DetailPatch> {};

struct DetailPrototype
{
    PPtr<GameObject> prototype;
    PPtr<Texture2D> prototypeTexture;
    float minWidth = 1.0f;
    float maxWidth = 2.0f;
    float minHeight = 1.0f;
    float maxHeight = 2.0f;
    float noiseSpread = 10.0f;
    float bendFactor = 1.0f;
    ColorRGBAf healthyColor = ColorRGBAf(67 / 255.0f, 249 / 255.0f, 42 / 255.0f, 1.0f);
    ColorRGBAf dryColor = ColorRGBAf(205 / 255.0f, 188 / 255.0f, 26 / 255.0f, 1.0f);
    float lightmapFactor = 1.0f;
    // 0 billboard grass, 1 vertex-lit mesh, 2 waving grass mesh.
    int renderMode = 2;
    int usePrototypeMesh = 0;

    // Run-time geometry (texture coordinates already in the atlas).
    std::vector<Vector3f> vertices;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uvs;
    std::vector<ColorRGBA32> colors;
    std::vector<uint16_t> triangles;

    static const char* GetTypeString() { return "DetailPrototype"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(prototype, "prototype");
        transfer.Transfer(prototypeTexture, "prototypeTexture");
        transfer.Transfer(minWidth, "minWidth");
        transfer.Transfer(maxWidth, "maxWidth");
        transfer.Transfer(minHeight, "minHeight");
        transfer.Transfer(maxHeight, "maxHeight");
        transfer.Transfer(noiseSpread, "noiseSpread");
        transfer.Transfer(bendFactor, "bendFactor");
        transfer.Transfer(healthyColor, "healthyColor");
        transfer.Transfer(dryColor, "dryColor");
        transfer.Transfer(lightmapFactor, "lightmapFactor");
        transfer.Transfer(renderMode, "renderMode");
        transfer.Transfer(usePrototypeMesh, "usePrototypeMesh");
    }
    void ClearGeometry();
};

class DetailDatabase
{
public:
    enum { kMaxPatchCount = 10000, kMinPatchSamples = 8, kMaxPatchSamples = 1000, kMaxAtlasSize = 2048 };

    DetailDatabase(TerrainData& owner, TreeDatabase& trees);
    ~DetailDatabase();
    DetailDatabase(const DetailDatabase&) = delete;
    DetailDatabase& operator=(const DetailDatabase&) = delete;

    static const char* GetTypeString() { return "DetailDatabase"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    void SetDetailResolution(int resolution, int resolutionPerPatch);
    // Both leave out what lies past the grid; a negative size is refused.
    bool GetLayer(int xBase, int yBase, int width, int height, int layer, int* out) const;
    bool SetLayers(int xBase, int yBase, int width, int height, int layer, const int* values);
    // The distinct layers of the patches the rectangle touches; out, when
    // given, receives their indices in ascending order.
    int GetSupportedLayers(int xBase, int yBase, int width, int height, int* out) const;

    void SetDetailPrototypes(const std::vector<DetailPrototype>& prototypes);
    const std::vector<DetailPrototype>& GetDetailPrototypes() const { return m_DetailPrototypes; }
    void RefreshPrototypes();
    void UpdateDetailPrototypesIfDirty();
    void SetDetailPrototypesDirty() { m_PrototypesDirty = true; }
    bool ArePrototypesDirty() const { return m_PrototypesDirty; }
    // The loading thread's part of the atlas.
    void SetupPreloadedAtlas();
    void ResetDirtyDetails();
    bool IsPatchDirty(int x, int y) const;
    bool IsPatchEmpty(int x, int y) const;
    // Logs that it is only done in the editor; changes nothing.
    void RemoveDetailPrototype(int index);

    int GetPatchCount() const { return m_PatchCount; }
    int GetPatchSamples() const { return m_PatchSamples; }
    int GetResolution() const { return m_PatchCount * m_PatchSamples; }
    // Patch (x, y), the default patch outside the grid.
    const DetailPatch& GetPatch(int x, int y) const;
    const DetailPatchGrid& GetPatches() const { return m_Patches; }
    Texture2D* GetAtlasTexture() const { return m_AtlasTexture; }
    const std::vector<Rectf>& GetAtlasRects() const { return m_AtlasRects; }
    const std::vector<PPtr<Texture2D> >& GetPreloadTextureAtlasData() const { return m_PreloadTextureAtlasData; }
    void SetPreloadTextureAtlasData(const std::vector<PPtr<Texture2D> >& textures) { m_PreloadTextureAtlasData = textures; }
    const std::vector<Vector3f>& GetRandomRotations() const { return m_RandomRotations; }
    XorshiftRandom& GetRandom() { return m_Random; }

    ColorRGBAf GetWavingGrassTint() const { return m_WavingGrassTint; }
    void SetWavingGrassTint(const ColorRGBAf& tint) { m_WavingGrassTint = tint; }
    float GetWavingGrassStrength() const { return m_WavingGrassStrength; }
    void SetWavingGrassStrength(float value) { m_WavingGrassStrength = value; }
    float GetWavingGrassAmount() const { return m_WavingGrassAmount; }
    void SetWavingGrassAmount(float value) { m_WavingGrassAmount = value; }
    float GetWavingGrassSpeed() const { return m_WavingGrassSpeed; }
    void SetWavingGrassSpeed(float value) { m_WavingGrassSpeed = value; }

    // --- Patch meshes: one per patch and render mode, built on demand.
    // A mesh holds at most this many vertices; objects past it are dropped.
    enum { kMaxPatchMeshVertices = 50000 };
    // The vertex and index totals of the patch's mesh for the mode at the
    // density (0..1).
    void ComputeVertexAndTriangleCount(const DetailPatch& patch, int renderMode, float density, int& vertexCount,
                                       int& indexCount) const;
    // A new mesh of the patch's objects of the mode (positions from the
    // terrain's origin), null when there are none.
    Mesh* CreatePatchMesh(int patchX, int patchY, const Vector3f& terrainSize, int lightmapIndex, int renderMode,
                          float density);
    // Fills the mesh, writing no more than the totals of the pre-count.
    void GenerateMesh(Mesh& mesh, int patchX, int patchY, const Vector3f& terrainSize, int renderMode, float density,
                      int vertexCount, int indexCount);

    // After reading: every patch whose counts do not match its layers is
    // emptied, and a grid whose patches do not match its count and samples
    // becomes a new terrain data's empty one; false, with what was broken
    // and done, when anything was.
    bool RepairLoadedData(std::string* what);

    // Builds every prototype's geometry; textures receives one texture per
    // prototype (null for none), the textures the atlas is packed from and
    // a data writer stores as the preload list.
    void BuildPrototypeGeometry(std::vector<Texture2D*>& textures);

private:
    void RemapTexCoords(const std::vector<Rectf>& rects);
    DetailPatch* EditPatch(int x, int y);

    bool m_PrototypesDirty;
    DetailPatchGrid m_Patches;
    std::vector<DetailPrototype> m_DetailPrototypes;
    TerrainData& m_Owner;
    TreeDatabase& m_TreeDatabase;
    int m_PatchCount;
    int m_PatchSamples;
    std::vector<Vector3f> m_RandomRotations;
    Texture2D* m_AtlasTexture;
    ColorRGBAf m_WavingGrassTint;
    float m_WavingGrassStrength;
    float m_WavingGrassAmount;
    float m_WavingGrassSpeed;
    XorshiftRandom m_Random;
    std::vector<PPtr<Texture2D> > m_PreloadTextureAtlasData;
    std::vector<Rectf> m_AtlasRects;
};

#include "Runtime/Terrain/TreeDatabase.h"

template<class TransferFunction>
void DetailDatabase::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Patches, "m_Patches");
    transfer.Transfer(m_DetailPrototypes, "m_DetailPrototypes");
    transfer.Transfer(m_PatchCount, "m_PatchCount");
    transfer.Transfer(m_PatchSamples, "m_PatchSamples");
    transfer.Transfer(m_RandomRotations, "m_RandomRotations");
    transfer.Transfer(m_WavingGrassTint, "WavingGrassTint");
    transfer.Transfer(m_WavingGrassStrength, "m_WavingGrassStrength");
    transfer.Transfer(m_WavingGrassAmount, "m_WavingGrassAmount");
    transfer.Transfer(m_WavingGrassSpeed, "m_WavingGrassSpeed");
    transfer.Transfer(m_TreeDatabase.GetTreeInstances(), "m_TreeInstances");
    transfer.Transfer(m_TreeDatabase.GetTreePrototypes(), "m_TreePrototypes");
    transfer.Transfer(m_PreloadTextureAtlasData, "m_PreloadTextureAtlasData");
}
