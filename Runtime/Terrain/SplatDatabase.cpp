/*
 * Stores layer weights in RGBA alpha maps, bakes them with the layer textures into a base map on
 * the CPU, and feeds both to the terrain's materials. Changing the layers or either resolution
 * rebuilds the base map at once. Writing weights or filling in maps after a load only sets the
 * dirty flag, so RecalculateBasemapIfDirty has to follow before the base map shows the change. A
 * rebuild gathers the weights into one byte array, steps a fixed-point sampler per layer across
 * each row, then makes the mip maps and optionally uploads. TerrainSplatMaterials holds no layer
 * data of its own and reads the database through TerrainData when its materials are requested.
 */
#include "Runtime/Terrain/SplatDatabase.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainPropertyID.h"
#include "Runtime/Terrain/TerrainTextures.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// 1.0 in 16.16 fixed point: the high bits of a sampler coordinate are the texel index, the low 16
// bits the fraction.
const int kFixedOne = 65536;

// Keeps a resolution within 16..2048: 10 becomes 16, 4096 becomes 2048.
int ClampResolution(int resolution)
{
    return std::max<int>(SplatDatabase::kMinResolution, std::min<int>(SplatDatabase::kMaxResolution, resolution));
}

// A fixed-point value of a product that may be infinite or out of range
// (a tile size or a terrain size of 0): such values count as 0.
uint32_t ToFixed(double value)
{
    // The range test must precede the cast, since converting an out-of-range double to an integer
    // is undefined in C++.
    if (!std::isfinite(value) || std::fabs(value) >= 2147483647.0)
        return 0;
    // Going through int32_t keeps negative offsets usable: -1.0 becomes 0xFFFF0000, which the mask
    // of a texture 4 wide (0x3FFFF) turns into 0x30000, texel 3, so the tiling wraps backwards.
    return static_cast<uint32_t>(static_cast<int32_t>(value));
}

// The smallest side of a level of the format.
int MinimumLevelSize(TextureFormat format)
{
    // DXT stores blocks of 4 x 4 texels, so a level whose shifted width is 2 is still read as 4
    // wide. PrepareSampler sizes its pixel buffer with this result.
    if ((format >= kTexFormatDXT1 && format <= kTexFormatDXT5) || (format >= 34 && format <= 36))
        return 4;
    if (format == kTexFormatPVRTC2RGB || format == kTexFormatPVRTC2RGBA)
        return 16;
    if (format == kTexFormatPVRTC4RGB || format == kTexFormatPVRTC4RGBA)
        return 8;
    return 1;
}

// One layer's nearest-neighbour sampler over the chosen level, 16.16.
struct LayerSampler
{
    // Defaults to no pixels, so PrepareSampler must fill it before the blend loop indexes it.
    std::vector<ColorRGBA32> pixels;
    // The row stride of pixels, in texels.
    uint32_t width = 1;
    // Side x 65536 - 1, ANDed with a coordinate to repeat the texture; this is a true wrap for
    // power-of-two sides. The default 0 pins every sample to texel 0, which suits a one-pixel
    // layer.
    uint32_t maskX = 0, maskY = 0;
    // Texels advanced per base-map pixel, along a row and from row to row.
    uint32_t stepX = 0, stepY = 0;
    // The tiling offset along X, kept apart from u because u starts again from it on every row.
    uint32_t startX = 0;
    // The running position: u restarts on each row, v carries on from row to row.
    uint32_t u = 0, v = 0;
};

