// The splat database: alpha maps as layers come and go, resolutions, the
// weight block round trip and the fixed-point base map.
#include <gtest/gtest.h>

#include <climits>

#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tests/Runtime/Terrain/TerrainTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Checks how a terrain's splat database turns layers and weights into alpha maps and a base map.
// The fixture builds a 33-sample terrain, 64 x 64 on the ground, before a test and destroys it
// afterwards. Weights go in after the resolution and the layers, because a change of alpha map
// resolution puts them back to their defaults. The tests then read the textures back as 32-bit
// pixels and compare them with bytes worked out by hand. Source textures are kept in a list, so
// the teardown can destroy them too.
class SplatDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override { data = NewWavesTerrain(33, Vector3f(64.0f, 10.0f, 64.0f)); }
    void TearDown() override
    {
        // The maps are objects of their own and are reached through the terrain's splat database,
        // so they have to go before the terrain does.
        for (const PPtr<Texture2D>& map : splats().GetAlphaTextures())
            DestroySingleObject(map.Dereference());
        DestroySingleObject(data);
        for (Texture2D* texture : textures)
            DestroySingleObject(texture);
    }
    SplatDatabase& splats() { return data->GetSplatDatabase(); }

    // A w x h RGBA32 texture whose texel (x, y) the function gives.
    template<class Texel> Texture2D* Texture(int w, int h, Texel texel)
    {
        Texture2D* texture = CreateTexture2DObject(0);
        texture->InitTexture(w, h, kTexFormatRGBA32, 0, 1);
        // The cast makes the product a size_t, so it is not computed in int. Rows are stored one
        // after another: texel (x, y) sits at y * w + x.
        std::vector<ColorRGBA32> pixels(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels[size_t(y) * w + x] = texel(x, y);
        texture->SetPixels32(0, pixels.data(), int(pixels.size()));
        textures.push_back(texture);
        return texture;
    }
    // The position in the list becomes the layer index, and so decides which alpha map channel
    // weighs the texture.
    std::vector<SplatPrototype> Layers(std::initializer_list<Texture2D*> layerTextures)
    {
        std::vector<SplatPrototype> layers;
        for (Texture2D* texture : layerTextures)
        {
            SplatPrototype layer;
            layer.texture = texture;
            // Stretched once over the terrain.
            layer.tileSize = Vector2f(64.0f, 64.0f);
            layers.push_back(layer);
        }
        return layers;
    }
    std::vector<ColorRGBA32> Pixels(Texture2D& texture)
    {
        std::vector<ColorRGBA32> pixels(size_t(texture.GetDataWidth()) * texture.GetDataHeight());
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value. After a failed read the pixels stay as constructed and the caller's
        // comparison still runs.
        EXPECT_TRUE(texture.GetPixels32(0, pixels.data()));
        return pixels;
    }
    // Copies the whole base map for one pixel, so it suits a few probes and not a loop. At
    // resolution 32, Basemap(20, 3) reads index 3 * 32 + 20 = 116.
    ColorRGBA32 Basemap(int x, int y)
    {
        return Pixels(*splats().GetBasemap())[size_t(y) * splats().GetBaseMapResolution() + x];
    }

    TerrainData* data = nullptr;
    // Owned by the fixture: destroyed after the terrain, whose layers may still refer to them.
    std::vector<Texture2D*> textures;
};

bool Same(const ColorRGBA32& a, const ColorRGBA32& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

::testing::AssertionResult AllPixels(const std::vector<ColorRGBA32>& pixels, ColorRGBA32 expected)
{
    // Stops at the first mismatch and names its index; in a map of width w that is column i % w,
    // row i / w. An empty vector passes.
    for (size_t i = 0; i < pixels.size(); ++i)
        if (!Same(pixels[i], expected))
            return ::testing::AssertionFailure()
                   << "pixel " << i << " is " << int(pixels[i].r) << " " << int(pixels[i].g) << " " << int(pixels[i].b)
                   << " " << int(pixels[i].a);
    return ::testing::AssertionSuccess();
}
} // namespace

