/*
 * Keeps the detail object counts of a square grid of patches and turns the detail prototypes into
 * geometry textured from one shared atlas. Cell reads and writes go through WalkPatches, which
 * splits a rectangle into cell ranges per patch; a write fetches its patch with Edit and hands it
 * back with Release. For prototypes, BuildPrototypeGeometry makes fresh geometry, the atlas is
 * packed, and RemapTexCoords then moves the texture coordinates into it, once per build.
 * SetupPreloadedAtlas may pack beforehand, and RefreshPrototypes then picks up its rectangles.
 * RepairLoadedData restores the size rules that the cell methods index by.
 */
#include "Runtime/Terrain/DetailDatabase.h"

#include <algorithm>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureAtlas.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainPropertyID.h"
#include "Runtime/Terrain/TerrainTextures.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The database's messages have always been reported at these lines.
const int kSupportedLayersZeroResolutionLine = 103;
const int kGetLayerZeroResolutionLine = 160;
const int kSetLayersIndexLine = 213;
const int kSetLayersZeroResolutionLine = 218;
const int kRemovePrototypeLine = 635;

const int kRendererClassID = 25;
const int kMeshFilterClassID = 33;

// One immutable patch stands for every patch that is not stored, so a reference to it stays valid
// when the grid changes.
const DetailPatch& DefaultPatch()
{
    static const DetailPatch patch;
    return patch;
}

bool IsZeroBox(const AABB& box)
{
    const Vector3f& c = box.GetCenter();
    const Vector3f& e = box.GetExtent();
    return c.x == 0 && c.y == 0 && c.z == 0 && e.x == 0 && e.y == 0 && e.z == 0;
}

// The cells of one patch that a rectangle covers, and where they land in
// the caller's array.
struct PatchCells
{
    // Row-major index into the grid: column + row * patches per side.
    int64_t patchIndex;
    // Local cell ranges within the patch; the end values are exclusive.
    int firstColumn, endColumn, firstRow, endRow;
    // The array element of local cell (0, 0).
    int64_t originElement;
};

// The patch rectangle walk: patches in rows (y outer), each with the local
// cell range the rectangle covers; patches covering nothing are skipped.
template<class Visit>
void WalkPatches(int64_t x, int64_t y, int64_t w, int64_t h, int S, int P, Visit visit)
{
    // Both values are needed as positive numbers below: S divides, and P - 1 is the upper clamp
    // limit.
    if (P <= 0 || S <= 0)
        return;
    const auto clampPatch = [P](int64_t value) { return std::max<int64_t>(0, std::min<int64_t>(P - 1, value)); };
    // The end patch is computed from the exclusive edge, so it can be one patch too far; that
    // patch then gets an empty range and is skipped. With S = 8, x = 0 and w = 8, pxEnd is 1, but
    // patch 1 has endColumn 0. The 64-bit arithmetic keeps x + w from overflowing.
    const int64_t pxStart = clampPatch(x / S), pxEnd = clampPatch((x + w) / S);
    const int64_t pyStart = clampPatch(y / S), pyEnd = clampPatch((y + h) / S);
    for (int64_t py = pyStart; py <= pyEnd; ++py)
        for (int64_t px = pxStart; px <= pxEnd; ++px)
        {
            PatchCells cells;
            cells.patchIndex = px + py * P;
            cells.firstColumn = int(std::max<int64_t>(0, std::min<int64_t>(S - 1, x - px * S)));
            cells.endColumn = int(std::max<int64_t>(0, std::min<int64_t>(S, x + w - px * S)));
            cells.firstRow = int(std::max<int64_t>(0, std::min<int64_t>(S - 1, y - py * S)));
            cells.endRow = int(std::max<int64_t>(0, std::min<int64_t>(S, y + h - py * S)));
            if (cells.firstColumn >= cells.endColumn || cells.firstRow >= cells.endRow)
                continue;
            // This may be negative, because local cell (0, 0) can lie outside the rectangle;
            // adding the row and column of a covered cell corrects it. With S = 8, x = 6, w = 4
            // and y = 0, patch 0 covers columns 6-7 from origin -6 (elements 0-1), and patch 1
            // covers columns 0-1 from origin 2 (elements 2-3).
            cells.originElement = (py * S - y) * w + (px * S - x);
            visit(cells);
        }
}