// Chooses the mip whose texel density is nearest to, but not below, what the base map can show,
// then sets up stepping over it. With a terrain 100 wide, tiles of 25 and S = 512, one tile covers
// 128 pixels; a square 512 texture has 16 times as many texels per tile, so mip 2 (128 wide) is
// read and stepX is 65536, one texel per pixel.
void PrepareSampler(LayerSampler& sampler, const SplatPrototype& splat, int index, const Vector3f& size, int S,
                    const Object* context)
{
    Texture2D* texture = splat.texture;
    if (texture == nullptr)
    {
        ErrorStringObject(FormatString("Terrain splat %d is null.", index), context);
        // One white texel with the default masks and steps: the missing layer still blends by its
        // weight, as plain white.
        sampler.pixels.assign(1, ColorRGBA32(255, 255, 255, 255));
        return;
    }
    const double tilesX = double(size.x) / double(splat.tileSize.x);
    const double tilesZ = double(size.z) / double(splat.tileSize.y);
    // Base-map pixels covered by one tile. The 1e9 cap keeps the product of both axes within 64
    // bits.
    const auto perTile = [S](double tiles) {
        const double pixels = double(S) / tiles;
        // Raised to 1 when not positive (an infinite count of tiles included).
        return std::isfinite(pixels) && pixels >= 1.0 ? static_cast<int64_t>(std::min(pixels, 1e9)) : int64_t(1);
    };
    const int64_t texels = int64_t(texture->GetDataWidth()) * int64_t(texture->GetDataHeight());
    const int64_t ratio = texels / (perTile(tilesX) * perTile(tilesZ));
    // The ratio counts texels in two dimensions while each mip halves both, hence half the
    // logarithm. Truncation favours the finer level: 16 gives mip 2, 15 gives mip 1. A texture
    // coarser than the base map has ratio 0 and stays at mip 0.
    int mip = ratio > 0 ? int(0.5 * std::log2(double(ratio))) : 0;
    mip = std::max(0, std::min(mip, texture->CountMipmaps() - 1));
    const TextureFormat format = texture->GetTextureFormat();
    const int w = std::max(texture->GetDataWidth() >> mip, MinimumLevelSize(format));
    const int h = std::max(texture->GetDataHeight() >> mip, MinimumLevelSize(format));
    sampler.pixels.assign(static_cast<size_t>(w) * h, ColorRGBA32(0, 0, 0, 0));
    if (!texture->GetPixels32(mip, sampler.pixels.data()))
    {
        // Cleared again so that nothing a failed read left behind is blended; the layer then adds
        // black.
        sampler.pixels.assign(sampler.pixels.size(), ColorRGBA32(0, 0, 0, 0));
        ErrorStringObject("Failed to get pixels of splat texture", context);
    }
    sampler.width = static_cast<uint32_t>(w);
    sampler.maskX = static_cast<uint32_t>(w) * kFixedOne - 1;
    sampler.maskY = static_cast<uint32_t>(h) * kFixedOne - 1;
    sampler.stepX = ToFixed(tilesX * w / S * kFixedOne);
    sampler.stepY = ToFixed(tilesZ * h / S * kFixedOne);
    // The terrain size cancels out, leaving offset / tile size x level width: an offset of 5 with
    // tiles of 25 on a level 128 wide starts 25.6 texels in.
    sampler.startX = ToFixed(w * tilesX * (double(splat.tileOffset.x) / double(size.x)) * kFixedOne);
    // The half step samples at the middle of a base-map pixel rather than its edge; for u the same
    // half step is added at the start of each row.
    sampler.v = (ToFixed(h * tilesZ * (double(splat.tileOffset.y) / double(size.z)) * kFixedOne) + sampler.stepY / 2) &
                sampler.maskY;
}
} // namespace

// Only binds the owner and creates no textures. The flag starts set so that the first
// RecalculateBasemapIfDirty builds the base map.
SplatDatabase::SplatDatabase(TerrainData& owner)
    : m_Owner(owner)
    , m_AlphamapResolution(kDefaultResolution)
    , m_BaseMapResolution(kDefaultResolution)
    , m_BaseMap(nullptr)
    , m_BasemapDirty(true)
{
}

SplatDatabase::~SplatDatabase()
{
    DestroyTerrainTexture(m_BaseMap);
}

// Null for an index out of range and also for a slot whose texture does not resolve, so callers
// need a single test.
Texture2D* SplatDatabase::GetAlphamapTexture(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_AlphaTextures.size() ? m_AlphaTextures[index].Dereference()
                                                                            : nullptr;
}

