// Lightmaps the builder bakes for a mesh renderer from the level's lights
// and ambient: texels against values worked out here for a 2 x 2 unit quad
// facing -z at (0, 0, 4), lit by each kind of light, and the descriptions
// the baker refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Graphics/Texture2D.h"
#include "Tests/Tools/DataBuilder/DataBuilderTestSupport.h"

namespace
{
// After the lightmap: the quad's game object, then the level's lights.
const char kQuad[] =
    "object GameObject name=Quad\n"
    "object Transform name=Quad.Transform\n  m_GameObject = @Quad\n  m_LocalPosition = (0, 0, 4)\n  m_LocalScale = (2, 2, 1)\n"
    "object MeshFilter name=Quad.Filter\n  m_GameObject = @Quad\n  m_Mesh = @QuadMesh\n"
    "object MeshRenderer name=Quad.Renderer\n  m_GameObject = @Quad\n"
    "object Mesh name=QuadMesh mesh=quad\n";

// Bakes one small bundle in the constructor and exposes the outcome as two public members. A null
// texture means the bundle was refused or could not be opened; after a refusal, error holds the
// reason. Tests must check texture before calling Texel, which dereferences it.
class BakedLightmap
{
public:
    // lightmapFields goes directly behind the Texture2D line, so its lines become that object's
    // fields; more follows the quad's mesh and starts objects of its own. Both are pasted in as
    // they are, so non-empty text must end in a newline.
    BakedLightmap(const std::string& lightmapFields, const std::string& more)
    {
        // The ambient of (0.4, 0.2, 0.1) is what the tests' expected 0.2, 0.1, 0.05 are half of;
        // change them together. The lightmap names a renderer that is declared further down in the
        // text.
        BundleDescription bundle;
        // The level's managers come before its objects.
        const std::string text = "file \"sharedassets0.assets\"\nobject RenderSettings\n  m_AmbientLight = (0.4, 0.2, 0.1, 1)\n"
                                 "object Texture2D name=Lightmap id=100\n" +
                                 lightmapFields + kQuad + more;
        // Both steps share one error string, and the short circuit keeps the parser's message when
        // parsing fails. Returning early leaves texture null.
        if (!ParseBundleDescription(text, m_Folder.Path() + "/test.txt", bundle, &error) ||
            !BuildBundle(bundle, m_Folder.Path(), &error))
            return;
        // The lightmap carries an explicit id=100, so this lookup does not depend on how many
        // objects a test adds.
        m_Loaded.reset(new LoadedBundle(m_Folder.Path() + "/Data", { "sharedassets0.assets" }));
        if (m_Loaded->IsOpen())
            texture = m_Loaded->Get<Texture2D>("sharedassets0.assets", 100);
    }

    // Reads mip 0 and turns the channels into rounded bytes, the same scale Bytes uses for the
    // expected values. Alpha is not compared.
    std::vector<int> Texel(int x, int y) const
    {
        const ColorRGBAf c = texture->GetPixel(0, x, y);
        return { int(std::lround(c.r * 255)), int(std::lround(c.g * 255)), int(std::lround(c.b * 255)) };
    }