// Returns the layer's slot k within this patch, which also selects its block of counts, or -1 when
// the patch does not hold the layer. The slot is not the prototype index: layers {5, 2} put
// prototype 2 in slot 1.
int FindLayer(const DetailPatch& patch, int layer)
{
    for (size_t k = 0; k < patch.layerIndices.size(); ++k)
        if (patch.layerIndices[k] == layer)
            return static_cast<int>(k);
    return -1;
}
} // namespace

// ------------------------------------------------------------------ patches

bool DetailPatch::IsDefault() const
{
    return !dirty && layerIndices.empty() && numberOfObjects.empty() && IsZeroBox(bounds);
}

DetailPatch& DetailPatchGrid::iterator::operator*()
{
    std::map<size_t, DetailPatch>::iterator found = m_Grid->m_Stored.find(m_Index);
    if (found != m_Grid->m_Stored.end())
    {
        m_UsingScratch = false;
        return found->second;
    }
    // Every dereference of an index that is not stored starts from a new default patch, so
    // dereference once per step and finish writing before the increment.
    m_Scratch = DetailPatch();
    m_UsingScratch = true;
    return m_Scratch;
}

DetailPatchGrid::iterator& DetailPatchGrid::iterator::operator++()
{
    // A scratch patch that received content is kept.
    if (m_UsingScratch && !m_Scratch.IsDefault())
        m_Grid->m_Stored[m_Index] = std::move(m_Scratch);
    m_UsingScratch = false;
    // The scratch must be stored before this step, since m_Index still names the patch it was
    // filled for. Content written to a scratch patch reaches the grid only through this operator.
    ++m_Index;
    return *this;
}

void DetailPatchGrid::resize(size_t size)
{
    // Keys are ordered, so this drops precisely the patches with an index of size or more. Growing
    // the grid stores nothing.
    m_Stored.erase(m_Stored.lower_bound(size), m_Stored.end());
    m_Size = size;
}

void DetailPatchGrid::clear()
{
    m_Stored.clear();
    m_Size = 0;
}

const DetailPatch& DetailPatchGrid::operator[](size_t index) const
{
    std::map<size_t, DetailPatch>::const_iterator found = m_Stored.find(index);
    return found != m_Stored.end() ? found->second : DefaultPatch();
}

DetailPatch& DetailPatchGrid::Edit(size_t index)
{
    // The index is not checked against the grid size. A patch made here stays stored even if
    // nothing is written, so callers follow up with Release.
    return m_Stored[index];
}

void DetailPatchGrid::Release(size_t index)
{
    std::map<size_t, DetailPatch>::iterator found = m_Stored.find(index);
    // A dirty patch is not default, so one that was just emptied by an edit survives this call
    // until its dirty flag is cleared.
    if (found != m_Stored.end() && found->second.IsDefault())
        m_Stored.erase(found);
}

void DetailPrototype::ClearGeometry()
{
    // Only the derived geometry goes; the references and the size, colour and render settings stay
    // for the next build.
    vertices.clear();
    normals.clear();
    uvs.clear();
    colors.clear();
    triangles.clear();
}

// ------------------------------------------------------------------ database

DetailDatabase::DetailDatabase(TerrainData& owner, TreeDatabase& trees)
    : m_PrototypesDirty(true)
    , m_Owner(owner)
    , m_TreeDatabase(trees)
    , m_PatchCount(0)
    , m_PatchSamples(8)
    , m_AtlasTexture(nullptr)
    , m_WavingGrassTint(0.7f, 0.6f, 0.5f, 0.0f)
    , m_WavingGrassStrength(0.5f)
    , m_WavingGrassAmount(0.5f)
    , m_WavingGrassSpeed(0.5f)
    , m_Random(0)
{
}