// Does not add the map to m_AlphaTextures; the caller stores it. Called before the push_back, as
// in SetSplatPrototypes, the number in the name equals the new map's index.
Texture2D* SplatDatabase::CreateAlphaTexture(const ColorRGBAf& colour)
{
    Texture2D* texture = CreateTexture2DObject(0);
    if (texture == nullptr)
        return nullptr;
    texture->ResizeFromScript(m_AlphamapResolution, m_AlphamapResolution, kTexFormatARGB32, true);
    texture->SetWrapMode(1);
    ImageReference image;
    if (!texture->GetImageReference(&image, 0, 0))
    {
        ErrorString("Unable to retrieve image reference");
        return texture;
    }
    const ColorRGBA32 c = ColorRGBAfToRGBA32(colour);
    // ARGB32 keeps alpha first in memory, so full weight for the first layer (red 1, the rest 0)
    // is written as the bytes 0, 255, 0, 0.
    const uint8_t argb[4] = { c.a, c.r, c.g, c.b };
    for (int y = 0; y < image.GetHeight(); ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        for (int x = 0; x < image.GetWidth(); ++x)
            std::memcpy(row + 4 * x, argb, 4);
    }
    texture->UpdateImageDataAndMipMaps();
    texture->SetName(FormatString("SplatAlpha %u", static_cast<unsigned>(m_AlphaTextures.size())).c_str());
    return texture;
}

namespace
{
// Gives the first layer full weight and all others none, so the weights of a fresh set of maps sum
// to 1 at each pixel.
ColorRGBAf AlphamapFill(size_t slot)
{
    return slot == 0 ? ColorRGBAf(1, 0, 0, 0) : ColorRGBAf(0, 0, 0, 0);
}

// Rounds up to whole maps: 0 layers need 0, 4 need 1 and 5 need 2.
size_t AlphamapsFor(size_t layers)
{
    return (layers + 3) / 4;
}
} // namespace

// Maps that remain keep their weights, which belong to layer positions, not textures: reordering
// the layers does not move the painted weights. Going from 4 layers to 3 leaves the only map
// untouched, and its alpha channel is ignored from then on.
void SplatDatabase::SetSplatPrototypes(const std::vector<SplatPrototype>& splats)
{
    const size_t needed = AlphamapsFor(splats.size());
    while (m_AlphaTextures.size() < needed)
    {
        Texture2D* map = CreateAlphaTexture(AlphamapFill(m_AlphaTextures.size()));
        m_AlphaTextures.push_back(PPtr<Texture2D>(map));
    }
    while (m_AlphaTextures.size() > needed)
    {
        DestroySingleObject(m_AlphaTextures.back().Dereference());
        m_AlphaTextures.pop_back();
    }
    // Must come before the rebuild, which takes the layer count and textures from m_Splats.
    m_Splats = splats;
    RecalculateBasemap(true);
}

// With bit 2 of the mode set, neither the maps nor the dirty flag are touched. Otherwise only
// unresolved slots get a new map; existing ones keep their weights and surplus ones stay.
void SplatDatabase::InitAlphamaps(int postLoadMode)
{
    if (postLoadMode & 2)
        return;
    const size_t needed = AlphamapsFor(m_Splats.size());
    if (m_AlphaTextures.size() < needed)
        m_AlphaTextures.resize(needed);
    for (size_t slot = 0; slot < needed; ++slot)
        if (m_AlphaTextures[slot].Dereference() == nullptr)
            m_AlphaTextures[slot] = PPtr<Texture2D>(CreateAlphaTexture(AlphamapFill(slot)));
    m_BasemapDirty = true;
}

// Resets the weights of every resolved map, even when the resolution passed is the current one.
// Callers who want to keep them must read them with GetAlphamaps first.
void SplatDatabase::SetAlphamapResolution(int resolution)
{
    m_AlphamapResolution = ClampResolution(resolution);
    for (size_t slot = 0; slot < m_AlphaTextures.size(); ++slot)
    {
        Texture2D* map = m_AlphaTextures[slot];
        if (map == nullptr)
            continue;
        map->ResizeFromScript(m_AlphamapResolution, m_AlphamapResolution, kTexFormatARGB32, true);
        // The weights are lost: the first layer weighs everything again.
        const std::vector<ColorRGBAf> fill(static_cast<size_t>(m_AlphamapResolution) * m_AlphamapResolution,
                                           AlphamapFill(slot));
        map->SetPixels(0, 0, m_AlphamapResolution, m_AlphamapResolution, fill.data(), static_cast<int>(fill.size()), 0);
        map->UpdateImageDataAndMipMaps();
    }
    RecalculateBasemap(true);
}

