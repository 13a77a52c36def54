// Scripts' meshes, mesh filters, renderers, the small drawing behaviours and
// the primitives on the script host and the recording device, with the edge
// cases of each call as tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Runtime/Shaders/ShaderAssetTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Runs during static initialization, so the environment is added before RUN_ALL_TESTS. The bool
// only gives the call an initializer to run from at namespace scope.
const bool gEnvironment = AddMonoTestEnvironment();

const char kDiffuse[] = "Shader \"Diffuse\" { SubShader { Pass { } } }";
// Starts with a space so that it can be appended to a channel name such as "Mesh.uv". Used alone,
// it matches the refusal of any channel.
const char kOutOfBounds[] = " is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.";

using Doubles = std::vector<double>;

// Linear search by text. A name that is not in the table gives 0, and SetUp hands the result on to
// Produce unchecked, so the names there must match the table exactly.
int BuiltinInstanceID(const char* name)
{
    for (const BuiltinResourceManager::Resource& resource : GetBuiltinResourceManager().GetResources())
        if (std::string(resource.name) == name)
            return resource.instanceID;
    return 0;
}

// Each test gets a fresh set of managers and built-in objects from SetUp and talks to the script
// side through Ask. What SetUp creates, TearDown removes, so an addition to one needs its
// counterpart in the other.
class MeshScriptTest : public ShaderAssetTest
{
protected:
    void SetUp() override
    {
        ShaderAssetTest::SetUp();
        // The flag is taken before the manager is created, so TearDown cleans up a persistent
        // manager made here and leaves alone one that already existed.
        m_OwnPersistentManager = GetPersistentManagerPtr() == nullptr;
        if (m_OwnPersistentManager)
            InitPersistentManager();
        // Comes before the objects below, because BuiltinInstanceID searches this manager's
        // resource list.
        GetBuiltinResourceManager().InitializeResources();
        Renderer::CreateIdentityTransform();
        // Projectors and flares register with it.
        m_RenderManager = Object::Produce<RenderManager>();
        SetManagerInContext(ManagerContext::kRenderManager, m_RenderManager);
        // The built-in default material, and the primitive meshes but the plane's.
        Zorva::Material* diffuse = Object::Produce<Zorva::Material>(BuiltinInstanceID("Default-Diffuse.mat"));
        // Produced under the instance ID the resource table holds for this name, so the object
        // stands where the built-in one is expected. The mesh loop below relies on the same thing.
        diffuse->Reset();
        diffuse->SetName("Default-Diffuse.mat");
        diffuse->SetShader(MakeRegisteredShader(kDiffuse));
        m_Builtins.push_back(diffuse);
        // New-Plane.fbx is left out on purpose: the primitives test expects a plane whose filter
        // holds no mesh, together with the log about the resource that could not be loaded.
        for (const char* name : { "New-Sphere.fbx", "New-Capsule.fbx", "New-Cylinder.fbx", "Cube.fbx" })
        {
            Mesh* mesh = Object::Produce<Mesh>(BuiltinInstanceID(name));
            mesh->Reset();
            mesh->SetName(name);
            mesh->PostLoad(4);
            m_Builtins.push_back(mesh);
        }
    }
    void TearDown() override
    {
        // The script side cleans up first, while the built-in objects and the render manager it
        // may refer to still exist.
        Ask("Cleanup");
        for (Object* object : m_Builtins)
            DestroySingleObject(object);
        // The context slot is emptied before the manager is destroyed, so the context does not
        // keep a pointer to a dead object.
        SetManagerInContext(ManagerContext::kRenderManager, nullptr);
        DestroySingleObject(m_RenderManager);
        Renderer::DestroyIdentityTransform();
        if (m_OwnPersistentManager)
            CleanupPersistentManager();
        ShaderAssetTest::TearDown();
    }
    // The one way from these tests into the script. Everything travels as a flat list of doubles:
    // integers are cast on the way in, and every 32-bit integer fits a double exactly, so even
    // INT_MIN and INT_MAX can be compared with ==. Comparing whole lists also checks their length,
    // so a missing or extra result fails the test.
    Doubles Ask(const char* method, const Doubles& arguments = {})
    {
        return CallProbe("MeshProbe", method, arguments);
    }