DetailDatabase::~DetailDatabase()
{
    DestroyTerrainTexture(m_AtlasTexture);
}

const DetailPatch& DetailDatabase::GetPatch(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_PatchCount || y >= m_PatchCount)
        return DefaultPatch();
    // Widening before the multiplication matches the row-major index that WalkPatches computes.
    return m_Patches[static_cast<size_t>(x) + static_cast<size_t>(y) * m_PatchCount];
}

bool DetailDatabase::IsPatchDirty(int x, int y) const
{
    return GetPatch(x, y).dirty;
}

bool DetailDatabase::IsPatchEmpty(int x, int y) const
{
    return GetPatch(x, y).layerIndices.empty();
}

void DetailDatabase::SetDetailResolution(int resolution, int resolutionPerPatch)
{
    const int samples = std::max<int>(kMinPatchSamples, std::min<int>(kMaxPatchSamples, resolutionPerPatch));
    // A resolution per patch of 0 divides by the clamped value.
    const int64_t divisor = resolutionPerPatch != 0 ? resolutionPerPatch : samples;
    // The division drops any remainder: resolution 100 at 16 per patch gives 6 patches a side, or
    // 96 cells.
    m_PatchCount = int(std::max<int64_t>(0, std::min<int64_t>(kMaxPatchCount, int64_t(resolution) / divisor)));
    m_PatchSamples = samples;
    // All painted counts are discarded, even when the resolution is unchanged, because the old
    // blocks are laid out for the old sample count.
    m_Patches.clear();
    m_Patches.resize(static_cast<size_t>(m_PatchCount) * m_PatchCount);
}

bool DetailDatabase::GetLayer(int xBase, int yBase, int width, int height, int layer, int* out) const
{
    if (m_PatchCount <= 0)
    {
        ErrorStringAtLine("Terrain has zero detail resolution", kGetLayerZeroResolutionLine);
        return false;
    }
    if (width < 0 || height < 0)
        return false;
    const int S = m_PatchSamples;
    WalkPatches(xBase, yBase, width, height, S, m_PatchCount, [&](const PatchCells& cells) {
        // The const operator[] is used, so reading a patch without content does not add it to the
        // grid. Cells of patches that lack the layer are not written at all; a caller that expects
        // zeros there has to clear out first.
        const DetailPatch& patch = m_Patches[static_cast<size_t>(cells.patchIndex)];
        for (size_t k = 0; k < patch.layerIndices.size(); ++k)
        {
            if (patch.layerIndices[k] != layer)
                continue;
            // Each layer owns S * S consecutive bytes in slot order. With S = 8, slot 2 starts at
            // byte 128, and its cell in column 3, row 1 is byte 139.
            const uint8_t* counts = &patch.numberOfObjects[k * S * S];
            for (int r = cells.firstRow; r < cells.endRow; ++r)
                for (int c = cells.firstColumn; c < cells.endColumn; ++c)
                    out[cells.originElement + int64_t(r) * width + c] = counts[r * S + c];
        }
    });
    return true;
}