// True means nothing was changed. After a false both values are in range, but the textures are
// neither resized nor rebuilt here.
bool SplatDatabase::RepairLoadedData(std::string* reason)
{
    const int alphamap = ClampResolution(m_AlphamapResolution), basemap = ClampResolution(m_BaseMapResolution);
    if (alphamap == m_AlphamapResolution && basemap == m_BaseMapResolution)
        return true;
    if (reason != nullptr)
        *reason = "its alpha-map or base-map resolution is outside " + std::to_string(kMinResolution) + ".." +
                  std::to_string(kMaxResolution);
    m_AlphamapResolution = alphamap;
    m_BaseMapResolution = basemap;
    return false;
}

void SplatDatabase::SetBaseMapResolution(int resolution)
{
    m_BaseMapResolution = ClampResolution(resolution);
    RecalculateBasemap(true);
}

namespace
{
// Comparing with side - width avoids the overflow that x + width could have for large arguments.
// On a side of 512 a block 64 wide fits up to x = 448; empty rectangles pass.
bool InsideSquare(int x, int y, int width, int height, int side)
{
    return x >= 0 && y >= 0 && width >= 0 && height >= 0 && x <= side - width && y <= side - height;
}
} // namespace

// Each map takes its own four layers out of the interleaved input and is written in one block.
// Weights are stored as given, without normalising them to a sum of 1.
bool SplatDatabase::SetAlphamaps(int x, int y, int width, int height, const float* map)
{
    if (!InsideSquare(x, y, width, height, m_AlphamapResolution))
        return false;
    const int layers = GetAlphamapLayers();
    std::vector<ColorRGBAf> block(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < m_AlphaTextures.size(); ++i)
    {
        Texture2D* texture = m_AlphaTextures[i];
        // With 6 layers the second map has first = 4 and channels = 2: pixel p takes map[p * 6 +
        // 4] and map[p * 6 + 5], and its blue and alpha are written as 0.
        const int first = 4 * static_cast<int>(i);
        const int channels = std::min(4, layers - first);
        // A map of another size takes only what lies on its own pixels.
        if (texture == nullptr || channels <= 0 || x + width > texture->GetDataWidth() ||
            y + height > texture->GetDataHeight())
            continue;
        for (size_t p = 0; p < block.size(); ++p)
        {
            float values[4] = { 0, 0, 0, 0 };
            for (int k = 0; k < channels; ++k)
                values[k] = map[p * layers + first + k];
            block[p] = ColorRGBAf(values[0], values[1], values[2], values[3]);
        }
        texture->SetPixels(x, y, width, height, block.data(), static_cast<int>(block.size()), 0);
        texture->UpdateImageDataAndMipMaps();
    }
    // The rebuild is left to RecalculateBasemapIfDirty, so a run of edits costs one rebuild.
    m_BasemapDirty = true;
    return true;
}

// The buffer must hold width x height x layers floats. A map that is null or cannot be read leaves
// its layers at zero, and the result is still true; false means only a rectangle outside the alpha
// maps.
bool SplatDatabase::GetAlphamaps(int x, int y, int width, int height, float* out) const
{
    if (!InsideSquare(x, y, width, height, m_AlphamapResolution))
        return false;
    const int layers = GetAlphamapLayers();
    // Clearing first lets every skipped map or cut-off pixel below read as zero weight.
    std::fill(out, out + static_cast<size_t>(width) * height * layers, 0.0f);
    for (size_t i = 0; i < m_AlphaTextures.size(); ++i)
    {
        const Texture2D* texture = m_AlphaTextures[i];
        const int first = 4 * static_cast<int>(i);
        const int channels = std::min(4, layers - first);
        if (texture == nullptr || channels <= 0)
            continue;
        // Only the part of the rectangle on the map's own pixels.
        const int readWidth = std::max(0, std::min(width, texture->GetDataWidth() - x));
        const int readHeight = std::max(0, std::min(height, texture->GetDataHeight() - y));
        if (readWidth == 0 || readHeight == 0)
            continue;
        std::vector<ColorRGBAf> block(static_cast<size_t>(readWidth) * readHeight);
        if (!texture->GetPixels(x, y, readWidth, readHeight, 0, block.data()))
            continue;
        for (int j = 0; j < readHeight; ++j)
            for (int i2 = 0; i2 < readWidth; ++i2)
            {
                // The block is packed by readWidth but the output by the requested width; mixing
                // them up would skew the rows whenever the rectangle is cut.
                const ColorRGBAf& c = block[static_cast<size_t>(j) * readWidth + i2];
                const float values[4] = { c.r, c.g, c.b, c.a };
                for (int k = 0; k < channels; ++k)
                    out[(static_cast<size_t>(j) * width + i2) * layers + first + k] = values[k];
            }
    }
    return true;
}