TEST_F(SplatDatabaseTest, AlphaMapsFollowTheLayerCount)
{
    splats().SetAlphamapResolution(16);
    // A map holds four layers, one per channel, so five layers need two maps and layer 4 lands in
    // the red of the second.
    std::vector<SplatPrototype> five(5);
    splats().SetSplatPrototypes(five);
    ASSERT_EQ(2, splats().GetAlphamapTextureCount());
    Texture2D* first = splats().GetAlphamapTexture(0);
    Texture2D* second = splats().GetAlphamapTexture(1);
    ASSERT_TRUE(first != nullptr && second != nullptr);
    EXPECT_STREQ("SplatAlpha 0", first->GetName());
    EXPECT_STREQ("SplatAlpha 1", second->GetName());
    EXPECT_EQ(kTexFormatARGB32, first->GetTextureFormat());
    EXPECT_TRUE(first->HasMipMap());
    EXPECT_EQ(1, first->GetWrapMode());
    EXPECT_EQ(16, first->GetDataWidth());
    // Fresh maps give layer 0 the full weight and the others 0, so the weights of a pixel add up
    // to 1 before anything is painted.
    EXPECT_TRUE(AllPixels(Pixels(*first), ColorRGBA32(255, 0, 0, 0))) << "the first layer weighs everything";
    EXPECT_TRUE(AllPixels(Pixels(*second), ColorRGBA32(0, 0, 0, 0)));

    // The ID is taken while the map still lives. After the shrink the pointer may no longer be
    // used, but the ID can still be looked up.
    const int secondID = second->GetInstanceID();
    // Four layers fill one map exactly, the boundary at which the second must go. Nine then need 4
    // + 4 + 1, so three maps.
    splats().SetSplatPrototypes(std::vector<SplatPrototype>(4));
    EXPECT_EQ(1, splats().GetAlphamapTextureCount());
    EXPECT_EQ(nullptr, Object::FindInstanceInMemory(secondID)) << "the surplus map is destroyed";
    splats().SetSplatPrototypes(std::vector<SplatPrototype>(9));
    ASSERT_EQ(3, splats().GetAlphamapTextureCount());
    EXPECT_STREQ("SplatAlpha 2", splats().GetAlphamapTexture(2)->GetName());
    EXPECT_TRUE(AllPixels(Pixels(*splats().GetAlphamapTexture(2)), ColorRGBA32(0, 0, 0, 0)));
}

TEST_F(SplatDatabaseTest, ResolutionsAreClampedAndResetTheWeights)
{
    splats().SetAlphamapResolution(16);
    splats().SetSplatPrototypes(std::vector<SplatPrototype>(5));
    // Five weights of 0.2 add up to 1 and are stored as 51 each, which differs from the default of
    // 255 and 0, so a missing reset would show.
    std::vector<float> weights(16 * 16 * 5, 0.2f);
    ASSERT_TRUE(splats().SetAlphamaps(0, 0, 16, 16, weights.data()));
    const struct
    {
        // Requests are limited to 16 to 2048 for both maps: 5000 becomes 2048, while 3 and -7
        // become 16. 100 is kept, so there is no rounding to a power of two.
        int request, alpha, base;
    } cases[] = { { 5000, 2048, 2048 }, { 3, 16, 16 }, { -7, 16, 16 }, { 100, 100, 100 } };
    for (const auto& c : cases)
    {
        splats().SetAlphamapResolution(c.request);
        splats().SetBaseMapResolution(c.request);
        EXPECT_EQ(c.alpha, splats().GetAlphamapResolution());
        EXPECT_EQ(c.base, splats().GetBaseMapResolution());
        // The base map texture already has the new width here, without a call to recalculate it.
        EXPECT_EQ(c.base, splats().GetBasemap()->GetDataWidth());
        for (int i = 0; i < 2; ++i)
        {
            Texture2D& map = *splats().GetAlphamapTexture(i);
            EXPECT_EQ(c.alpha, map.GetDataWidth());
            EXPECT_TRUE(AllPixels(Pixels(map), i == 0 ? ColorRGBA32(255, 0, 0, 0) : ColorRGBA32(0, 0, 0, 0)))
                << c.request << ", map " << i;
        }
    }
}