    // Raw pointers to the objects SetUp produced; TearDown destroys each of them.
    std::vector<Object*> m_Builtins;
    bool m_OwnPersistentManager = false;
    RenderManager* m_RenderManager = nullptr;
};

// Codes in the result lists for what a script call raised: nothing, or a null reference exception.
const double kNone = 0, kNullReference = 1;

// ---------------------------------------------------------------- meshes

TEST_F(MeshScriptTest, ANewMeshHasEmptyArraysNeverNull)
{
    // vertices, normals, tangents, uv, uv2, uv1, colors, boneWeights,
    // bindposes, triangles, strip of submesh 0; vertex count; one empty submesh.
    Doubles expected(13, 0.0);
    // The twelve leading zeros are the eleven array lengths and the vertex count; the last entry
    // is the submesh count, which is 1 even for an empty mesh.
    expected.back() = 1;
    EXPECT_EQ(expected, Ask("NewMeshArrays"));
}

TEST_F(MeshScriptTest, AChannelOfTheWrongLengthIsRefusedWithItsLogAndTheOldDataKept)
{
    struct Case
    {
        int channel;
        const char* name;
    };
    const Case cases[] = { { 0, "Mesh.normals" }, { 1, "Mesh.tangents" }, { 2, "Mesh.uv" },
                           { 3, "Mesh.uv1" },     { 4, "Mesh.colors" },   { 5, "Mesh.boneWeights" } };
    // The mesh has 4 vertices, so 3 is one too few and 5 one too many. Both must be refused in the
    // same way.
    for (const Case& c : cases)
        for (int count : { 3, 5 })
        {
            SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(count));
            LogCapture log;
            const Doubles o = Ask("WrongLengthChannel", { double(c.channel), double(count) });
            // Stops the test before the entries are read by index, which would run past the end of
            // a shorter list.
            ASSERT_EQ(3u, o.size());
            EXPECT_EQ(4, o[0]);
            EXPECT_EQ(4, o[1]) << "the old channel stays";
            // One tolerance serves all the channels. It is a full colour step wide because colours
            // are stored in steps of 1/255.
            EXPECT_NEAR(0.2, o[2], 1.0 / 255) << "with its values";
            EXPECT_EQ(1u, log.CountContaining(std::string(c.name) + kOutOfBounds));
        }
    // An empty array removes the channel without a complaint.
    for (const Case& c : cases)
    {
        LogCapture log;
        // The mesh keeps its 4 vertices, the channel has length 0, and -1 takes the place of the
        // value that can no longer be read.
        EXPECT_EQ((Doubles{ 4, 0, -1 }), Ask("WrongLengthChannel", { double(c.channel), 0 })) << c.name;
        EXPECT_EQ(0u, log.CountContaining(kOutOfBounds)) << c.name;
    }
}

TEST_F(MeshScriptTest, NullVerticesAndTangentsRaiseWhileOtherChannelsTakeNullAsEmpty)
{
    LogCapture log;
    const Doubles o = Ask("NullAndLargeVertices");
    // The first eight entries are pairs of exception code and length. The two calls that raise
    // leave 4 elements in place; the two that accept null leave 0.
    EXPECT_EQ((Doubles{ kNullReference, 4, kNullReference, 4, kNone, 0, kNone, 0, 65535 }), o);
    EXPECT_EQ(1u, log.CountContaining("Mesh.vertices is too large. A mesh may not have more than 65000 vertices."));
}