// ------------------------------------------------------------------ base map

Texture2D& SplatDatabase::PrepareBasemapTexture()
{
    // An existing texture is resized in place, so the pointer handed out by GetBasemap, and held
    // by materials, stays the same across resolution changes.
    const int S = m_BaseMapResolution;
    if (m_BaseMap == nullptr)
    {
        m_BaseMap = NewTerrainTexture();
        m_BaseMap->InitTexture(S, S, kTexFormatRGBA32, kTextureInitMipMaps, 1);
    }
    else if (m_BaseMap->GetDataWidth() != S || m_BaseMap->GetDataHeight() != S ||
             m_BaseMap->GetTextureFormat() != kTexFormatRGBA32 || !m_BaseMap->HasMipMap())
        m_BaseMap->ResizeFromScript(S, S, kTexFormatRGBA32, true);
    return *m_BaseMap;
}

// Each base-map pixel is the sum of every layer's texel times its weight, both picked by nearest
// neighbour. With upload false, the new pixels wait for a call to UploadBasemap, although the
// dirty flag is already cleared.
void SplatDatabase::RecalculateBasemap(bool upload)
{
    Texture2D& basemap = PrepareBasemapTexture();
    ImageReference image;
    const int S = m_BaseMapResolution;
    if (basemap.GetImageReference(&image, 0, 0) && image.GetWidth() == S && image.GetHeight() == S)
    {
        const int N = GetAlphamapLayers();
        if (N == 0)
        {
            // Without layers the base map is plain white.
            for (int y = 0; y < S; ++y)
                std::memset(image.GetRowPtr(y), 0xFF, static_cast<size_t>(S) * 4);
        }
        else
        {
            const Heightmap& heightmap = m_Owner.GetHeightmap();
            const Vector3f size = heightmap.GetSize();
            std::vector<LayerSampler> samplers(N);
            for (int k = 0; k < N; ++k)
                PrepareSampler(samplers[k], m_Splats[k], k, size, S, &m_Owner);

            // Weights, pixel-major; a map of another size weighs only its own pixels.
            const int R = m_AlphamapResolution;
            // One byte per layer and pixel, about 2 MB for 8 layers at 512 x 512. Starting at zero
            // makes a missing or unreadable map weigh nothing.
            std::vector<uint8_t> weights(static_cast<size_t>(N) * R * R, 0);
            for (size_t i = 0; i < AlphamapsFor(N); ++i)
            {
                const Texture2D* map = i < m_AlphaTextures.size() ? m_AlphaTextures[i].Dereference() : nullptr;
                if (map == nullptr)
                {
                    ErrorStringObject(FormatString("splatdatabase alphamap %d is null", static_cast<int>(i)), &m_Owner);
                    continue;
                }
                const int mapWidth = map->GetDataWidth(), mapHeight = map->GetDataHeight();
                std::vector<ColorRGBA32> pixels(static_cast<size_t>(std::max(mapWidth, 0)) * std::max(mapHeight, 0));
                if (pixels.empty() || !map->GetPixels32(0, pixels.data()))
                    continue;
                const int first = 4 * static_cast<int>(i);
                const int channels = std::min(4, N - first);
                for (int ay = 0; ay < std::min(R, mapHeight); ++ay)
                    for (int ax = 0; ax < std::min(R, mapWidth); ++ax)
                    {
                        const ColorRGBA32& c = pixels[static_cast<size_t>(ay) * mapWidth + ax];
                        const uint8_t values[4] = { c.r, c.g, c.b, c.a };
                        // The weights of one pixel lie side by side across all maps, so the blend
                        // loop reads them with a single pointer.
                        uint8_t* w = &weights[(static_cast<size_t>(ay) * R + ax) * N + first];
                        for (int k = 0; k < channels; ++k)
                            w[k] = values[k];
                    }
            }

            // Alpha-map pixels per base-map pixel in 16.16. With R = 512 and S = 1024 it is 32768,
            // so row 3 reads alpha row 1. Rounding down keeps the last index below R.
            const int64_t step = (int64_t(R) * kFixedOne) / S;
            for (int j = 0; j < S; ++j)
            {
                const int64_t ay = (int64_t(j) * step) >> 16;
                // Every row begins at the same X offset; without this reset u would carry over
                // from the end of the previous row.
                for (LayerSampler& sampler : samplers)
                    sampler.u = (sampler.startX + sampler.stepX / 2) & sampler.maskX;
                uint8_t* row = image.GetRowPtr(j);
                for (int i = 0; i < S; ++i)
                {
                    const int64_t ax = (int64_t(i) * step) >> 16;
                    const uint8_t* w = &weights[static_cast<size_t>(ay * R + ax) * N];
                    int sum[3] = { 0, 0, 0 };
                    for (int k = 0; k < N; ++k)
                    {
                        LayerSampler& sampler = samplers[k];
                        const ColorRGBA32& texel =
                            sampler.pixels[static_cast<size_t>(sampler.width) * (sampler.v >> 16) + (sampler.u >> 16)];
                        sampler.u = (sampler.u + sampler.stepX) & sampler.maskX;
                        // The shift divides by 256, not 255, so full weight on a full channel
                        // gives 65025 >> 8 = 254.
                        sum[0] += (texel.r * w[k]) >> 8;
                        sum[1] += (texel.g * w[k]) >> 8;
                        sum[2] += (texel.b * w[k]) >> 8;
                    }
                    // Weights summing past 255 saturate rather than wrap.
                    row[4 * i + 0] = static_cast<uint8_t>(std::min(sum[0], 255));
                    row[4 * i + 1] = static_cast<uint8_t>(std::min(sum[1], 255));
                    row[4 * i + 2] = static_cast<uint8_t>(std::min(sum[2], 255));
                    row[4 * i + 3] = 0;
                }
                // v moves once per row, after all pixels of the row have used it.
                for (LayerSampler& sampler : samplers)
                    sampler.v = (sampler.v + sampler.stepY) & sampler.maskY;
            }
        }
        // Needs the finished top level, and must precede the upload so that the smaller levels
        // match it.
        basemap.RebuildMipMaps();
    }
    if (upload)
        UploadBasemap();
    m_BasemapDirty = false;
}