bool DetailDatabase::SetLayers(int xBase, int yBase, int width, int height, int layer, const int* values)
{
    // Layer indices are stored as bytes.
    if (layer < 0 || static_cast<size_t>(layer) >= m_DetailPrototypes.size() || layer > 255)
    {
        ErrorStringAtLine("Detail index out of bounds in DetailDatabase.SetLayers", kSetLayersIndexLine);
        return false;
    }
    if (m_PatchCount <= 0)
    {
        ErrorStringAtLine("Terrain has zero detail resolution", kSetLayersZeroResolutionLine);
        return false;
    }
    if (width < 0 || height < 0)
        return false;
    const int S = m_PatchSamples;
    const size_t cellsPerLayer = static_cast<size_t>(S) * S;
    WalkPatches(xBase, yBase, width, height, S, m_PatchCount, [&](const PatchCells& cells) {
        const size_t index = static_cast<size_t>(cells.patchIndex);
        // Edit may create the patch here; the Release at the end of the visit drops it again if it
        // is still default.
        DetailPatch& patch = m_Patches.Edit(index);
        int k = FindLayer(patch, layer);
        if (k < 0)
        {
            k = static_cast<int>(patch.layerIndices.size());
            patch.layerIndices.push_back(static_cast<uint8_t>(layer));
            // The new block goes at the end, matching the slot just appended to layerIndices; the
            // two vectors must grow and shrink together. The pointer into the counts is taken only
            // afterwards, since resize can move the storage.
            patch.numberOfObjects.resize(patch.numberOfObjects.size() + cellsPerLayer, 0);
        }
        uint8_t* counts = &patch.numberOfObjects[k * cellsPerLayer];
        for (int r = cells.firstRow; r < cells.endRow; ++r)
            for (int c = cells.firstColumn; c < cells.endColumn; ++c)
            {
                // Counts are bytes, so 300 is stored as 255 and -1 as 0. The comparison uses the
                // clamped value, so writing 300 over 255 does not mark the patch dirty.
                const int value = std::max(0, std::min(255, values[cells.originElement + int64_t(r) * width + c]));
                if (counts[r * S + c] != value)
                {
                    counts[r * S + c] = static_cast<uint8_t>(value);
                    patch.dirty = true;
                }
            }
        // The whole block is summed, not just the rectangle, because cells outside it may still
        // hold objects. At the largest patch, 1000 * 1000 cells of 255, the total is 255,000,000
        // and fits an int.
        int sum = 0;
        for (size_t i = 0; i < cellsPerLayer; ++i)
            sum += counts[i];
        if (sum == 0)
        {
            // An empty layer loses its block and its index together, moving later layers down one
            // slot in both. With S = 8, removing slot 1 erases bytes 64 to 127, and the former
            // slot 2 then starts at 64.
            patch.numberOfObjects.erase(patch.numberOfObjects.begin() + k * cellsPerLayer,
                                        patch.numberOfObjects.begin() + (k + 1) * cellsPerLayer);
            patch.layerIndices.erase(patch.layerIndices.begin() + k);
        }
        m_Patches.Release(index);
    });
    // The users are told while the changed patches still carry their dirty flags; the reset comes
    // after and also drops patches that the edit left empty.
    m_Owner.UpdateUsers(TerrainData::kDetailLayers);
    ResetDirtyDetails();
    return true;
}

int DetailDatabase::GetSupportedLayers(int xBase, int yBase, int width, int height, int* out) const
{
    if (m_PatchCount < 1)
    {
        ErrorStringAtLine("Terrain has zero detail resolution", kSupportedLayersZeroResolutionLine);
        return 0;
    }
    // One flag per prototype removes duplicates across patches and lets the loop below list the
    // indices in ascending order, whatever order the patches store them in.
    std::vector<uint8_t> present(m_DetailPrototypes.size(), 0);
    WalkPatches(xBase, yBase, width, height, m_PatchSamples, m_PatchCount, [&](const PatchCells& cells) {
        // A layer past the prototypes (fewer prototypes since) is not counted.
        for (uint8_t layer : m_Patches[static_cast<size_t>(cells.patchIndex)].layerIndices)
            if (layer < present.size())
                present[layer] = 1;
    });
    int count = 0;
    for (size_t i = 0; i < present.size(); ++i)
        if (present[i])
        {
            // With a null out the call only counts. Otherwise out needs room for the result, which
            // is at most the number of prototypes.
            if (out != nullptr)
                out[count] = static_cast<int>(i);
            ++count;
        }
    return count;
}