TEST_F(SplatDatabaseTest, WeightBlocksRoundTripWithTheLayersInOrder)
{
    splats().SetAlphamapResolution(32);
    splats().SetSplatPrototypes(std::vector<SplatPrototype>(6));
    // A clean start is needed, or the dirty flag checked below could not be put down to the weight
    // write.
    ASSERT_FALSE(splats().IsBasemapDirty());
    // [height][width][layers]: a 3 x 2 block of six layers, each value its own.
    const int w = 3, h = 2, layers = 6;
    std::vector<float> block(w * h * layers);
    // The values run from 1/255 to 36/255, so each falls on its own byte and a swapped row, column
    // or layer changes the result. Layer l of block pixel (x, y) is element (y * w + x) * layers +
    // l.
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = float(i + 1) / 255.0f;
    ASSERT_TRUE(splats().SetAlphamaps(5, 7, w, h, block.data()));
    EXPECT_TRUE(splats().IsBasemapDirty()) << "marked, not recomputed";
    // -1 is not a weight that can be stored, so an element the read leaves untouched fails the
    // comparison.
    std::vector<float> read(block.size(), -1.0f);
    ASSERT_TRUE(splats().GetAlphamaps(5, 7, w, h, read.data()));
    for (size_t i = 0; i < block.size(); ++i)
        EXPECT_NEAR(block[i], read[i], 0.5 / 255.0) << i;
    // Layers 4 and 5 of pixel (1, 0) of the block are the second map's red and green.
    const ColorRGBA32 pixel = Pixels(*splats().GetAlphamapTexture(1))[size_t(7) * 32 + 6];
    // Block pixel (1, 0) starts at element 6, so its layers 4 and 5 are elements 10 and 11,
    // holding 11/255 and 12/255. With the block placed at (5, 7), they belong at map pixel (6, 7).
    EXPECT_TRUE(Same(ColorRGBA32(11, 12, 0, 0), pixel));

    const struct
    {
        // Each rectangle breaks one bound of the 32 x 32 map: 30 + 3 and 31 + 2 both reach 33. In
        // the last, 1 + INT_MAX does not fit an int, so the range check can't rely on a plain int
        // sum. Refusal has to come before the buffers are touched, as they hold just 36 floats.
        int x, y, width, height;
    } outside[] = { { -1, 0, 1, 1 }, { 0, -1, 1, 1 }, { 30, 0, 3, 1 }, { 0, 31, 1, 2 }, { 0, 0, -1, 1 }, { 1, 1, INT_MAX, 1 } };
    for (const auto& r : outside)
    {
        EXPECT_FALSE(splats().SetAlphamaps(r.x, r.y, r.width, r.height, block.data()));
        EXPECT_FALSE(splats().GetAlphamaps(r.x, r.y, r.width, r.height, read.data()));
    }
}

TEST_F(SplatDatabaseTest, AnAlphaMapOfAnotherSizeWeighsOnlyWhereItHasPixels)
{
    splats().SetAlphamapResolution(32);
    splats().SetBaseMapResolution(32);
    Texture2D* white = Texture(4, 4, [](int, int) { return ColorRGBA32(255, 255, 255, 255); });
    splats().SetSplatPrototypes(Layers({ white }));
    // Loaded data whose map is a quarter of the resolution.
    Texture2D& small = *splats().GetAlphamapTexture(0);
    // Resizes the texture behind the database's back: the database still reports 32 while the map
    // has 16 x 16 pixels.
    small.ResizeFromScript(16, 16, kTexFormatARGB32, true);
    const std::vector<ColorRGBAf> full(16 * 16, ColorRGBAf(1, 0, 0, 0));
    small.SetPixels(0, 0, 16, 16, full.data(), int(full.size()), 0);
    // The weights were written straight to the texture and not through SetAlphamaps, so the test
    // asks for the new base map itself.
    splats().RecalculateBasemap(true);
    // Both resolutions are 32, so base map and weight coordinates match. (3, 3) lies inside the 16
    // x 16 pixels; (20, 3) is past them in x and (3, 20) in y, and both come out as 0.
    EXPECT_TRUE(Same(ColorRGBA32(254, 254, 254, 0), Basemap(3, 3)));
    EXPECT_TRUE(Same(ColorRGBA32(0, 0, 0, 0), Basemap(20, 3)));
    EXPECT_TRUE(Same(ColorRGBA32(0, 0, 0, 0), Basemap(3, 20)));
    std::vector<float> read(4, -1.0f);
    ASSERT_TRUE(splats().GetAlphamaps(14, 14, 2, 2, read.data()));
    EXPECT_EQ((std::vector<float>{ 1, 1, 1, 1 }), read);
    // Of this block just (15, 15) exists in the map. The buffer still holds the ones of the
    // previous read, so the three zeros show that missing pixels are written as 0 and not skipped.
    ASSERT_TRUE(splats().GetAlphamaps(15, 15, 2, 2, read.data()));
    EXPECT_EQ((std::vector<float>{ 1, 0, 0, 0 }), read);
    const std::vector<float> weights(4, 0.5f);
    ASSERT_TRUE(splats().SetAlphamaps(15, 15, 2, 2, weights.data())) << "inside the resolution";
}

