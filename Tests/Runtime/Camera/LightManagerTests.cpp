/*
 * Checks how scene lights are ranked, handed out to an object and turned into shader constants.
 * The path under test runs from the light list, through the importance pairs found for one object,
 * to a packed block holding a main light, pixel lights, vertex lights and nine SH coefficients,
 * and then to the constants, keywords and device calls made from that block. The fixture owns one
 * world and two buffers that its tests pass through these steps. Expected values come from short
 * formulas written out in the tests, and the SH ones from an independent evaluation of the basis
 * functions.
 */
#include "Runtime/Camera/LightManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/Runtime/Camera/LightTestSupport.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"

namespace
{
const double kPi = 3.14159265358979323846;

// The device caps and the keyword mask are global, and tests here change both, so the fixture
// copies them before each test and puts them back afterwards. The world and the two buffers are
// members, so each test starts with fresh ones.
class LightManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Caps = GetGraphicsCaps();
        m_Keywords = g_ShaderKeywords.mask;
    }
    void TearDown() override
    {
        GetGraphicsCaps() = m_Caps;
        g_ShaderKeywords.mask = m_Keywords;
    }

    // A point light of white colour at the position: its importance for an
    // object centred there is its intensity.
    Light* PointAt(const Vector3f& position, float intensity, float range = 10.0f)
    {
        // The direction is a filler, as a point light shines all round. White has a luminance of
        // 1, so tests can read intensities directly as importances as long as the distance to the
        // object is zero.
        Light* light = world.NewLight(kLightPoint, position, Vector3f(0.0f, 0.0f, 1.0f), intensity);
        light->SetRange(range);
        return light;
    }

    // The object's forward block, appended to a fresh output buffer.
    const ForwardLightsBlock& Forward(const TestObjectNode& node, int maxPixelLights, bool lightmapped = false,
                                      bool vertexLitOnly = false, bool noPixelLights = false,
                                      const ColorRGBAf& ambient = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f))
    {
        // Clearing puts the new block at offset 0, where it is read back below. The returned
        // reference points into this shared buffer, so it holds only until the next call of this
        // helper. Tests finish with one block before they ask for another.
        output.clear();
        world.lights.SetupForwardObjectLights(node.slot, lightmapped, vertexLitOnly, maxPixelLights, noPixelLights, ambient,
                                              output, scratch);
        // The selection keeps its working list in the scratch buffer and has to hand it back
        // empty, or the lists would pile up from object to object.
        EXPECT_EQ(0u, scratch.size());
        const ForwardLightsBlock& block = *output.At<ForwardLightsBlock>(0);
        // The block is a header followed by its light pointers. Its own idea of its length must
        // match what was appended, because a reader steps through the buffer by that size.
        EXPECT_EQ(block.GetTotalSize(), output.size());
        return block;
    }

    // Copies the pointers out of the block in their stored order, so a comparison with an expected
    // list checks the ranking as well as the membership.
    std::vector<Light*> Pixel(const ForwardLightsBlock& block)
    {
        return std::vector<Light*>(block.GetPixelLights(), block.GetPixelLights() + block.pixelLightCount);
    }
    std::vector<Light*> Vertex(const ForwardLightsBlock& block)
    {
        return std::vector<Light*>(block.GetVertexLights(), block.GetVertexLights() + block.vertexLightCount);
    }

    LightWorld world;
    LightDataBuffer output;
    LightDataBuffer scratch;
    GraphicsCaps m_Caps;
    uint32_t m_Keywords;
};

// The tolerance is absolute and applies to each component. Passing 0 asks for exact equality,
// which tests use for constants that must be left untouched or be plainly zero.
void ExpectVector4Near(const Vector4f& expected, const Vector4f& actual, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
    EXPECT_NEAR(expected.w, actual.w, tolerance);
}

// ---------------------------------------------------------------- the buffer and the list

TEST(LightDataBufferTest, GrowsToTwiceTheCapacityOrTwiceTheNeed)
{
    LightDataBuffer buffer(8);
    // The first reservation follows the growth rule too: a need of 8 gives twice that, 16.
    EXPECT_EQ(16u, buffer.capacity());
    buffer.Append(10);
    EXPECT_EQ(16u, buffer.capacity());
    buffer.Append(10);
    // The second append needs 20 bytes. Doubling the capacity of 16 gives 32, which is enough, so
    // the need itself is not doubled to 40.
    EXPECT_EQ(32u, buffer.capacity());
    buffer.Append(100);
    // Now 120 bytes are needed and doubling 32 gives just 64, so the capacity becomes twice the
    // need, 240.
    EXPECT_EQ(240u, buffer.capacity());
    EXPECT_EQ(120u, buffer.size());
    const int value = 42;
    // An append returns the offset at which its data starts, which is the size before the call.
    // Callers find the data again by that offset through At.
    const size_t at = buffer.Append(&value, sizeof(value));
    EXPECT_EQ(120u, at);
    EXPECT_EQ(42, *buffer.At<int>(at));
    buffer.clear();
    EXPECT_EQ(0u, buffer.size());
    // Clearing drops the contents but keeps the memory, so a buffer reused for many objects stops
    // allocating once it has grown enough.
    EXPECT_EQ(240u, buffer.capacity());
}

// A light's index in the list must stay put while it is enabled, so removing one leaves a hole
// instead of moving the others down. The entry count includes such holes.
TEST_F(LightManagerTest, TheListDoublesFromOneAndReusesFreedSlots)
{
    std::vector<Light*> lights;
    for (int i = 0; i < 5; ++i)
        lights.push_back(PointAt(Vector3f(float(i), 0.0f, 0.0f), 1.0f));
    EXPECT_EQ(5, world.lights.GetEntryCount());
    lights[1]->SetEnabled(false);
    lights[3]->SetEnabled(false);
    // Disabling a light empties its slot at once, while the lights behind it keep their indices.
    EXPECT_EQ(nullptr, world.lights.GetEntries()[1].light);
    Light* extra = PointAt(Vector3f(9.0f, 0.0f, 0.0f), 1.0f);
    // Slots 1 and 3 are both free here. The new light takes slot 1, and the count stays at 5
    // because nothing was added at the end.
    EXPECT_EQ(1, extra->GetListIndex());
    EXPECT_EQ(5, world.lights.GetEntryCount());
    // A stale index from another list names nothing.
    world.lights.RemoveLight(extra, 3);
    // Slot 3 is empty at this point and does not hold this light, so the mismatched removal must
    // leave the light's real entry in slot 1 alone.
    EXPECT_EQ(extra, world.lights.GetEntries()[1].light);
}