void DetailDatabase::ResetDirtyDetails()
{
    std::map<size_t, DetailPatch>& stored = m_Patches.GetStored();
    for (std::map<size_t, DetailPatch>::iterator it = stored.begin(); it != stored.end();)
    {
        it->second.dirty = false;
        // Clearing the flag can make a patch default, for example after its last layer was erased.
        // Taking the iterator that erase returns keeps the walk valid.
        if (it->second.IsDefault())
            it = stored.erase(it);
        else
            ++it;
    }
}

void DetailDatabase::RemoveDetailPrototype(int)
{
    ErrorStringAtLine("only implemented in editor", kRemovePrototypeLine);
}

// ------------------------------------------------------------------ prototypes

void DetailDatabase::SetDetailPrototypes(const std::vector<DetailPrototype>& prototypes)
{
    m_DetailPrototypes = prototypes;
    // The geometry and atlas are rebuilt before the users are notified, so they find the new
    // prototypes already in place.
    RefreshPrototypes();
    m_Owner.UpdateUsers(TerrainData::kPrototypes);
}

namespace
{
// A quad textured with the prototype texture, standing on its root point.
void BuildQuad(DetailPrototype& prototype)
{
    // The quad is one unit wide and high, centred on x = 0 with its bottom edge at y = 0. Normals
    // are left empty, unlike for mesh prototypes, so readers cannot assume one per vertex.
    prototype.vertices = { Vector3f(-0.5f, 0, 0), Vector3f(-0.5f, 1, 0), Vector3f(0.5f, 1, 0), Vector3f(0.5f, 0, 0) };
    prototype.uvs = { Vector2f(0, 0), Vector2f(0, 1), Vector2f(1, 1), Vector2f(1, 0) };
    const ColorRGBA32 bottom(160, 160, 160, 0), top(255, 255, 255, 255);
    prototype.colors = { bottom, top, top, bottom };
    prototype.triangles = { 0, 1, 2, 2, 3, 0 };
}

// The geometry of a mesh prototype, in the order its requirements are
// tested; false at the first that fails.
bool BuildFromMesh(DetailPrototype& prototype, Texture2D*& texture)
{
    static const TerrainPropertyID kMainTex("_MainTex");
    GameObject* object = prototype.prototype;
    if (object == nullptr)
        return false;
    Renderer* renderer = static_cast<Renderer*>(object->QueryComponentByClassID(kRendererClassID));
    // Exactly one material is accepted, since a prototype contributes a single texture to the
    // atlas.
    if (renderer == nullptr || renderer->GetMaterialCount() != 1)
        return false;
    Zorva::Material* material = renderer->GetMaterial(0);
    if (material == nullptr)
        return false;
    MeshFilter* filter = static_cast<MeshFilter*>(object->QueryComponentByClassID(kMeshFilterClassID));
    if (filter == nullptr)
        return false;
    Mesh* mesh = filter->GetSharedMesh();
    if (mesh == nullptr)
        return false;
    const size_t count = mesh->GetVertexCount();
    if (count == 0)
        return false;
    // Texture coordinates are mandatory and must match the vertices one to one; colours and
    // normals that do not match are replaced by defaults further down instead.
    if (mesh->GetUV().size() != count)
        return false;
    Mesh::IndexList indices;
    mesh->GetTriangles(indices);
    if (indices.empty())
        return false;

    // Nothing is written to the prototype until all the tests above have passed, so a failure
    // leaves no partial geometry.
    prototype.vertices.assign(mesh->GetVertices().begin(), mesh->GetVertices().end());
    prototype.uvs.assign(mesh->GetUV().begin(), mesh->GetUV().end());
    if (mesh->GetColors().size() == count)
        prototype.colors.assign(mesh->GetColors().begin(), mesh->GetColors().end());
    else
        prototype.colors.assign(count, ColorRGBA32(255, 255, 255, 255));
    // Without a full set of normals every vertex gets one pointing straight up.
    if (mesh->GetNormals().size() == count)
        prototype.normals.assign(mesh->GetNormals().begin(), mesh->GetNormals().end());
    else
        prototype.normals.assign(count, Vector3f(0, 1, 0));
    prototype.triangles.resize(indices.size());
    for (size_t i = 0; i < indices.size(); ++i)
        prototype.triangles[i] = static_cast<uint16_t>(indices[i]);
    // A material without a main texture, or with one that is not a Texture2D, gives null here, yet
    // the prototype still counts as built and keeps its geometry.
    texture = dynamic_cast<Texture2D*>(material->GetTexture(kMainTex));
    return true;
}
} // namespace