TEST_F(MeshScriptTest, ColoursComeBackInStepsOf1Over255)
{
    // The last row goes outside the range on both sides: -1 must come back as 0 and 2 as 1. Its
    // 0.5019608 is 128/255, a value that lies on a step.
    const Doubles cases[] = { { 0, 1, 0.5, 0.25 }, { 0.1, 0.9, 0.999, 0.001 }, { -1, 2, 0.5019608, 1 } };
    for (const Doubles& c : cases)
    {
        const Doubles o = Ask("ColorsRoundTrip", c);
        ASSERT_EQ(4u, o.size());
        for (int i = 0; i < 4; ++i)
        {
            // Two checks are needed. The first asks for a whole number of steps but would accept
            // the wrong one; the second asks for closeness to the clamped input but would accept
            // an unrounded value. For 0.5 the product is 127.5, so both 127 and 128 steps pass,
            // each half a step away; the 1e-6 leaves room for float error in such ties.
            const double steps = o[i] * 255.0;
            EXPECT_NEAR(steps, double(int(steps + 0.5)), 1e-4) << "channel " << i << " of " << c[i];
            EXPECT_NEAR(std::min(std::max(c[i], 0.0), 1.0), o[i], 0.5 / 255 + 1e-6) << "channel " << i;
        }
    }
}

TEST_F(MeshScriptTest, Uv1AndUv2AreOneChannel)
{
    EXPECT_EQ((Doubles{ 8, 10, 0 }), Ask("Uv1IsUv2"));
}

// The result reads in order: 3 submeshes, then all 12 indices, of which the last six come from the
// strip. After the assignment there is 1 submesh, and the triangle 3, 2, 1 is read back twice,
// each time after its length of 3.
TEST_F(MeshScriptTest, SettingTrianglesOnThreeSubmeshesLeavesOne)
{
    // The strip of submesh 2 reads back as its two triangles.
    EXPECT_EQ((Doubles{ 3, 12, 0, 1, 2, 0, 2, 3, 0, 1, 3, 3, 1, 2, 1, 3, 3, 2, 1, 3, 3, 2, 1 }),
              Ask("TrianglesOnThreeSubmeshes"));
}

TEST_F(MeshScriptTest, StripsAndListsAreKeptPerSubmesh)
{
    // Each submesh gives its triangle indices and then its strip, both preceded by their length.
    // Every second triangle of a strip has two corners swapped to keep its winding: 0, 1, 3, 2
    // reads as 0, 1, 3 and 3, 1, 2, and 1, 2, 0, 3 reads as 1, 2, 0 and 0, 2, 3.
    EXPECT_EQ((Doubles{ 3, 0, 1, 2, 0,                    // a list has no strip
                        6, 0, 1, 3, 3, 1, 2, 4, 0, 1, 3, 2, // a strip reads as triangles and as itself
                        6, 1, 2, 0, 0, 2, 3, 4, 1, 2, 0, 3, //
                        3, 3, 2, 1, 0 }),
              Ask("StripsAndListsPerSubmesh"));
}

TEST_F(MeshScriptTest, RefusedIndexListsLogAndKeepTheTriangles)
{
    struct Case
    {
        int which;
        Doubles result;
        const char* message;
    };
    // Six indices after their count: the triangles the mesh held before, which every refused call
    // must leave in place. In case 3 the 0 before them is the length of the list the refused read
    // returned.
    const Doubles square = { 6, 0, 1, 2, 0, 2, 3 };
    const Case cases[] = {
        { 0, square, "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3." },
        { 1, square, "Failed setting triangles. Some indices are referencing out of bounds vertices." },
        { 2, square, "Failed setting triangles. Submesh index is out of bounds." },
        { 3, { 0, 6, 0, 1, 2, 0, 2, 3 }, "Failed getting triangles. Submesh index is out of bounds." },
        { 4, { 0 }, nullptr },
        { 5, { 0 }, nullptr },
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(c.result, Ask("TriangleRefusals", { double(c.which) })) << c.which;
        // Cases without a message must stay silent. They search for the bare word "triangles",
        // which occurs in each of the messages above, so any of those complaints would be found.
        const size_t expected = c.message != nullptr ? 1u : 0u;
        EXPECT_EQ(expected, log.CountContaining(c.message != nullptr ? c.message : "triangles")) << c.which;
    }
}