// ---------------------------------------------------------------- the main light

TEST_F(LightManagerTest, TheMainLightIsTheBrightestDirectionalLightWithShadowsCountingSixteenfold)
{
    // Each case pits a plain light against a shadowed one. With 8 against 0.51 the shadowed score
    // is 8.16 and wins; with 8 against 0.49 it is 7.84 and loses. The exact tie at 0.5 is not
    // tried, so no rule for ties is fixed here.
    struct Case
    {
        float plainIntensity;
        float shadowedIntensity;
        bool shadowedWins;
    };
    // Sixteen times 0.5 is the plain light's 8.
    const Case cases[] = { { 1.0f, 1.0f, true }, { 8.0f, 1.0f, true }, { 8.0f, 0.51f, true }, { 8.0f, 0.49f, false },
                           { 8.0f, 0.25f, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.plainIntensity << " against shadowed " << c.shadowedIntensity);
        Light* plain = world.NewLight(kLightDirectional, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f),
                                      c.plainIntensity);
        Light* shadowed = world.NewLight(kLightDirectional, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f),
                                         c.shadowedIntensity);
        // Shadows are switched on after the light has joined the list, so the choice has to take
        // in later changes and not just the state at creation.
        shadowed->SetShadows(1);
        EXPECT_EQ(c.shadowedWins ? shadowed : plain, world.lights.GetMainLight());
        // Both lights stay in the world after the case ends. Disabling them takes them out of the
        // running, so the next case starts with no main light.
        plain->SetEnabled(false);
        shadowed->SetEnabled(false);
        EXPECT_EQ(nullptr, world.lights.GetMainLight());
    }
}

// Brighter lights that do not qualify are added first, so a candidate let in by mistake would beat
// the dim light added last.
TEST_F(LightManagerTest, OnlyDirectionalLightsThatMayLightAtRunTimeScore)
{
    Light* point = PointAt(Vector3f(0.0f, 0.0f, 0.0f), 8.0f);
    EXPECT_EQ(nullptr, world.lights.GetMainLight());
    Light* minor = world.NewLight(kLightDirectional, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), 8.0f);
    minor->SetRenderMode(kLightRenderModeNotImportant);
    // Setting the intensity again after the mode has changed must not bring the light back as a
    // candidate through the update that follows an intensity change.
    minor->SetIntensity(8.0f);
    EXPECT_EQ(nullptr, world.lights.GetMainLight());
    Light* baked = world.NewLight(kLightDirectional, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), 8.0f);
    baked->SetLightmapping(2);
    // Lightmapping mode 2 together with the actually-lightmapped flag rules the light out
    // altogether. Mode 1 with the same flag still allows it to be the main light, as a later test
    // shows.
    baked->SetActuallyLightmapped(true);
    baked->SetIntensity(7.0f);
    EXPECT_EQ(nullptr, world.lights.GetMainLight());
    Light* sun = world.NewLight(kLightDirectional, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), 0.5f,
                                ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(sun, world.lights.GetMainLight());
    // Pure red has a luminance of 0.3, and 0.3 times the intensity 0.5 gives 0.15. The excluded
    // lights at 8 and 7 leave no trace in the score.
    EXPECT_FLOAT_EQ(0.15f, world.lights.GetMainScore());
    (void)point;
}

TEST_F(LightManagerTest, TheMainLightIsFoundAgainWhenItDimsOrGoes)
{
    Light* a = world.NewLight(kLightDirectional, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), 2.0f);
    Light* b = world.NewLight(kLightDirectional, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), 1.0f);
    EXPECT_EQ(a, world.lights.GetMainLight());
    // The light that dims is the current main light. Comparing its new score with its old one is
    // not enough: the other lights have to be searched again, and b at 1 now beats a at 0.5.
    a->SetIntensity(0.5f);
    EXPECT_EQ(b, world.lights.GetMainLight());
    b->SetIntensity(3.0f);
    EXPECT_EQ(b, world.lights.GetMainLight());
    EXPECT_FLOAT_EQ(3.0f, world.lights.GetMainScore());
    b->SetRenderMode(kLightRenderModeNotImportant);
    EXPECT_EQ(a, world.lights.GetMainLight());
    // Back in auto mode, b competes again with the intensity of 3 it kept meanwhile, and beats a
    // at 0.5.
    b->SetRenderMode(kLightRenderModeAuto);
    EXPECT_EQ(b, world.lights.GetMainLight());
    b->SetEnabled(false);
    EXPECT_EQ(a, world.lights.GetMainLight());
    // A change of type disqualifies a light as surely as disabling it. With b disabled as well, no
    // candidate is left.
    a->SetType(kLightPoint);
    EXPECT_EQ(nullptr, world.lights.GetMainLight());
}

// ---------------------------------------------------------------- finding an object's lights