TEST_F(SplatDatabaseTest, BaseMapPixelsAreTheWeightedTexels)
{
    // Worked by hand: a full weight (255) gives each channel (c 255) >> 8,
    // which is c - 1 for every c from 1 to 255.
    {
        SCOPED_TRACE("a white layer");
        Texture2D* white = Texture(4, 4, [](int, int) { return ColorRGBA32(255, 255, 255, 255); });
        splats().SetSplatPrototypes(Layers({ white }));
        // No weights are set, so this relies on a new alpha map giving layer 0 the full 255.
        EXPECT_TRUE(AllPixels(Pixels(*splats().GetBasemap()), ColorRGBA32(254, 254, 254, 0)));
    }
    {
        SCOPED_TRACE("a 256 x 256 texture stretched once over 512 x 512");
        // The texel's colour spells out its own coordinates, so a wrong or swapped lookup shows in
        // the pixel.
        Texture2D* pattern = Texture(256, 256, [](int x, int y) {
            return ColorRGBA32(uint8_t(x), uint8_t(y), uint8_t((x + y) & 255), 255);
        });
        splats().SetSplatPrototypes(Layers({ pattern }));
        ASSERT_EQ(512, splats().GetBaseMapResolution());
        // Each texel covers 2 x 2 base-map pixels: pixel (i, j) shows texel (i / 2, j / 2).
        const std::vector<ColorRGBA32> pixels = Pixels(*splats().GetBasemap());
        // 0 is a case apart: (0 * 255) >> 8 stays 0, where c - 1 would wrap to 255 in a byte.
        const auto less = [](int c) { return uint8_t(c > 0 ? c - 1 : 0); };
        // The odd steps land on both even and odd pixels. Pixel (29, 37) shows texel (14, 18),
        // which gives 13, 17 and 31.
        for (int j = 0; j < 512; j += 37)
            for (int i = 0; i < 512; i += 29)
            {
                const int tx = i / 2, ty = j / 2;
                EXPECT_TRUE(Same(ColorRGBA32(less(tx), less(ty), less((tx + ty) & 255), 0), pixels[size_t(j) * 512 + i]))
                    << i << ", " << j;
            }
    }
    {
        SCOPED_TRACE("three tiles: a step of 1.5 texels from half a step in");
        Texture2D* pattern = Texture(256, 256, [](int x, int y) { return ColorRGBA32(uint8_t(x), uint8_t(y), 0, 255); });
        std::vector<SplatPrototype> layers = Layers({ pattern });
        layers[0].tileSize = Vector2f(64.0f / 3.0f, 64.0f / 3.0f);
        splats().SetSplatPrototypes(layers);
        // Pixel i shows texel floor(0.75 + 1.5 i) modulo 256.
        const std::vector<ColorRGBA32> pixels = Pixels(*splats().GetBasemap());
        // Pixel 170 gives 255.75, texel 255, and pixel 171 gives 257.25, which wraps to texel 1,
        // so the pair straddles the first tile's edge. The last pixel, 511, gives 767.25 and wraps
        // to 255.
        const auto texel = [](int i) { return int(std::floor(0.75 + 1.5 * i)) % 256; };
        for (int i : { 0, 1, 2, 3, 170, 171, 300, 511 })
        {
            const int t = texel(i);
            EXPECT_EQ(t > 0 ? t - 1 : 0, pixels[size_t(5) * 512 + i].r) << i;
            // The row is fixed at 5, where 0.75 + 7.5 = 8.25 gives texel 8, so green is 7 for each
            // column tried.
            EXPECT_EQ(texel(5) - 1, pixels[size_t(5) * 512 + i].g) << i;
        }
    }
    {
        SCOPED_TRACE("a layer without texture samples white");
        // The capture has to exist before the call that logs, here and in the next block.
        LogCapture log;
        splats().SetSplatPrototypes(std::vector<SplatPrototype>(1));
        EXPECT_TRUE(log.Contains("Terrain splat 0 is null."));
        EXPECT_TRUE(AllPixels(Pixels(*splats().GetBasemap()), ColorRGBA32(254, 254, 254, 0)));
    }
    {
        SCOPED_TRACE("an alpha map that does not resolve weighs nothing");
        // The database is not told, so its entry for map 0 stays but no longer leads to a texture.
        DestroySingleObject(splats().GetAlphamapTexture(0));
        LogCapture log;
        splats().RecalculateBasemap(true);
        EXPECT_TRUE(log.Contains("splatdatabase alphamap 0 is null"));
        EXPECT_TRUE(AllPixels(Pixels(*splats().GetBasemap()), ColorRGBA32(0, 0, 0, 0)));
    }
}