void DetailDatabase::BuildPrototypeGeometry(std::vector<Texture2D*>& textures)
{
    textures.assign(m_DetailPrototypes.size(), nullptr);
    for (size_t i = 0; i < m_DetailPrototypes.size(); ++i)
    {
        DetailPrototype& prototype = m_DetailPrototypes[i];
        // Every build starts from nothing, which also discards texture coordinates already moved
        // into an atlas; the rebuilt ones are relative to the prototype's own texture again.
        prototype.ClearGeometry();
        Texture2D* texture = nullptr;
        bool built = false;
        if (prototype.usePrototypeMesh == 0)
        {
            texture = prototype.prototypeTexture;
            if (texture != nullptr)
            {
                BuildQuad(prototype);
                built = true;
            }
        }
        else
            built = BuildFromMesh(prototype, texture);
        // A prototype that fails contributes nothing, silently.
        if (!built)
        {
            prototype.ClearGeometry();
            texture = nullptr;
        }
        // Failed prototypes keep a null entry, so index i means the same prototype in textures, in
        // the atlas rectangles and in m_DetailPrototypes.
        textures[i] = texture;
    }
}

void DetailDatabase::RemapTexCoords(const std::vector<Rectf>& rects)
{
    // Each coordinate is scaled and then shifted into its rectangle: with x 0.5, y 0, width 0.25
    // and height 0.5, (1, 1) becomes (0.75, 0.5). A second pass over the same geometry would
    // shrink it again, so each call needs a fresh build before it.
    for (size_t i = 0; i < m_DetailPrototypes.size() && i < rects.size(); ++i)
        for (Vector2f& uv : m_DetailPrototypes[i].uvs)
            uv = Vector2f(uv.x * rects[i].width + rects[i].x, uv.y * rects[i].height + rects[i].y);
}

void DetailDatabase::RefreshPrototypes()
{
    std::vector<Texture2D*> textures;
    // The geometry is needed on both paths below, including the one that reuses the preloaded
    // atlas and ignores these textures.
    BuildPrototypeGeometry(textures);

    if (m_AtlasTexture == nullptr)
    {
        m_AtlasTexture = Object::Produce<Texture2D>();
        m_AtlasTexture->Reset();
        m_AtlasTexture->SetHideFlags(13);
        // With no prototypes nothing is packed, and the atlas stays at this 2 x 2 size.
        m_AtlasTexture->InitTexture(2, 2, kTexFormatARGB32, 1, 1);
        m_AtlasTexture->SetWrapMode(1);
    }
    else if (m_AtlasTexture->GetInstanceID() == 0)
    {
        // Packed on the loading thread: its rectangles serve when they are
        // one per prototype, else the textures are packed afresh.
        RegisterTerrainTexture(*m_AtlasTexture);
        if (m_AtlasRects.size() == m_DetailPrototypes.size())
        {
            // The loading thread kept only the rectangles; the coordinates could not be moved
            // then, as the geometry is built in this method.
            RemapTexCoords(m_AtlasRects);
            m_AtlasTexture->PostLoad(0);
            m_PrototypesDirty = false;
            return;
        }
    }

    // The rectangles start at zero, and one that the packer leaves so collapses its prototype's
    // texture coordinates to (0, 0).
    m_AtlasRects.assign(textures.size(), Rectf(0, 0, 0, 0));
    if (!textures.empty())
        PackTexturesIntoAtlas(*m_AtlasTexture, kMaxAtlasSize, static_cast<int>(textures.size()), textures.data(),
                              m_AtlasRects.data(), 0, true, false);
    RemapTexCoords(m_AtlasRects);
    m_PrototypesDirty = false;
}