TEST_F(LightManagerTest, FindingTheLightsOfAnObjectSkipsWhatCannotReachIt)
{
    // The box reaches 0.5 either side of the origin and the object is on layer 4. Each light below
    // is set up to pass or fail for one particular reason.
    TestObjectNode node(Vector3f(0.0f, 0.0f, 0.0f), 0.5f, 4);
    Light* near = PointAt(Vector3f(2.0f, 0.0f, 0.0f), 1.0f, 5.0f);
    // The nearest face of the box is 19.5 away and the range is 5, so even the rough box test
    // rejects this light.
    Light* far = PointAt(Vector3f(20.0f, 0.0f, 0.0f), 1.0f, 5.0f);
    // Its box overlaps the object's, its sphere does not reach the box.
    Light* corner = PointAt(Vector3f(3.3f, 3.3f, 3.3f), 1.0f, 4.0f);
    Light* masked = PointAt(Vector3f(1.0f, 0.0f, 0.0f), 1.0f);
    masked->SetCullingMask(~(1u << 4));
    Light* bakedAll = PointAt(Vector3f(1.0f, 0.0f, 0.0f), 1.0f);
    bakedAll->SetLightmapping(2);
    bakedAll->SetActuallyLightmapped(true);
    Light* bakedLightmapped = PointAt(Vector3f(1.0f, 0.0f, 0.0f), 1.0f);
    // Mode 1 shuts the light out for lightmapped objects only, so it is the one light whose
    // presence differs between the two searches below.
    bakedLightmapped->SetLightmapping(1);
    bakedLightmapped->SetActuallyLightmapped(true);
    // It sits at the centre of the object, so neither distance nor overlap excludes it. A range of
    // zero has to count as reaching nothing.
    Light* zeroRange = PointAt(Vector3f(0.0f, 0.0f, 0.0f), 1.0f, 0.0f);
    // A spot behind the object looking away, and one in front looking at it.
    Light* away = world.NewLight(kLightSpot, Vector3f(0.0f, 0.0f, -3.0f), Vector3f(0.0f, 0.0f, -1.0f));
    Light* toward = world.NewLight(kLightSpot, Vector3f(0.0f, 0.0f, -3.0f), Vector3f(0.0f, 0.0f, 1.0f));
    Light* sun = world.NewLight(kLightDirectional, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f));
    (void)far;
    (void)corner;
    (void)zeroRange;
    (void)away;

    auto found = [&](bool lightmapped) {
        scratch.clear();
        // The search takes the box in both world and object space, with the matrix and inverse
        // scale that link them, and the object's layer as a bit mask. It appends its pairs to the
        // scratch buffer and returns their number.
        const int count = world.lights.FindObjectLights(node.handle.worldAABB, node.slot.nodeAABB, node.slot.worldMatrix,
                                                        node.slot.invScale, 1u << 4, scratch, lightmapped);
        std::vector<Light*> lights;
        for (int i = 0; i < count; ++i)
            lights.push_back(scratch.At<ObjectLightPair>(0)[i].light);
        // The pairs come ordered by importance, which is not the point here. Sorting both lists by
        // address turns the comparison into one of sets.
        std::sort(lights.begin(), lights.end());
        return lights;
    };
    std::vector<Light*> expected = { near, bakedLightmapped, toward, sun };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, found(false));
    expected = { near, toward, sun };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, found(true));
}

TEST_F(LightManagerTest, AScaledObjectIsReachedInItsOwnSpace)
{
    // A unit box scaled by 4 spans 2 either side; a light 5 away with range
    // 3.5 reaches its face.
    TestObjectNode scaled(Vector3f(0.0f, 0.0f, 0.0f), 0.5f, 0, 4.0f);
    // The light reaches in to x = 1.5, inside the face at 2. If the scale were ignored, the box
    // would end at 0.5 and the light would be missed.
    Light* light = PointAt(Vector3f(5.0f, 0.0f, 0.0f), 1.0f, 3.5f);
    scratch.clear();
    EXPECT_EQ(1, world.lights.FindObjectLights(scaled.handle.worldAABB, scaled.slot.nodeAABB, scaled.slot.worldMatrix,
                                               scaled.slot.invScale, 1u, scratch, false));
    // With a range of 2.5 the light stops at x = 2.5, half a unit short of the face.
    light->SetRange(2.5f);
    scratch.clear();
    EXPECT_EQ(0, world.lights.FindObjectLights(scaled.handle.worldAABB, scaled.slot.nodeAABB, scaled.slot.worldMatrix,
                                               scaled.slot.invScale, 1u, scratch, false));
}