TEST_F(SplatDatabaseTest, TwoLayersAtKnownWeightsAddTheirShares)
{
    splats().SetAlphamapResolution(16);
    splats().SetBaseMapResolution(16);
    Texture2D* white = Texture(4, 4, [](int, int) { return ColorRGBA32(255, 255, 255, 255); });
    Texture2D* tint = Texture(4, 4, [](int, int) { return ColorRGBA32(200, 100, 50, 255); });
    splats().SetSplatPrototypes(Layers({ white, tint }));
    std::vector<float> weights;
    for (int i = 0; i < 16 * 16; ++i)
    {
        // Weights are interleaved per pixel, white first and then the tint. 100 + 155 = 255, so
        // together they make a full weight.
        weights.push_back(100.0f / 255.0f);
        weights.push_back(155.0f / 255.0f);
    }
    ASSERT_TRUE(splats().SetAlphamaps(0, 0, 16, 16, weights.data()));
    // Confirms the stored weight bytes first, so a later mismatch points to the blending and not
    // to the conversion from float.
    ASSERT_TRUE(Same(ColorRGBA32(100, 155, 0, 0), Pixels(*splats().GetAlphamapTexture(0))[0]));
    // The first call does the work and clears the flag, so the second finds nothing to do and
    // returns false.
    ASSERT_TRUE(splats().RecalculateBasemapIfDirty());
    EXPECT_FALSE(splats().RecalculateBasemapIfDirty());
    // (255 100) >> 8 = 99 from white; (200 155) >> 8 = 121, (100 155) >> 8 = 60
    // and (50 155) >> 8 = 30 from the tint.
    EXPECT_TRUE(AllPixels(Pixels(*splats().GetBasemap()), ColorRGBA32(220, 159, 129, 0)));
}

TEST_F(SplatDatabaseTest, ZeroSizesAndTilesGiveZeroSteps)
{
    // A terrain of no size and a layer of no tile size: the steps and starts
    // count as 0, so every pixel shows the first texel (no undefined conversion).
    data->GetHeightmap().SetSize(Vector3f(0, 0, 0));
    // The colours start at 10 and 20, so the first texel can't be mistaken for an empty pixel.
    Texture2D* pattern = Texture(8, 8, [](int x, int y) { return ColorRGBA32(uint8_t(10 + x), uint8_t(20 + y), 0, 255); });
    std::vector<SplatPrototype> layers = Layers({ pattern, pattern });
    layers[1].tileSize = Vector2f(0, 0);
    layers[1].tileOffset = Vector2f(3, 3);
    splats().SetBaseMapResolution(16);
    splats().SetAlphamapResolution(16);
    splats().SetSplatPrototypes(layers);
    const ColorRGBA32 first = Basemap(0, 0);
    EXPECT_TRUE(AllPixels(Pixels(*splats().GetBasemap()), first));
    // Layer 0 has the full weight on a new alpha map, so texel (10, 20) becomes (9, 19). Layer 1
    // adds nothing to the colour; it is there for its zero tile size with an offset.
    EXPECT_TRUE(Same(ColorRGBA32(9, 19, 0, 0), first));
}