void DetailDatabase::UpdateDetailPrototypesIfDirty()
{
    // SetDetailPrototypesDirty only raises the flag, so several changes before this call cost one
    // rebuild.
    if (m_PrototypesDirty)
        RefreshPrototypes();
}

void DetailDatabase::SetupPreloadedAtlas()
{
    if (m_PreloadTextureAtlasData.empty())
        return;
    std::vector<Texture2D*> textures;
    textures.reserve(m_PreloadTextureAtlasData.size());
    for (const PPtr<Texture2D>& reference : m_PreloadTextureAtlasData)
    {
        Texture2D* texture = reference;
        // One unresolved reference abandons the preload before the current atlas is touched;
        // RefreshPrototypes then packs from the prototypes' own textures.
        if (texture == nullptr)
            return;
        textures.push_back(texture);
    }
    DestroyTerrainTexture(m_AtlasTexture);
    m_AtlasTexture = NewTerrainTexture();
    // The member is null at this point, which makes the next RefreshPrototypes create an atlas
    // itself.
    if (m_AtlasTexture == nullptr)
        return;
    m_AtlasTexture->PostLoadOnLoadingThread();
    // These rectangles stay in the member for RefreshPrototypes, which accepts them only if their
    // number equals the prototype count; the preload list must therefore have one entry per
    // prototype, in the same order.
    m_AtlasRects.assign(textures.size(), Rectf(0, 0, 0, 0));
    PackTexturesIntoAtlas(*m_AtlasTexture, kMaxAtlasSize, static_cast<int>(textures.size()), textures.data(),
                          m_AtlasRects.data(), 0, false, false);
}

// ------------------------------------------------------------------ loaded data

bool DetailDatabase::RepairLoadedData(std::string* what)
{
    // The range tests come first, so the patch count is known to be 0 to 10000 when it is squared.
    // The size compared is the grid's nominal one, not the number of stored patches.
    if (m_PatchSamples < kMinPatchSamples || m_PatchSamples > kMaxPatchSamples || m_PatchCount < 0 ||
        m_PatchCount > kMaxPatchCount ||
        m_Patches.size() != static_cast<size_t>(m_PatchCount) * static_cast<size_t>(std::max(m_PatchCount, 0)))
    {
        // The count itself is in doubt: a new terrain data's empty grid,
        // rather than up to 10^8 empty patches of a count read from damage.
        if (what != nullptr)
            *what = "the detail grid is broken (its patch grid does not match its patch count and samples); an empty "
                    "grid replaces it";
        m_PatchCount = 0;
        m_PatchSamples = kMinPatchSamples;
        m_Patches.clear();
        return false;
    }
    bool intact = true;
    const size_t cellsPerLayer = static_cast<size_t>(m_PatchSamples) * m_PatchSamples;
    // Visiting the stored patches is enough, because an implicit one has no layers and no counts
    // and so matches.
    for (std::pair<const size_t, DetailPatch>& entry : m_Patches.GetStored())
    {
        DetailPatch& patch = entry.second;
        // With 8 samples a layer takes 64 bytes, so a patch with two layers must hold 128.
        // GetLayer and SetLayers index by slot without checking this again.
        if (patch.numberOfObjects.size() != patch.layerIndices.size() * cellsPerLayer)
        {
            // Both vectors are emptied, since there is no telling which layer the surviving counts
            // belong to. The patch's bounds are kept.
            patch.layerIndices.clear();
            patch.numberOfObjects.clear();
            intact = false;
        }
    }
    if (!intact && what != nullptr)
        *what = "the detail patches are broken (a patch's counts do not match its layers); the broken ones are emptied";
    return intact;
}