// The four lights cover the parts of the formula one by one: colour and distance, the important
// bias, the not-important bias and the shadow factor. They are created out of order, so the result
// also proves the sort.
TEST_F(LightManagerTest, ImportanceIsLuminanceTimesIntensityAttenuatedAndBiasedMostImportantFirst)
{
    TestObjectNode node(Vector3f(0.0f, 0.0f, 0.0f));
    Light* red = world.NewLight(kLightPoint, Vector3f(2.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f), 2.0f,
                                ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    red->SetRange(10.0f);
    Light* important = PointAt(Vector3f(0.0f, 0.0f, 0.0f), 0.1f);
    important->SetRenderMode(kLightRenderModeImportant);
    Light* minor = PointAt(Vector3f(0.0f, 0.0f, 0.0f), 1.0f);
    minor->SetRenderMode(kLightRenderModeNotImportant);
    Light* shadowed = world.NewLight(kLightDirectional, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), 0.5f,
                                     ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    shadowed->SetShadows(2);
    scratch.clear();
    ASSERT_EQ(4, world.lights.FindObjectLights(node.handle.worldAABB, node.slot.nodeAABB, node.slot.worldMatrix,
                                               node.slot.invScale, 1u, scratch, false));
    const ObjectLightPair* pairs = scratch.At<ObjectLightPair>(0);
    EXPECT_EQ(important, pairs[0].light);
    // The important mode adds 1000 to the light's own 0.1. That lifts it above ordinary lights
    // however dim it is.
    EXPECT_FLOAT_EQ(1000.1f, pairs[0].importance);
    EXPECT_EQ(shadowed, pairs[1].light);
    // Green has a luminance of 0.59 and shadows count sixteenfold, giving 4.72. A directional
    // light is not attenuated by distance.
    EXPECT_FLOAT_EQ(0.59f * 0.5f * 16.0f, pairs[1].importance);
    EXPECT_EQ(red, pairs[2].light);
    // Attenuation is 1 / (1 + 25 d² / range²). At distance 2 and range 10 that is 1/2, so red's
    // 0.3 times 2 comes to 0.3.
    EXPECT_FLOAT_EQ(0.3f * 2.0f / (1.0f + 4.0f * 25.0f / 100.0f), pairs[2].importance);
    EXPECT_EQ(minor, pairs[3].light);
    // The not-important mode subtracts 1000, leaving -999. The light stays in the list but comes
    // behind the others.
    EXPECT_FLOAT_EQ(1.0f - 1000.0f, pairs[3].importance);
}

TEST(LightFade, TheFadeOfALightBetweenItsNeighbours)
{
    const ObjectLightPair pairs[] = { { nullptr, 5.0f }, { nullptr, 4.0f }, { nullptr, 3.5f }, { nullptr, 3.5f } };
    float fade = -1.0f;
    // The first and the last light lack a neighbour on one side, so no fade can be worked out and
    // the call reports failure.
    EXPECT_FALSE(CalculateLightFade(pairs, 4, 0, fade));
    EXPECT_FALSE(CalculateLightFade(pairs, 4, 3, fade));
    ASSERT_TRUE(CalculateLightFade(pairs, 4, 1, fade));
    // The fade is the gap to the next light over the gap between both neighbours: (4 - 3.5) / (5 -
    // 3.5 + 0.001). The small addend keeps the divisor above zero when the neighbours are equally
    // important.
    EXPECT_NEAR(0.5f / 1.501f, fade, 1e-6f);
    ASSERT_TRUE(CalculateLightFade(pairs, 4, 2, fade));
    // A light level with the one after it fades to nothing, so two lights that swap places do so
    // without a visible jump.
    EXPECT_FLOAT_EQ(0.0f, fade);
    const ObjectLightPair apart[] = { { nullptr, 1005.0f }, { nullptr, 4.0f }, { nullptr, 3.0f } };
    // The neighbours are 1002 apart, which happens when one of them carries the important bias.
    // The fade would then say nothing about brightness, so none is given.
    EXPECT_FALSE(CalculateLightFade(apart, 3, 1, fade));
}

// ---------------------------------------------------------------- forward selection

TEST_F(LightManagerTest, TheLastPixelLightFadesIntoTheFirstVertexLight)
{
    TestObjectNode node(Vector3f(0.0f, 0.0f, 0.0f));
    Light* five = PointAt(Vector3f(0.0f, 0.0f, 0.0f), 5.0f);
    Light* four = PointAt(Vector3f(0.0f, 0.0f, 0.0f), 4.0f);
    Light* threeHalf = PointAt(Vector3f(0.0f, 0.0f, 0.0f), 3.5f);

    const ForwardLightsBlock& two = Forward(node, 2);
    EXPECT_EQ(nullptr, two.mainLight);
    EXPECT_EQ((std::vector<Light*>{ five, four }), Pixel(two));
    // The second pixel light is listed again as a vertex light. The pixel pass draws it at fadeA
    // and the vertex pass with the remainder, so its total stays whole.
    EXPECT_EQ((std::vector<Light*>{ four, threeHalf }), Vertex(two));
    EXPECT_NEAR(0.5f / 1.501f, two.fadeA, 1e-6f);
    EXPECT_FLOAT_EQ(1.0f, two.fadeB);

    // Drawn as a vertex light, the faded light takes the rest of its colour.
    SetupForwardBaseLights(two);
    const float fadeA = 0.5f / 1.501f;
    // Vertex light colours are doubled, so intensity 4 becomes 8. Times the remaining 0.667 that
    // is about 5.33. The 3.5 light has a fade of 1 and shows as a plain 7 below.
    ExpectVector4Near(Vector4f(8.0f * (1.0f - fadeA), 8.0f * (1.0f - fadeA), 8.0f * (1.0f - fadeA), 8.0f * (1.0f - fadeA)),
                      BuiltinVector("zorva_LightColor0"));
    ExpectVector4Near(Vector4f(7.0f, 7.0f, 7.0f, 7.0f), BuiltinVector("zorva_LightColor1"));

    // This call reuses the output buffer, so the block named two must not be read from here on.
    const ForwardLightsBlock& one = Forward(node, 1);
    EXPECT_EQ((std::vector<Light*>{ five }), Pixel(one));
    EXPECT_EQ((std::vector<Light*>{ four, threeHalf }), Vertex(one));
    // The only pixel light is also the first in the list and has no neighbour above it. It is
    // therefore not faded, and does not appear among the vertex lights.
    EXPECT_FLOAT_EQ(1.0f, one.fadeA);
}

TEST_F(LightManagerTest, AnImportantLightNextToAutoLightsIsNeverFaded)
{
    TestObjectNode node(Vector3f(0.0f, 0.0f, 0.0f));
    // Importances 1004, 4 and 3: the last pixel light lies between
    // neighbours 1001 apart, so it is not faded nor drawn again per vertex.
    Light* important = PointAt(Vector3f(0.0f, 0.0f, 0.0f), 4.0f);
    important->SetRenderMode(kLightRenderModeImportant);
    Light* a = PointAt(Vector3f(0.0f, 0.0f, 0.0f), 4.0f);
    Light* b = PointAt(Vector3f(0.0f, 0.0f, 0.0f), 3.0f);
    const ForwardLightsBlock& block = Forward(node, 2);
    EXPECT_EQ((std::vector<Light*>{ important, a }), Pixel(block));
    EXPECT_FLOAT_EQ(1.0f, block.fadeA);
    EXPECT_EQ((std::vector<Light*>{ b }), Vertex(block));
    // Closer neighbours fade it.
    important->SetIntensity(2.0f);
    const ForwardLightsBlock& closer = Forward(node, 2);
    // The importances are now 1002, 4 and 3, and the neighbours 999 apart, which is within the
    // limit. The fade is (4 - 3) / 999.001, about 0.001, so light a is drawn almost entirely as a
    // vertex light.
    EXPECT_NEAR(1.0f / 999.001f, closer.fadeA, 1e-6f);
    EXPECT_EQ((std::vector<Light*>{ a, b }), Vertex(closer));
}

TEST_F(LightManagerTest, BeyondFourVertexLightsTheRestGoIntoTheSH)
{
    TestObjectNode node(Vector3f(0.0f, 0.0f, 0.0f));
    std::vector<Light*> lights;
    for (int i = 0; i < 5; ++i)
        lights.push_back(PointAt(Vector3f(0.0f, 1.0f, 0.0f), 5.0f - float(i)));
    const ForwardLightsBlock& block = Forward(node, 0);
    EXPECT_EQ(0, block.pixelLightCount);
    EXPECT_EQ((std::vector<Light*>{ lights[0], lights[1], lights[2], lights[3] }), Vertex(block));
    // The fifth light, from above: the constant and the y terms only.
    float sh[9][3] = {};
    // The expected coefficients are the fifth light's alone at full weight. Nothing of the four
    // vertex lights may be added to them.
    AddLightToSH(node.handle.worldAABB, node.slot.nodeAABB, node.slot.invScale, *lights[4], sh, 1.0f);
    for (int i = 0; i < 9; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_FLOAT_EQ(sh[i][c], block.sh[i][c]) << i << " " << c;
    EXPECT_GT(block.sh[0][0], 0.0f);
    // Coefficient 1 belongs to y and coefficient 3 to x. The basis functions carry a sign flip for
    // odd orders, so a light from above gives a negative y term.
    EXPECT_LT(block.sh[1][0], 0.0f);
    EXPECT_FLOAT_EQ(0.0f, block.sh[3][0]);
}

// The other lights would normally become vertex lights or go into the SH. For a lightmapped object
// they are dropped, since the lightmap stands in for them.
TEST_F(LightManagerTest, ALightmappedObjectKeepsOnlyItsAmbientAndPixelLights)
{
    TestObjectNode node(Vector3f(0.0f, 0.0f, 0.0f));
    Light* pixel = PointAt(Vector3f(0.0f, 0.0f, 0.0f), 5.0f);
    for (int i = 0; i < 6; ++i)
        PointAt(Vector3f(0.0f, 1.0f, 0.0f), 4.0f - 0.5f * float(i));
    world.NewLight(kLightDirectional, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), 0.5f)
        ->SetRenderMode(kLightRenderModeNotImportant);
    const ColorRGBAf ambient(0.2f, 0.4f, 0.6f, 1.0f);
    const ForwardLightsBlock& block = Forward(node, 1, true, false, false, ambient);
    EXPECT_EQ((std::vector<Light*>{ pixel }), Pixel(block));
    EXPECT_EQ(0, block.vertexLightCount);
    // The factor is 2 times the square root of pi, the inverse of the constant basis function.
    // Evaluating the SH with it gives back the ambient colour itself.
    EXPECT_FLOAT_EQ(0.2f * 3.5449078f, block.sh[0][0]);
    EXPECT_FLOAT_EQ(0.4f * 3.5449078f, block.sh[0][1]);
    EXPECT_FLOAT_EQ(0.6f * 3.5449078f, block.sh[0][2]);
    for (int i = 1; i < 9; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(0.0f, block.sh[i][c]);
}

// Baked for lightmapped objects, the level's main light leaves them to their
// lightmap, as it does as any other light.
TEST_F(LightManagerTest, AMainLightBakedForLightmappedObjectsDoesNotLightThem)
{
    TestObjectNode node(Vector3f(0.0f, 0.0f, 0.0f));
    Light* sun = world.NewLight(kLightDirectional, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f));
    sun->SetLightmapping(1);
    sun->SetActuallyLightmapped(true);
    ASSERT_EQ(sun, world.lights.GetMainLight());
    // An object without a lightmap still gets the light, which shows that the baked mode alone
    // does not take it away.
    EXPECT_EQ(sun, Forward(node, 1).mainLight);
    const ForwardLightsBlock& lightmapped = Forward(node, 1, true);
    EXPECT_EQ(nullptr, lightmapped.mainLight);
    // The light must not slip back in as a pixel light after being refused as the main one.
    EXPECT_EQ(0, lightmapped.pixelLightCount);
}

TEST_F(LightManagerTest, ALightThatExcludesTheObjectsLayerTakesNoPart)
{
    TestObjectNode node(Vector3f(0.0f, 0.0f, 0.0f), 0.5f, 6);
    Light* sun = world.NewLight(kLightDirectional, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f));
    sun->SetCullingMask(~(1u << 6));
    Light* minor = world.NewLight(kLightDirectional, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f));
    minor->SetRenderMode(kLightRenderModeNotImportant);
    minor->SetCullingMask(1u << 5);
    Light* point = PointAt(Vector3f(0.0f, 0.0f, 0.0f), 1.0f);
    point->SetCullingMask(0u);
    // The level's main light is chosen without regard to any object's layer. The mask is applied
    // later, when lights are handed to the object.
    EXPECT_EQ(sun, world.lights.GetMainLight());
    const ForwardLightsBlock& block = Forward(node, 4);
    EXPECT_EQ(nullptr, block.mainLight);
    EXPECT_EQ(0, block.pixelLightCount);
    EXPECT_EQ(0, block.vertexLightCount);
    // The ambient passed by default is black, so anything other than zero here would come from the
    // masked not-important light, which would otherwise end up in the SH.
    for (int i = 0; i < 9; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(0.0f, block.sh[i][c]);
}