    std::string error;
    Texture2D* texture = nullptr;

private:
    // Declared before m_Loaded, so it is destroyed after it: the bundle is let go while its folder
    // still exists.
    TemporaryFolder m_Folder;
    std::unique_ptr<LoadedBundle> m_Loaded;
};

// Turns an expected light sum into the bytes a texel can store.
std::vector<int> Bytes(double r, double g, double b)
{
    // Sums above 1 saturate as they must in a byte texture: 1.2 gives 255, and 0.05 gives 12.75,
    // rounded to 13.
    auto byte = [](double v) { return int(std::lround(std::min(std::max(v, 0.0), 1.0) * 255)); };
    return { byte(r), byte(g), byte(b) };
}

// A light's game object and transform, then its Light with the given fields.
std::string LightObject(const std::string& name, const std::string& transform, const std::string& light)
{
    // The order of the pieces matters: transform lines land in the Transform because they follow
    // its m_GameObject, light lines in the Light. An empty transform leaves position and rotation
    // at their defaults, which the directional cases rely on to shine along +z.
    return "object GameObject name=" + name + "\nobject Transform name=" + name + ".T\n  m_GameObject = @" + name + "\n" +
           transform + "object Light name=" + name + ".L\n  m_GameObject = @" + name + "\n  m_Enabled = true\n" + light;
}

// The pixel lights' falloff of a light of range 5 at a squared distance.
double Falloff(double distanceSq)
{
    // x is the squared distance over the squared range, so 25 * x is the squared distance again:
    // at distance 3, x = 0.36 and a = 1 / 10.
    const double x = distanceSq / 25.0, a = 1.0 / (1.0 + 25.0 * x);
    // From x = 0.64 (distance 4) the value fades linearly to zero at x = 1 (distance 5). At x =
    // 0.82 the factor is 1 - 0.18 / 0.36 = 0.5.
    return x < 0.64 ? a : x > 1 ? 0.0 : a * (1.0 - (x - 0.64) / 0.36);
}

// The share of a light of range 5 at `light` on the quad (normal -z) at p.
double ShareFrom(const double (&light)[3], const std::vector<double>& p)
{
    // d points from the surface to the light. With the normal along -z, a light in front of the
    // quad has a negative d[2], so -d[2] over the length is the cosine of the angle of incidence.
    const double d[3] = { light[0] - p[0], light[1] - p[1], light[2] - p[2] };
    const double distanceSq = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    // The clamp drops lights behind the quad. For the light (0, 0, 3) and the point (-0.25, -0.25,
    // 4), the squared distance is 1.125, the cosine about 0.943 and the falloff 1 / 2.125, a share
    // of about 0.444.
    return std::max(0.0, -d[2] / std::sqrt(distanceSq)) * Falloff(distanceSq);
}

// Bakes one bundle per case and compares all 16 texels with half the ambient plus the light the
// case computes for the texel's world position.
TEST(LightmapSources, TexelsHoldHalfTheAmbientAndTheLightOfTheBakedLights)
{
    const std::string source = "  source = (\"lightmap\", 4, 4, @Quad.Renderer)\n";
    // Texel (x, y) centres lie at quad uv ((x + 0.5) / 4, (y + 0.5) / 4): world
    // x = -1 + (x + 0.5) / 2, y = -1 + (y + 0.5) / 2, z = 4, normal -z.
    auto world = [](int x, int y) { return std::vector<double>{ -1 + (x + 0.5) / 2, -1 + (y + 0.5) / 2, 4.0 }; };
    // Half of the RenderSettings ambient that BakedLightmap writes.
    const double ambient[3] = { 0.2, 0.1, 0.05 };
    struct Case
    {
        const char* what;
        std::string lights;
        // A plain function pointer, so the lambdas below cannot capture; whatever they need comes
        // from the point or from the helpers at namespace scope.
        std::vector<double> (*light)(const std::vector<double>& point);
    };
    // A directional light is expected to add colour x intensity x cosine: (1, 0.5, 0.25) x 0.5
    // gives (0.5, 0.25, 0.125). The rotation (0.5, 0, 0, 0.866) holds the sine and cosine of the
    // half angle 30, so it turns by 60 degrees and the cosine is 0.5. The quad sets no layer, and
    // the two mask cases differ in bit 0: 0xFFFFFFFE clears it, 1 holds nothing else.
    const Case cases[] = {
        { "no light: half the ambient", "", [](const std::vector<double>&) { return std::vector<double>{ 0, 0, 0 }; } },
        { "a directional light travelling along +z, straight onto the quad",
          LightObject("Sun", "", "  m_Type = 1\n  m_Color = (1, 0.5, 0.25, 1)\n  m_Intensity = 0.5\n"),
          [](const std::vector<double>&) { return std::vector<double>{ 0.5, 0.25, 0.125 }; } },
        { "a directional light turned 60 degrees about x: half of it",
          LightObject("Sun", "  m_LocalRotation = (0.5, 0, 0, 0.8660254)\n", "  m_Type = 1\n  m_Color = (1, 1, 1, 1)\n"),
          [](const std::vector<double>&) { return std::vector<double>{ 0.5, 0.5, 0.5 }; } },
        { "a realtime-only light stays out",
          LightObject("Sun", "", "  m_Type = 1\n  m_Lightmapping = 0\n"),
          [](const std::vector<double>&) { return std::vector<double>{ 0, 0, 0 }; } },
        { "a light whose culling mask leaves out the quad's layer stays out",
          LightObject("Sun", "", "  m_Type = 1\n  m_CullingMask.m_Bits = 0xFFFFFFFE\n"),
          [](const std::vector<double>&) { return std::vector<double>{ 0, 0, 0 }; } },
        { "a light whose culling mask holds only the quad's layer bakes",
          LightObject("Sun", "", "  m_Type = 1\n  m_CullingMask.m_Bits = 1\n  m_Intensity = 0.25\n"),
          [](const std::vector<double>&) { return std::vector<double>{ 0.25, 0.25, 0.25 }; } },
        { "a disabled light stays out",
          "object GameObject name=Off\nobject Transform name=Off.T\n  m_GameObject = @Off\nobject Light name=Off.L\n"
          "  m_GameObject = @Off\n  m_Enabled = false\n  m_Type = 1\n",
          [](const std::vector<double>&) { return std::vector<double>{ 0, 0, 0 }; } },
        { "a point light at (0.5, 0.5, 1), range 5",
          LightObject("Lamp", "  m_LocalPosition = (0.5, 0.5, 1)\n", "  m_Type = 2\n  m_Range = 5\n  m_Color = (0.5, 1, 1, 1)\n"),
          [](const std::vector<double>& p) {
              // The lamp stands 3 units in front of the quad. For the texel centre (0.25, 0.25)
              // the squared distance is 9.125, which gives a share of about 0.098; red gets half
              // of that through the light's colour.
              const double share = ShareFrom({ 0.5, 0.5, 1 }, p);
              return std::vector<double>{ 0.5 * share, share, share };
          } },
        { "a spot light of 60 degrees at (0, 0, 3) looking along +z lights the texels inside its cone",
          LightObject("Spot", "  m_LocalPosition = (0, 0, 3)\n", "  m_Type = 0\n  m_Range = 5\n  m_SpotAngle = 60\n"),
          [](const std::vector<double>& p) {
              // Inside the cone: the angle off +z at most 30 degrees.
              const bool inside = 1.0 / std::sqrt(p[0] * p[0] + p[1] * p[1] + 1.0) >= std::cos(30.0 * 3.14159265358979 / 180.0);
              // The expected cone has a hard edge. One unit from the light its radius is tan 30 =
              // 0.577, so the four middle texels, 0.354 off the axis, take the full share, while
              // the next ones, 0.79 off, take none.
              const double share = inside ? ShareFrom({ 0, 0, 3 }, p) : 0.0;
              return std::vector<double>{ share, share, share };
          } },
        { "a point light behind the quad lights nothing",
          LightObject("Lamp", "  m_LocalPosition = (0, 0, 5)\n", "  m_Type = 2\n  m_Range = 5\n"),
          [](const std::vector<double>&) { return std::vector<double>{ 0, 0, 0 }; } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BakedLightmap baked(source, c.lights);
        // A fatal check, because everything after it dereferences the texture. It ends the whole
        // test, so later cases do not run after a failed bake.
        ASSERT_NE(nullptr, baked.texture) << baked.error;
        // The description gives the size in the source line alone, so these values come from the
        // baker.
        EXPECT_EQ(4, baked.texture->GetDataWidth());
        EXPECT_EQ(4, baked.texture->GetDataHeight());
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                const std::vector<double> light = c.light(world(x, y));
                // Within the rounding of the builder's single precision.
                const std::vector<int> expected = Bytes(ambient[0] + light[0], ambient[1] + light[1], ambient[2] + light[2]);
                const std::vector<int> texel = baked.Texel(x, y);
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(expected[k], texel[k], 1) << x << ", " << y << " channel " << k;
            }
    }
}

// The source names Corner.Renderer, so the quad that BakedLightmap adds to the bundle must leave
// no trace in the result. There are no lights: covered texels hold half the ambient.
TEST(LightmapSources, TheLightmapTilingAndOffsetPlaceTheQuadInPartOfTheLightmap)
{
    // A quad at the origin whose lightmap coordinates are halved fills the
    // lower left quarter: the other texels are black.
    BakedLightmap quarter("  source = (\"lightmap\", 4, 4, @Corner.Renderer)\n",
                          "object GameObject name=Corner\nobject Transform name=Corner.T\n  m_GameObject = @Corner\n"
                          "object MeshFilter name=Corner.F\n  m_GameObject = @Corner\n  m_Mesh = @QuadMesh\n"
                          "object MeshRenderer name=Corner.Renderer\n  m_GameObject = @Corner\n"
                          "  m_LightmapTilingOffset = (0.5, 0.5, 0, 0)\n");
    ASSERT_NE(nullptr, quarter.texture) << quarter.error;
    const std::vector<int> ambient = Bytes(0.2, 0.1, 0.05), black = { 0, 0, 0 };
    // A tiling of 0.5 with no offset maps the quad's 0-1 coordinates to 0-0.5, which is texels 0
    // and 1 of 4 on both axes. The comparison is exact here, unlike in the lit cases.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(x < 2 && y < 2 ? ambient : black, quarter.Texel(x, y)) << x << ", " << y;
}

// Each case must fail with its own message and a position in the description, and must leave no
// texture behind.
TEST(LightmapSources, DescriptionsTheBakerCannotUseAreRefused)
{
    const struct
    {
        std::string lightmap;
        std::string more;
        std::string message;
    } cases[] = {
        { "  source = (\"lightmap\", 4, 4)\n", "", "a lightmap source is (\"lightmap\", width, height, @MeshRenderer)" },
        { "  source = (\"lightmap\", 0, 4, @Quad.Renderer)\n", "", "sizes 1 to 4096" },
        { "  source = (\"lightmap\", 4, 4, @QuadMesh)\n", "", "'QuadMesh' is not a MeshRenderer of the bundle" },
        { "  source = (\"lightmap\", 4, 4, @Bare.Renderer)\n",
          "object GameObject name=Bare\nobject MeshRenderer name=Bare.Renderer\n  m_GameObject = @Bare\n",
          "'Bare' has no MeshFilter naming a mesh made from a source" },
        { "  source = (\"lightmap\", 4, 4, @Quad.Renderer)\n",
          LightObject("Child", "  m_Father = @Quad.Transform\n", "  m_Type = 1\n"),
          "the lightmap baker places root objects only, and 'Child.T' has a father" },
        { "  source = (\"lightmap\", 4, 4, @Quad.Renderer)\n  m_TextureFormat = 1\n", "",
          "a baked lightmap takes the format 3 (RGB24) or 4 (RGBA32)" },
    };
    // The messages are searched for as parts of the error, and the file position is checked
    // without its line number, so adding lines to kQuad does not break the cases.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.lightmap + c.more);
        BakedLightmap baked(c.lightmap, c.more);
        EXPECT_EQ(nullptr, baked.texture);
        EXPECT_NE(std::string::npos, baked.error.find(c.message)) << baked.error;
        EXPECT_NE(std::string::npos, baked.error.find("test.txt:")) << baked.error;
    }
}
} // namespace