// True only when a rebuild, with its upload, took place.
bool SplatDatabase::RecalculateBasemapIfDirty()
{
    if (!m_BasemapDirty)
        return false;
    RecalculateBasemap(true);
    return true;
}

void SplatDatabase::UploadBasemap()
{
    if (m_BaseMap == nullptr)
        return;
    RegisterTerrainTexture(*m_BaseMap);
    m_BaseMap->PostLoad(0);
}

// ------------------------------------------------------------------ materials

namespace
{
const int kHideAndDontSave = 13;
} // namespace

// Shaders and materials are created on first request, not here.
TerrainSplatMaterials::TerrainSplatMaterials(PPtr<TerrainData> terrainData)
    : m_TerrainData(terrainData)
    , m_BaseMapShader(nullptr)
    , m_FirstPassShader(nullptr)
    , m_AddPassShader(nullptr)
    , m_ShadersFound(false)
    , m_BaseMapMaterial(nullptr)
{
    std::fill(m_SplatMaterials, m_SplatMaterials + kMaxSplatMaterials, nullptr);
}

TerrainSplatMaterials::~TerrainSplatMaterials()
{
    Cleanup();
}

// A flag rather than a null test marks the search as done, so a missing shader is not looked up
// again on each request; callers fall back to the default shader.
void TerrainSplatMaterials::FindShaders()
{
    if (m_ShadersFound)
        return;
    ScriptMapper& mapper = GetScriptMapper();
    m_BaseMapShader = mapper.FindShader("Diffuse");
    m_FirstPassShader = mapper.FindShader("Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass");
    m_AddPassShader = mapper.FindShader("Hidden/TerrainEngine/Splatmap/Lightmap-AddPass");
    m_ShadersFound = true;
}