TEST_F(LightManagerTest, ADirectionalLightWithACookieIsPlacedLikeAnyOtherLight)
{
    Texture2D* cookie = CreateTexture2DObject(0);
    cookie->InitTexture(8, 8, kTexFormatRGBA32, 0, 1);
    TestObjectNode node(Vector3f(0.0f, 0.0f, 0.0f));
    Light* cookied = world.NewLight(kLightDirectional, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), 2.0f);
    cookied->SetCookie(PPtr<Texture>(cookie));
    Light* plain = world.NewLight(kLightDirectional, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f), 1.0f);
    EXPECT_EQ(cookied, world.lights.GetMainLight());
    const ForwardLightsBlock& block = Forward(node, 1);
    // The cookied light is the brighter and is the level's main light, yet the object's main slot
    // goes to the plain one. The cookied light takes a pixel slot instead.
    EXPECT_EQ(plain, block.mainLight);
    EXPECT_EQ((std::vector<Light*>{ cookied }), Pixel(block));
    // The light outlives this test body, so it has to let go of the texture before the texture is
    // destroyed.
    cookied->SetCookie(PPtr<Texture>());
    DestroySingleObject(cookie);
}

TEST_F(LightManagerTest, TheLevelsMainLightLightsAnObjectFirst)
{
    TestObjectNode node(Vector3f(0.0f, 0.0f, 0.0f));
    Light* sun = world.NewLight(kLightDirectional, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), 0.5f);
    Light* point = PointAt(Vector3f(0.0f, 0.0f, 0.0f), 2.0f);
    const ForwardLightsBlock& block = Forward(node, 1);
    // The directional light takes the main slot although the point light is four times as bright.
    // It does not use up the single pixel light allowed.
    EXPECT_EQ(sun, block.mainLight);
    EXPECT_EQ((std::vector<Light*>{ point }), Pixel(block));
    // Pixel lights off in the shader: the point light becomes a vertex light.
    const ForwardLightsBlock& vertexOnly = Forward(node, 1, false, false, true);
    EXPECT_EQ(sun, vertexOnly.mainLight);
    EXPECT_EQ(0, vertexOnly.pixelLightCount);
    EXPECT_EQ((std::vector<Light*>{ point }), Vertex(vertexOnly));
}