TEST_F(MeshScriptTest, ANegativeSubmeshCountIsRefused)
{
    LogCapture log;
    EXPECT_EQ((Doubles{ 1, 2, 6 }), Ask("NegativeSubmeshCount"));
    EXPECT_EQ(1u, log.CountContaining("Mesh.subMeshCount can not be negative."));
}

TEST_F(MeshScriptTest, BoundsNormalsAndClear)
{
    EXPECT_EQ((Doubles{ 0.5, 0.5, 0, 0.5, 0.5, 0, 1, 2, 3, 1, 2, 3, 4, -1, 0, 0 }), Ask("BoundsRoundTrip"));
}

TEST_F(MeshScriptTest, BoneWeightsAndBindPosesRoundTrip)
{
    EXPECT_EQ((Doubles{ 4, 3, 0.25, 2, 7, 0 }), Ask("SkinData"));
}

TEST_F(MeshScriptTest, CombiningWithAndWithoutMergingAndMatrices)
{
    struct Case
    {
        double merge, matrices;
        Doubles result;
    };
    // Each row holds the vertex count, the submesh count, a coordinate that is 20 with matrices
    // and 0 without, and then the index lists with their lengths. The second input's indices move
    // up by the first one's 4 vertices, so 0, 1, 2 becomes 4, 5, 6. That holds without merging
    // too, since both submeshes index the same 8 vertices.
    const Case cases[] = {
        // The one-argument overload: one submesh, matrices applied.
        { 1, -1, { 8, 1, 20, 12, 0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7 } },
        { 1, 1, { 8, 1, 20, 12, 0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7 } },
        { 0, 1, { 8, 2, 20, 6, 0, 1, 2, 0, 2, 3, 6, 4, 5, 6, 4, 6, 7 } },
        { 1, 0, { 8, 1, 0, 12, 0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7 } },
        { 0, 0, { 8, 2, 0, 6, 0, 1, 2, 0, 2, 3, 6, 4, 5, 6, 4, 6, 7 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, Ask("Combine", { c.merge, c.matrices })) << c.merge << " " << c.matrices;
}

TEST_F(MeshScriptTest, CombiningRefusesItsOwnInputAndBadSubmeshesAndSkipsMissingMeshes)
{
    LogCapture log;
    EXPECT_EQ((Doubles{ 4, 0, 4, 0 }), Ask("CombineRefusals"));
    EXPECT_EQ(1u, log.CountContaining("Output mesh can't be the same as one of the input meshes!"));
    EXPECT_EQ(1u, log.CountContaining("Submesh index out of range: 3!"));
}

// The plain reads registered as leaves raise into the script like any
// other call: eight reads of destroyed receivers, eight exceptions caught,
// and the script goes on.
TEST_F(MeshScriptTest, PlainReadsOfDestroyedReceiversRaiseIntoTheScript)
{
    EXPECT_EQ((Doubles{ 8, 4 }), Ask("PlainReadsOfDestroyedReceiversRaise"));
}

// ---------------------------------------------------------------- bone weights

TEST_F(MeshScriptTest, BoneWeightEqualityIsExactAndTheOperatorApproximate)
{
    struct Case
    {
        int pair;
        Doubles result;  // ==, Equals, !=, Equals boxed, Equals of a Vector4, same hash
    };
    // Pair 1 is the one that separates the two comparisons: the operator calls it equal, while
    // Equals, boxed or not, does not, and the hashes differ. A Vector4 is never equal, not even
    // for the identical pair 0.
    const Case cases[] = {
        { 0, { 1, 1, 0, 1, 0, 1 } },
        { 1, { 1, 0, 0, 0, 0, 0 } },
        { 2, { 0, 0, 1, 0, 0, 0 } },
        { 3, { 0, 0, 1, 0, 0, 0 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, Ask("BoneWeightEquality", { double(c.pair) })) << c.pair;
}

// The hash works on the bit pattern of a weight, not on its rounded value. Copying the bytes
// avoids reading a float through an integer pointer, which the language does not define.
int32_t FloatBits(float value)
{
    int32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

TEST_F(MeshScriptTest, BoneWeightHashMixesEveryFieldWithItsShift)
{
    // Four weights, then four bone indices. The weights are all exact in float, so narrowing them
    // from double changes no bits. The last row puts the extreme integers through the shifts:
    // INT_MAX shifted left by 2 wraps to -4.
    const Doubles cases[] = { { 0, 0, 0, 0, 0, 0, 0, 0 },    { 1, 0, 0, 0, 0, 0, 0, 0 },
                              { 0.25, 0.5, 0.125, -2, 1, 2, 3, 4 }, { -1, -0.5, -3, 7, -8, -9, -10, -11 },
                              { 0, 0, 0, 0, INT_MIN, INT_MAX, INT_MIN, -1 } };
    for (const Doubles& c : cases)
    {
        // Left shifts go through uint32_t so that lost high bits and negative values wrap instead
        // of being undefined; right shifts stay signed so that the sign bit is carried down. For
        // the row with only a first weight of 1, the bits 0x3F800000 shifted left by 5 give
        // 0xF0000000, so the expected hash is -268435456.
        const int32_t expected = int32_t(c[4]) ^ int32_t(uint32_t(int32_t(c[5])) << 2) ^ (int32_t(c[6]) >> 2) ^
                                 (int32_t(c[7]) >> 1) ^ int32_t(uint32_t(FloatBits(float(c[0]))) << 5) ^
                                 int32_t(uint32_t(FloatBits(float(c[1]))) << 4) ^ (FloatBits(float(c[2])) >> 4) ^
                                 (FloatBits(float(c[3])) >> 3);
        EXPECT_EQ((Doubles{ double(expected), double(expected) }), Ask("BoneWeightHash", c)) << c[0] << " " << c[4];
    }
}

// ---------------------------------------------------------------- mesh filters

TEST_F(MeshScriptTest, AFiltersOwnCopyIsMadeOnceAndNamedAfterTheSharedMesh)
{
    EXPECT_EQ((Doubles{ 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 4, 1, 1 }), Ask("FilterInstantiatesOnce"));
}

// ---------------------------------------------------------------- renderers

TEST_F(MeshScriptTest, AnEmptyRendererInstantiatesTheDefaultMaterialOnce)
{
    EXPECT_EQ((Doubles{ 1, 0, 1, 1, 1, 1 }), Ask("EmptyRendererMaterials"));
}

TEST_F(MeshScriptTest, MaterialSlotsThroughTheirFourViews)
{
    EXPECT_EQ((Doubles{ 3, 3, 1, 1, 1, 3, 1, 1, 1, 1, 1, 1, 0, 1, kNullReference, kNullReference, 1 }),
              Ask("MaterialSlots"));
    EXPECT_EQ(Doubles{ 1 }, Ask("NullMaterialArrayMessage"));
}

TEST_F(MeshScriptTest, LightmapIndicesOutside0To255ReadAsNoneAndLog)
{
    struct Case
    {
        int value;
        double read;
        bool logged;
    };
    // 255 and -1 both read as -1 without a log, so 254 is the highest index that reads back as
    // itself. Values beyond these read as -1 too but are logged, and negative ones get the same
    // "less than 256" message.
    const Case cases[] = { { 0, 0, false },    { 254, 254, false }, { 255, -1, false },     { -1, -1, false },
                           { 256, -1, true },  { -2, -1, true },    { INT_MAX, -1, true }, { INT_MIN, -1, true } };
    for (const Case& c : cases)
    {
        LogCapture log;
        // The 7 is sent along with every value and must come back unchanged, whatever happens to
        // the other one.
        EXPECT_EQ((Doubles{ 7, c.read }), Ask("LightmapIndices", { 7, double(c.value) })) << c.value;
        EXPECT_EQ(c.logged ? 1u : 0u, log.CountContaining("Lightmap index must be less than 256")) << c.value;
    }
}

TEST_F(MeshScriptTest, TilingShadowsAndTheEnabledSwitchAreStored)
{
    const Doubles o = Ask("TilingShadowsEnabled");
    EXPECT_EQ((Doubles{ 1, 1, 0, 0, 2, 3, 0.25, 0.5, 0, 0, 1, 0, 1, 0 }), o);
}

TEST_F(MeshScriptTest, SetSubsetIndexGrowsTheSlotsAndRefusesIndicesWithoutAPlace)
{
    struct Case
    {
        int index;
        double slots;
        bool refused;
    };
    // An accepted index grows the slots to index + 1, so 4 gives 5. A refused one leaves the
    // single slot alone. INT_MAX has no place because index + 1 would not fit in an int.
    const Case cases[] = { { 0, 1, false },      { 4, 5, false },      { -1, 1, true },
                           { INT_MIN, 1, true }, { INT_MAX, 1, true } };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ((Doubles{ 0, 0, 1, 1, c.slots, 1, 1 }), Ask("StaticBatch", { double(c.index), 2 })) << c.index;
        EXPECT_EQ(c.refused ? 1u : 0u, log.CountContaining("Renderer.SetSubsetIndex")) << c.index;
    }
}

TEST_F(MeshScriptTest, MatricesAndBoundsFollowTheTransform)
{
    // The position 3, 4, 5 shows up directly as 3 and 4, negated as -3, and with half a unit added
    // in x and y as the centre 3.5, 4.5, 5, followed by extents of 0.5.
    EXPECT_EQ((Doubles{ 3, 4, -3, 3.5, 4.5, 5, 0.5, 0.5 }), Ask("MatricesAndBounds", { 3, 4, 5 }));
}

TEST_F(MeshScriptTest, RenderBeforeAnySetPassLogsAndDrawsNothing)
{
    LogCapture log;
    // The device keeps counting across calls, so draws are judged by the difference from this
    // starting value.
    const int draws = m_Device.CountCalls("VBO.DrawVBO");
    Ask("RenderOnce", { 0, 0 });
    // Has to be an ASSERT: without a matching entry the loop below would check nothing and still
    // pass.
    ASSERT_EQ(1u, log.CountContaining("Render requires material.SetPass before!"));
    for (const CapturedLogEntry& entry : log.Entries())
        if (entry.message == "Render requires material.SetPass before!")
        {
            // The file and line reported with the message are part of what is expected, so they
            // are literals and do not follow the place of the logging code.
            EXPECT_EQ("Runtime/ExportGenerated/iPhonePlayer-armv7/Graphics", entry.file);
            EXPECT_EQ(1506, entry.line);
        }
    EXPECT_EQ(draws, m_Device.CountCalls("VBO.DrawVBO"));
}

TEST_F(MeshScriptTest, RenderAfterSetPassDrawsAndKeepsTheDeviceMatrices)
{
    // A view that is not the identity, so that a draw leaving its own matrix or the identity on
    // the device is noticed.
    Matrix4x4f view;
    view.SetTranslate(Vector3f(1, 2, 3));
    m_Device.SetViewMatrix(view.GetPtr());
    LogCapture log;
    const int draws = m_Device.CountCalls("VBO.DrawVBO");
    Ask("RenderOnce", { 0, 1 });
    EXPECT_EQ(draws + 1, m_Device.CountCalls("VBO.DrawVBO"));
    EXPECT_EQ(0u, log.CountContaining("Render requires material.SetPass before!"));
    // Compared byte by byte: the matrix must be put back exactly, not merely recomputed to
    // something close.
    EXPECT_EQ(0, std::memcmp(view.GetPtr(), m_Device.GetViewMatrix(), sizeof(float) * 16));
}

// ---------------------------------------------------------------- skinned mesh, projector, flare, skybox, occlusion

TEST_F(MeshScriptTest, SkinnedRendererAccessors)
{
    EXPECT_EQ((Doubles{ 0, 2, 1, 0, 1, 2, 1, 1, 1, 3, 2 }), Ask("SkinnedAccessors"));
}

TEST_F(MeshScriptTest, ProjectorAccessorsAndTheirAliases)
{
    EXPECT_EQ((Doubles{ 0.5, 50, 45, 2, 3, -2, 3, 1, 0, 7, 1, 1 }), Ask("ProjectorAccessors"));
}

TEST_F(MeshScriptTest, LensFlareAndSkyboxAccessors)
{
    EXPECT_EQ((Doubles{ 1, 2.5, 0.25, 0.5, 0.75, 1, 1, 1 }), Ask("FlareAndSkyboxAccessors"));
}

TEST_F(MeshScriptTest, OcclusionAreaBoxIsStoredAsGiven)
{
    // The negative fourth value shows that the box is neither clamped nor made positive.
    EXPECT_EQ((Doubles{ 1, 2, 3, -4, 5, 6 }), Ask("OcclusionAreaBox"));
}

// ---------------------------------------------------------------- primitives

TEST_F(MeshScriptTest, PrimitivesTheirMeshesAndMaterial)
{
    struct Case
    {
        int type;
        Doubles result;  // null, name, filter, mesh (0 none), slots, default material
        const char* collider;
    };
    // An unknown type, just past the end or negative, gives a single 1 for the null object, and no
    // collider name, which the checks below take to mean that nothing may be created.
    const Case cases[] = {
        { 0, { 0, 1, 1, 1, 1, 1 }, "SphereCollider" },   { 1, { 0, 1, 1, 1, 1, 1 }, "CapsuleCollider" },
        { 2, { 0, 1, 1, 1, 1, 1 }, "CapsuleCollider" },  { 3, { 0, 1, 1, 1, 1, 1 }, "BoxCollider" },
        // The plane's mesh is missing here: the filter holds none.
        { 4, { 0, 1, 1, 0, 1, 1 }, "MeshCollider" },     { 5, { 1 }, nullptr },
        { -1, { 1 }, nullptr },
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        // Counts are taken before and after the call, so objects from SetUp or from earlier rows
        // do not matter.
        const int gameObjects = Object::FindAllDerivedObjects(ClassID(GameObject), nullptr, false);
        // With no collider expected, the base class is counted instead, so a stray collider of any
        // kind would show up.
        const int colliderClass = c.collider != nullptr ? Object::ClassIDOfNameString(c.collider) : ClassID(Collider);
        const int colliders = Object::FindAllDerivedObjects(colliderClass, nullptr, false);
        EXPECT_EQ(c.result, Ask("Primitive", { double(c.type) })) << c.type;
        const int made = Object::FindAllDerivedObjects(ClassID(GameObject), nullptr, false) - gameObjects;
        EXPECT_EQ(c.collider != nullptr ? 1 : 0, made) << c.type;
        EXPECT_EQ(c.collider != nullptr ? 1 : 0, Object::FindAllDerivedObjects(colliderClass, nullptr, false) - colliders)
            << c.type;
        if (c.collider != nullptr)
        {
            // Every shape comes with its collider.
            EXPECT_EQ(0u, log.CountContaining("without its")) << c.type;
            EXPECT_EQ(0u, log.CountContaining("Can't add component")) << c.type;
        }
        // SetUp makes no plane mesh, so the lookup fails and logs once, yet the object and its
        // MeshCollider are still created.
        if (c.type == 4)
        {
            EXPECT_EQ(1u, log.CountContaining("The resource New-Plane.fbx could not be loaded from the resource file!"));
        }
    }
}
} // namespace