// Materials are created once and reused, while their textures and tiling are set again on each
// call, so layer edits show on the next one. The array belongs to this object: only the first
// count entries are meant for drawing, and Cleanup invalidates them.
Zorva::Material** TerrainSplatMaterials::GetSplatMaterials(int& count)
{
    static const TerrainPropertyID kMainTex("_MainTex");
    static const TerrainPropertyID kControl("_Control");
    static const TerrainPropertyID kSplat[4] = { TerrainPropertyID("_Splat0"), TerrainPropertyID("_Splat1"),
                                                 TerrainPropertyID("_Splat2"), TerrainPropertyID("_Splat3") };
    count = 0;
    FindShaders();
    TerrainData* terrainData = m_TerrainData;
    if (terrainData == nullptr)
        return m_SplatMaterials;
    const SplatDatabase& splats = terrainData->GetSplatDatabase();
    const std::vector<SplatPrototype>& layers = splats.GetSplatPrototypes();
    const int N = static_cast<int>(layers.size());
    const Vector3f size = terrainData->GetHeightmap().GetSize();
    // At least one pass even without layers, at most 32: 6 layers need 2 passes, and layers past
    // the 128th are not drawn.
    const int passes = std::min<int>(kMaxSplatMaterials, (std::max(N, 1) + 3) / 4);
    for (int i = 0; i < std::max(N, 1) && i / 4 < passes; ++i)
    {
        const int p = i / 4;
        Zorva::Material*& material = m_SplatMaterials[p];
        if (i % 4 == 0)
        {
            if (material == nullptr)
            {
                Shader* shader = p == 0 ? m_FirstPassShader : m_AddPassShader;
                if (shader == nullptr)
                    shader = Shader::GetDefaultShader();
                material = Zorva::Material::CreateFromShader(shader, kHideAndDontSave);
                // Each later pass gets a higher queue, so the additive passes draw over the first
                // pass, in layer order.
                material->SetCustomRenderQueue(material->GetRenderQueue() + p);
            }
            if (material->HasProperty(kMainTex))
                material->SetTexture(kMainTex, splats.GetBasemap());
            // A shader that does not declare four splats, such as a fallback, ends the list here:
            // its material counts, and it shows the base map if it has a main texture.
            if (material->GetTag("SplatCount", true, "") != "4")
            {
                count = p + 1;
                return m_SplatMaterials;
            }
            material->SetTexture(kControl, p < N ? splats.GetAlphamapTexture(p) : nullptr);
        }
        const int slot = kSplat[i - 4 * p];
        // False only for a terrain without layers, whose single pass gets its first slot emptied.
        if (i < N)
        {
            const SplatPrototype& layer = layers[i];
            // How often the texture repeats over the terrain: 100 / 25 = 4.
            const Vector2f scale(size.x / layer.tileSize.x, size.z / layer.tileSize.y);
            material->SetTexture(slot, layer.texture.Dereference());
            material->SetTextureScale(slot, scale);
            // Converts the offset from world units to tiles: 4 x (5 / 100) = 0.2 of a tile.
            material->SetTextureOffset(slot, Vector2f(scale.x * (layer.tileOffset.x / size.x),
                                                      scale.y * (layer.tileOffset.y / size.z)));
        }
        else
            material->SetTexture(slot, nullptr);
        count = p + 1;
    }
    return m_SplatMaterials;
}

// The returned material stays owned here and may be destroyed by a later call that finds its
// texture gone.
Zorva::Material* TerrainSplatMaterials::GetBaseMapMaterial()
{
    static const TerrainPropertyID kMainTex("_MainTex");
    FindShaders();
    // Reused only while its texture resolves. A material made before the base map was first
    // computed has none, so it is replaced on the next call.
    if (m_BaseMapMaterial != nullptr && m_BaseMapMaterial->GetTexture(kMainTex) != nullptr)
        return m_BaseMapMaterial;
    if (m_BaseMapMaterial != nullptr)
        DestroySingleObject(m_BaseMapMaterial);
    m_BaseMapMaterial = Zorva::Material::CreateFromShader(
        m_BaseMapShader != nullptr ? m_BaseMapShader : Shader::GetDefaultShader(), kHideAndDontSave);
    TerrainData* terrainData = m_TerrainData;
    if (terrainData != nullptr)
        m_BaseMapMaterial->SetTexture(kMainTex, terrainData->GetSplatDatabase().GetBasemap());
    return m_BaseMapMaterial;
}

// Nulling the pointers makes a second call harmless and lets the next request create new
// materials. The shaders found earlier are kept.
void TerrainSplatMaterials::Cleanup()
{
    for (Zorva::Material*& material : m_SplatMaterials)
    {
        if (material != nullptr)
            DestroySingleObject(material);
        material = nullptr;
    }
    if (m_BaseMapMaterial != nullptr)
        DestroySingleObject(m_BaseMapMaterial);
    m_BaseMapMaterial = nullptr;
}