TEST_F(LightManagerTest, AVertexLitShaderTakesUpToTheDeviceLimitAndNoSH)
{
    TestObjectNode node(Vector3f(0.0f, 0.0f, 0.0f));
    std::vector<Light*> lights;
    for (int i = 0; i < 10; ++i)
        lights.push_back(PointAt(Vector3f(0.0f, 0.0f, 0.0f), 8.0f - 0.5f * float(i)));
    const ForwardLightsBlock& block = Forward(node, 4, false, true, false, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(nullptr, block.mainLight);
    EXPECT_EQ(0, block.pixelLightCount);
    // The eight most important of the ten lights are kept in order, and the allowance of four
    // pixel lights plays no part. The two left over are dropped.
    EXPECT_EQ(std::vector<Light*>(lights.begin(), lights.begin() + 8), Vertex(block));
    // The ambient passed in is white, so a zero here shows that neither ambient nor leftover
    // lights are written to the SH on this path.
    EXPECT_EQ(0.0f, block.sh[0][0]);
    GetGraphicsCaps().maxLights = 3;
    EXPECT_EQ(3, Forward(node, 4, false, true).vertexLightCount);

    output.clear();
    // The separate vertex-lit path must obey the same limit, now lowered to 3, and keep the same
    // order, with a block of its own layout.
    world.lights.SetupVertexLitObjectLights(node.slot, false, output, scratch);
    const VertexLitLightsBlock& list = *output.At<VertexLitLightsBlock>(0);
    EXPECT_EQ(3, list.lightCount);
    EXPECT_EQ(list.GetTotalSize(), output.size());
    EXPECT_EQ(lights[0], list.GetLights()[0]);
    EXPECT_EQ(lights[2], list.GetLights()[2]);
}

// ---------------------------------------------------------------- spherical harmonics

// The real spherical harmonic of band l and order m at a unit direction,
// built from the associated Legendre functions (Condon-Shortley phase).
double RealSH(int l, int m, double x, double y, double z)
{
    // The z axis is the pole. At the poles the sine below is zero, so the orders that depend on
    // phi vanish and its value there does not matter.
    const double cosTheta = z;
    const double phi = std::atan2(y, x);
    const int am = std::abs(m);
    // P_l^m by the recurrences from P_m^m.
    double pmm = 1.0;
    // Rounding can push the squared cosine slightly above 1, and the square root of a negative
    // number would spoil the whole result.
    const double sinTheta = std::sqrt(std::max(0.0, 1.0 - cosTheta * cosTheta));
    // Each step multiplies by a negative odd number times the sine. For order 2 that is (-1)(-3) =
    // 3 times the squared sine, and the sign flips for odd orders.
    for (int i = 1; i <= am; ++i)
        pmm *= -(2.0 * i - 1.0) * sinTheta;
    double plm = pmm;
    if (l > am)
    {
        double pm1 = cosTheta * (2.0 * am + 1.0) * pmm;
        plm = pm1;
        for (int ll = am + 2; ll <= l; ++ll)
        {
            // Raises the band by one from the two bands below. For l = 2 and m = 0 it gives (3
            // cos² - 1) / 2.
            const double next = ((2.0 * ll - 1.0) * cosTheta * pm1 - (ll + am - 1.0) * pmm) / (ll - am);
            pmm = pm1;
            pm1 = next;
            plm = next;
        }
    }
    double factorial = 1.0;
    // Builds (l + |m|)! / (l - |m|)! without the factors that cancel. For l = 2 and |m| = 1 it
    // multiplies 2 and 3 to get 6. For m = 0 the loop does not run and the ratio is 1.
    for (int i = l - am + 1; i <= l + am; ++i)
        factorial *= i;
    const double k = std::sqrt((2.0 * l + 1.0) / (4.0 * kPi) / factorial);
    if (m == 0)
        return k * plm;
    if (m > 0)
        return std::sqrt(2.0) * k * std::cos(m * phi) * plm;
    // Negative orders use the sine with the absolute order, positive ones the cosine. The factor
    // of root two makes up for splitting the complex function into two real ones.
    return std::sqrt(2.0) * k * std::sin(am * phi) * plm;
}

TEST_F(LightManagerTest, SHCoefficientsAreTheLightProjectedOntoTheNineBasisFunctions)
{
    TestObjectNode node(Vector3f(0.0f, 0.0f, 0.0f));
    // All three are unit vectors, as the basis functions require. The first lies on an axis and
    // leaves many terms zero, the second makes every axis count, and the third points partly down
    // the pole.
    const Vector3f directions[] = { Vector3f(0.0f, -1.0f, 0.0f), Vector3f(0.48f, -0.6f, 0.64f), Vector3f(-0.8f, 0.0f, -0.6f) };
    for (const Vector3f& shine : directions)
    {
        SCOPED_TRACE(::testing::Message() << shine.x << " " << shine.y << " " << shine.z);
        Light* light = world.NewLight(kLightDirectional, Vector3f(0.0f, 0.0f, 0.0f), shine, 1.5f,
                                      ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));
        // The call adds to what is already in the array, so each direction needs an array set to
        // zero.
        float sh[9][3] = {};
        const float weight = 0.75f;
        AddLightToSH(node.handle.worldAABB, node.slot.nodeAABB, node.slot.invScale, *light, sh, weight);
        // Towards the light; the projection scaled by 16 pi / 17 and twice the weight.
        const Vector3f n = -shine;
        const double scale = 1.5 * 2.0 * weight * 16.0 * kPi / 17.0;
        const double color[3] = { 1.0, 0.5, 0.25 };
        // Coefficients are stored band by band, each from order -l to l, so i runs through 0, then
        // 1 to 3, then 4 to 8.
        for (int l = 0, i = 0; l <= 2; ++l)
            for (int m = -l; m <= l; ++m, ++i)
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(scale * color[c] * RealSH(l, m, n.x, n.y, n.z), sh[i][c], 2e-5) << "coefficient " << i;
    }
}

TEST_F(LightManagerTest, ThePointLightsSHShareIsAttenuatedOverTheLargerOfBoxAndDistance)
{
    // A box of half-size 3 (R² = 27) with a light 2 away of range 4: the
    // box radius counts, and the share shrinks by range² / R².
    TestObjectNode node(Vector3f(0.0f, 0.0f, 0.0f), 3.0f);
    Light* light = PointAt(Vector3f(0.0f, 2.0f, 0.0f), 1.0f, 4.0f);
    float sh[9][3] = {};
    AddLightToSH(node.handle.worldAABB, node.slot.nodeAABB, node.slot.invScale, *light, sh, 1.0f);
    // The attenuation is 1 / (1 + 27 x 25 / 16), about 0.0232, and the shrink is 16/27. Together
    // they give about 0.0137. The distance squared, 4, is smaller than 27 and does not enter.
    const double intensity = 1.0 / (1.0 + 27.0 * 25.0 / 16.0) * 16.0 / 27.0;
    EXPECT_NEAR(intensity * 2.0 * 16.0 * kPi / 17.0 * RealSH(0, 0, 0.0, 1.0, 0.0), sh[0][0], 1e-6);
    EXPECT_NEAR(intensity * 2.0 * 16.0 * kPi / 17.0 * RealSH(1, -1, 0.0, 1.0, 0.0), sh[1][0], 1e-6);
}

// The base pass evaluates its SH constants at a normal as
// dot(SHA, (n, 1)) + dot(SHB, (xy, yz, z², xz)) + SHC x (x² - y²): the
// irradiance over pi of the band-limited light. By the addition theorem that
// is scale x sum over bands of (A_l / pi) (2l + 1) / (4 pi) P_l(cos angle).
TEST_F(LightManagerTest, TheForwardBaseSHConstantsEvaluateToTheIrradianceOfTheLight)
{
    TestObjectNode node(Vector3f(0.0f, 0.0f, 0.0f));
    const Vector3f shine(0.48f, -0.6f, 0.64f);
    Light* light = world.NewLight(kLightDirectional, Vector3f(0.0f, 0.0f, 0.0f), shine, 1.0f,
                                  ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));
    // As a not-important light it cannot be the main light, so it goes into the SH and is the sole
    // source there: the ambient is black.
    light->SetRenderMode(kLightRenderModeNotImportant);
    const ForwardLightsBlock& block = Forward(node, 4);
    ASSERT_EQ(nullptr, block.mainLight);
    SetupForwardBaseLights(block);
    const Vector4f shA[3] = { BuiltinVector("zorva_SHAr"), BuiltinVector("zorva_SHAg"), BuiltinVector("zorva_SHAb") };
    const Vector4f shB[3] = { BuiltinVector("zorva_SHBr"), BuiltinVector("zorva_SHBg"), BuiltinVector("zorva_SHBb") };
    const Vector4f shC = BuiltinVector("zorva_SHC");
    EXPECT_FLOAT_EQ(1.0f, shC.w);
    // These are the cosine lobe's weights per band, pi, 2 pi / 3 and pi / 4, each divided by pi.
    const double bandWeight[3] = { 1.0, 2.0 / 3.0, 1.0 / 4.0 };
    // For a normal facing the light the bands add up to (1 + 2 + 1.25) / (4 pi) = 17 / (16 pi).
    // Times this scale that is exactly 2, so the factor 16 pi / 17 makes a facing surface receive
    // twice the light's colour.
    const double scale = 2.0 * 16.0 * kPi / 17.0;
    const double color[3] = { 1.0, 0.5, 0.25 };
    // Facing the light and facing away are the two extremes; the other two normals bring in the
    // mixed terms. Facing away leaves 2/17 of the colour, not zero, because three bands cannot
    // reproduce the dark side exactly.
    const Vector3f normals[] = { -shine, shine, Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.6f, 0.8f) };
    for (const Vector3f& n : normals)
    {
        const double cosAngle = Dot(n, -shine);
        const double legendre[3] = { 1.0, cosAngle, 0.5 * (3.0 * cosAngle * cosAngle - 1.0) };
        double expected = 0.0;
        for (int l = 0; l < 3; ++l)
            expected += bandWeight[l] * (2.0 * l + 1.0) / (4.0 * kPi) * legendre[l];
        const float shCValue[3] = { shC.x, shC.y, shC.z };
        for (int c = 0; c < 3; ++c)
        {
            const double value = shA[c].x * n.x + shA[c].y * n.y + shA[c].z * n.z + shA[c].w +
                                 shB[c].x * n.x * n.y + shB[c].y * n.y * n.z + shB[c].z * n.z * n.z + shB[c].w * n.x * n.z +
                                 shCValue[c] * (n.x * n.x - n.y * n.y);
            EXPECT_NEAR(scale * color[c] * expected, value, 1e-4) << "normal " << n.x << " " << n.y << " " << n.z;
        }
    }
}

// ---------------------------------------------------------------- device constants

TEST_F(LightManagerTest, TheForwardBaseConstantsCarryFourVertexLightsAndTheMainLight)
{
    TestObjectNode node(Vector3f(0.0f, 0.0f, 0.0f));
    Light* sun = world.NewLight(kLightDirectional, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), 0.5f,
                                ColorRGBAf(1.0f, 0.8f, 0.6f, 1.0f));
    Light* a = PointAt(Vector3f(0.1f, 0.0f, 0.0f), 2.0f, 5.0f);
    Light* b = PointAt(Vector3f(0.0f, 0.2f, 0.0f), 1.0f, 10.0f);
    const ForwardLightsBlock& block = Forward(node, 0);
    ASSERT_EQ(sun, block.mainLight);
    ASSERT_EQ((std::vector<Light*>{ a, b }), Vertex(block));
    // Starting from an empty mask ensures that the keywords checked below were turned on by this
    // call.
    g_ShaderKeywords.mask = 0;
    SetupForwardBaseLights(block);
    // Each position vector holds one coordinate of four lights, so x is light a and y is light b.
    // Unused slots are zero.
    ExpectVector4Near(Vector4f(0.1f, 0.0f, 0.0f, 0.0f), BuiltinVector("zorva_4LightPosX0"));
    ExpectVector4Near(Vector4f(0.0f, 0.2f, 0.0f, 0.0f), BuiltinVector("zorva_4LightPosY0"));
    ExpectVector4Near(Vector4f(0.0f, 0.0f, 0.0f, 0.0f), BuiltinVector("zorva_4LightPosZ0"));
    // The attenuation factor is 25 over the squared range: 1 for range 5 and 0.25 for range 10.
    // Unused slots hold 1.
    ExpectVector4Near(Vector4f(1.0f, 0.25f, 1.0f, 1.0f), BuiltinVector("zorva_4LightAtten0"));
    ExpectVector4Near(Vector4f(4.0f, 4.0f, 4.0f, 4.0f), BuiltinVector("zorva_LightColor0"));
    // The last vertex light takes its fade against its neighbours.
    EXPECT_LT(block.fadeB, 1.0f);
    const float b2 = 2.0f * block.fadeB;
    ExpectVector4Near(Vector4f(b2, b2, b2, b2), BuiltinVector("zorva_LightColor1"));
    // Unused slots must be black, because the shader sums four lights whether or not they are
    // filled.
    ExpectVector4Near(Vector4f(0.0f, 0.0f, 0.0f, 0.0f), BuiltinVector("zorva_LightColor2"));
    ExpectVector4Near(Vector4f(0.0f, 0.0f, 0.0f, 0.0f), BuiltinVector("zorva_LightColor3"));
    EXPECT_TRUE(g_ShaderKeywords.IsEnabled(kKeywordVertexLightOn));
    EXPECT_TRUE(g_ShaderKeywords.IsEnabled(kKeywordDirectional));
    // Towards the light, w = 0; the colour at fade 1.
    ExpectVector4Near(Vector4f(0.0f, 1.0f, 0.0f, 0.0f), BuiltinVector("_WorldSpaceLightPos0"));
    // The main light's colour is its colour times its intensity of 0.5, alpha included. Unlike the
    // vertex lights' colours it is not doubled.
    ExpectVector4Near(Vector4f(0.5f, 0.4f, 0.3f, 0.5f), BuiltinVector("_LightColor0"));
}

TEST_F(LightManagerTest, WithoutVertexLightsTheKeywordGoesOffAndThePositionsStay)
{
    TestObjectNode node(Vector3f(0.0f, 0.0f, 0.0f));
    PointAt(Vector3f(0.5f, 0.0f, 0.0f), 1.0f);
    SetupForwardBaseLights(Forward(node, 0));
    const Vector4f before = BuiltinVector("zorva_4LightPosX0");
    EXPECT_FLOAT_EQ(0.5f, before.x);
    // With pixel lights allowed the same light moves to a pixel slot, leaving the vertex list
    // empty.
    const ForwardLightsBlock& none = Forward(node, 4);
    ASSERT_EQ(0, none.vertexLightCount);
    SetupForwardBaseLights(none);
    EXPECT_FALSE(g_ShaderKeywords.IsEnabled(kKeywordVertexLightOn));
    // The old position is still there, compared exactly. Code that reads these constants has to go
    // by the keyword, not by their contents.
    ExpectVector4Near(before, BuiltinVector("zorva_4LightPosX0"), 0.0f);
    // No main light: no main-light colour.
    ExpectVector4Near(Vector4f(0.0f, 0.0f, 0.0f, 0.0f), BuiltinVector("_LightColor0"), 0.0f);
}

TEST_F(LightManagerTest, AnAdditiveLightSetsItsPositionMatrixKeywordAndFadedColour)
{
    Light* point = world.NewLight(kLightPoint, Vector3f(1.0f, 2.0f, 3.0f), Vector3f(0.0f, 0.0f, 1.0f), 2.0f,
                                  ColorRGBAf(0.5f, 1.0f, 0.25f, 1.0f));
    point->SetRange(4.0f);
    g_ShaderKeywords.mask = 0;
    SetupForwardAddLight(point, 0.5f);
    ExpectVector4Near(Vector4f(1.0f, 2.0f, 3.0f, 1.0f), BuiltinVector("_WorldSpaceLightPos0"));
    // Intensity 2 times fade 0.5 is 1, so the colour comes through unchanged. Additive lights are
    // not doubled either.
    ExpectVector4Near(Vector4f(0.5f, 1.0f, 0.25f, 1.0f), BuiltinVector("_LightColor0"));
    EXPECT_EQ(1u << kKeywordPoint, g_ShaderKeywords.mask);
    // The light matrix takes a world point to its offset over the range.
    const Matrix4x4f& m = BuiltinMatrix("_LightMatrix0");
    // The point lies 2 units along x from the light, and 2 over the range of 4 gives 0.5. A length
    // of 1 in this space marks the edge of the light's reach.
    const Vector3f p = m.MultiplyPoint3(Vector3f(3.0f, 2.0f, 3.0f));
    EXPECT_NEAR(0.5f, p.x, 1e-6f);
    EXPECT_NEAR(0.0f, p.y, 1e-6f);
    EXPECT_NEAR(0.0f, p.z, 1e-6f);

    Light* sun = world.NewLight(kLightDirectional, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f));
    SetupForwardAddLight(sun, 1.0f);
    ExpectVector4Near(Vector4f(0.0f, 0.0f, -1.0f, 0.0f), BuiltinVector("_WorldSpaceLightPos0"));
    // The mask is compared whole, so this also proves that setting up the directional light turned
    // the point keyword off again.
    EXPECT_EQ(1u << kKeywordDirectional, g_ShaderKeywords.mask);
}

TEST_F(LightManagerTest, VertexLightsLoadUpToTheDeviceLimitAndDisableTheRest)
{
    Light* a = PointAt(Vector3f(1.0f, 0.0f, 0.0f), 1.0f);
    Light* b = PointAt(Vector3f(2.0f, 0.0f, 0.0f), 1.0f);
    Light* c = PointAt(Vector3f(3.0f, 0.0f, 0.0f), 1.0f);
    Light* lights[] = { a, b, c };
    GetGraphicsCaps().maxLights = 2;
    // Creating the world and its lights may have been recorded as well; clearing leaves just the
    // calls under test.
    world.device.ClearCalls();
    SetupVertexLights(3, lights);
    EXPECT_EQ((std::vector<std::string>{ "SetLight", "SetLight", "DisableLights" }), world.device.CallNames());
    // The argument is the first slot to turn off, so lights left over from an earlier draw do not
    // shine on this one.
    EXPECT_EQ("DisableLights(2)", world.device.Calls().back());
    // A find result of 0 means that the recorded call starts with this text. Slot and position are
    // checked, and the arguments after them are left open.
    EXPECT_EQ(0u, world.device.Calls()[1].find("SetLight(1,[2,0,0,1]"));

    world.settings.SetAmbientLight(ColorRGBAf(0.4f, 0.6f, 0.8f, 1.0f));
    world.device.ClearCalls();
    // Null entries are skipped without using up a slot, and the order of the rest is kept. So c
    // and a fill the two slots, and b falls beyond the limit.
    SetupVertexLightsFromList(std::vector<Light*>{ nullptr, c, nullptr, a, b });
    const std::vector<std::string> calls = world.device.Calls();
    ASSERT_EQ(4u, calls.size());
    // The ambient colour is sent at half its setting, with alpha left at 1.
    EXPECT_EQ("SetAmbient([0.2,0.3,0.4,1])", calls[0]);
    EXPECT_EQ(0u, calls[1].find("SetLight(0,[3,0,0,1]"));
    EXPECT_EQ(0u, calls[2].find("SetLight(1,[1,0,0,1]"));
    EXPECT_EQ("DisableLights(2)", calls[3]);
}
} // namespace
