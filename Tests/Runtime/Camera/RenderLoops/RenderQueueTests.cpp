// The render queues of a camera's render: entries per material slot and the
// opaque/transparent split, the loops and skybox each rendering path runs,
// both pass orders as total orders, and the renderables drawn between queue
// entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/VertexLitRenderLoop.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Drawn by both loops: a vertex-lit pass and a forward base pass.
const char kLitShader[] =
    "Shader \"Tests/Lit\" {"
    " SubShader { Pass { Tags { \"LightMode\" = \"ForwardBase\" } SetTexture [_MainTex] { combine texture } } }"
    " SubShader { Pass { Tags { \"LightMode\" = \"Vertex\" } SetTexture [_MainTex] { combine texture } } } }";

typedef std::vector<std::string> Lines;

class RenderQueueTest : public RenderLoopTest
{
};
} // namespace

// One renderer with three slots must give three entries. Slots 0 and 2, with queues 2500 and 2000,
// land in the opaque list, and slot 1, with 2501, in the transparent one: 2500 is the last opaque
// queue.
TEST_F(RenderQueueTest, EntriesPerMaterialSlotSplitAtQueue2500)
{
    // With the camera at z = -1, the object at (1, 2, 5) lies at offset (1, 2, 6): squared
    // distance 1 + 4 + 36 = 41, depth 6.
    m_Camera->QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, -1));
    LoopRenderer& three = NewRenderer("three", Vector3f(1, 2, 5), NewMaterial(kLitShader, 2500));
    three.materials.push_back(NewMaterial(kLitShader, 2501));
    three.materials.push_back(NewMaterial(kLitShader, 2000));
    // Slot numbers and subset numbers differ on purpose, so that mixing up materialIndex and
    // subsetIndex would show: slot 2 draws subset 9.
    three.subsets = { 4, 7, 9 };
    three.staticBatchIndex = 3;
    // A node without a handle must add no entry. It stands first in the list, so the counts below
    // also show that the nodes after it are still handled.
    SceneSlot orphan = three.node;
    orphan.handle = nullptr;
    Run(kRenderPathForward, { &orphan, &three.node });

    ASSERT_EQ(2u, m_Loop->m_Opaque.size());
    ASSERT_EQ(1u, m_Loop->m_Transparent.size());
    // Entries stand in slot order, not queue order: queue 2500 from slot 0 comes before 2000 from
    // slot 2. Sorting is done later, on pass records that refer to these entries by index.
    const RenderObjectData& first = m_Loop->m_Opaque[0];
    const RenderObjectData& last = m_Loop->m_Opaque[1];
    const RenderObjectData& transparent = m_Loop->m_Transparent[0];
    EXPECT_EQ(2500, first.queueIndex);
    EXPECT_EQ(2000, last.queueIndex);
    EXPECT_EQ(2501, transparent.queueIndex);
    EXPECT_EQ((std::vector<int>{ 0, 2, 1 }),
              (std::vector<int>{ first.materialIndex, last.materialIndex, transparent.materialIndex }));
    EXPECT_EQ((std::vector<int>{ 4, 9, 7 }), (std::vector<int>{ first.subsetIndex, last.subsetIndex, transparent.subsetIndex }));
    EXPECT_EQ(three.materials[2], last.material);
    EXPECT_EQ(three.materials[2]->GetShader(), last.shader);
    EXPECT_EQ(3, first.staticBatchIndex);
    EXPECT_EQ(&three.node, first.visibleNode);
    // Perspective: minus the squared distance to the camera; the depth along the view.
    EXPECT_FLOAT_EQ(-(1.0f + 4.0f + 36.0f), first.distance);
    EXPECT_FLOAT_EQ(6.0f, first.distanceAlongView);

    // An orthographic camera ignores the sideways offset, so the distance becomes minus the depth,
    // -6 in place of -41.
    m_Camera->SetOrthographic(true);
    Run(kRenderPathForward, { &three.node });
    EXPECT_FLOAT_EQ(-6.0f, m_Loop->m_Opaque[0].distance);
    EXPECT_FLOAT_EQ(6.0f, m_Loop->m_Opaque[0].distanceAlongView);
    // The queues keep their memory from frame to frame.
    const size_t capacity = m_Loop->m_Opaque.capacity();
    Run(kRenderPathForward, {});
    EXPECT_TRUE(m_Loop->m_Opaque.empty());
    EXPECT_EQ(capacity, m_Loop->m_Opaque.capacity());
}

TEST_F(RenderQueueTest, AnEmptySlotDrawsWithTheDefaultMaterial)
{
    // The persistent manager is created only when none exists, and the same flag decides at the
    // end whether this test cleans it up.
    const bool ownPersistentManager = GetPersistentManagerPtr() == nullptr;
    if (ownPersistentManager)
        InitPersistentManager();
    BuiltinResourceManager& builtin = GetBuiltinResourceManager();
    builtin.InitializeResources();
    int defaultID = 0;
    // The default material is found by its resource name, since the test needs the instance ID
    // that the built-in resources gave it.
    for (const BuiltinResourceManager::Resource& resource : builtin.GetResources())
        if (std::string(resource.name) == "Default-Diffuse.mat")
            defaultID = resource.instanceID;
    ASSERT_NE(0, defaultID);
    // Producing the material under that ID makes it the object that the built-in entry refers to,
    // so the loop can find it without loading a file.
    Zorva::Material* fallback = Object::Produce<Zorva::Material>(defaultID);
    fallback->Reset();
    fallback->SetShader(NewMaterial(kLitShader)->GetShader());

    LoopRenderer& renderer = NewRenderer("empty", Vector3f(0, 0, 5), nullptr);
    // NewRenderer adds no slot for a null material, so the empty slot is pushed by hand.
    renderer.materials.push_back(nullptr);
    Run(kRenderPathForward);
    ASSERT_EQ(1u, m_Loop->m_Opaque.size());
    EXPECT_EQ(fallback, m_Loop->m_Opaque[0].material);
    EXPECT_EQ(fallback->GetShader(), m_Loop->m_Opaque[0].shader);
    EXPECT_EQ((Lines{ "draw empty/0" }), Draws());

    // The fallback was never put in m_Objects, so it is destroyed here. Its shader came from
    // NewMaterial and is left to TearDown.
    DestroySingleObject(fallback);
    if (ownPersistentManager)
        CleanupPersistentManager();
}

TEST_F(RenderQueueTest, EachRenderingPathRunsItsLoopsWithTheSkyboxBetween)
{
    NewRenderer("opaque", Vector3f(0, 0, 5), NewMaterial(kLitShader, 2000));
    NewRenderer("transparent", Vector3f(0, 0, 6), NewMaterial(kLitShader, 3000));
    TestSkybox() = SkyboxStandIn();
    struct Case
    {
        int path;
        Lines draws;
        bool prePassError;
    };
    // The " vl" suffix tells which loop drew. Forward and vertex-lit paths use their own loop for
    // both halves. The pre-pass path draws no opaque object and logs an error, yet still draws the
    // skybox and then the transparent object without the suffix. The unknown path 7 draws opaque
    // objects vertex-lit and transparent ones through the forward loop.
    const Case cases[] = {
        { kRenderPathForward, { "draw opaque/0", "skybox", "draw transparent/0" }, false },
        { kRenderPathVertex, { "draw opaque/0 vl", "skybox", "draw transparent/0 vl" }, false },
        { kRenderPathPrePass, { "skybox", "draw transparent/0" }, true },
        { 7, { "draw opaque/0 vl", "skybox", "draw transparent/0" }, false },
    };
    for (const Case& c : cases)
    {
        // A new capture for each path keeps one path's log entries from counting for the next.
        LogCapture log;
        Run(c.path);
        EXPECT_EQ(c.draws, Draws()) << c.path;
        EXPECT_EQ(c.prePassError, log.Contains("Pre-pass rendering loop should never happen on this platform!")) << c.path;
        // Log entries are allowed in each case, but they must come from this one source file.
        for (const CapturedLogEntry& entry : log.Entries())
            EXPECT_EQ("Runtime/Camera/RenderLoops/RenderLoopPrivate", entry.file);
    }
}

TEST_F(RenderQueueTest, TheSkyboxNeedsClearModeSkyboxAMaterialAndItsHook)
{
    // Nothing visible: the skybox is still drawn.
    TestSkybox() = SkyboxStandIn();
    // The clear flags are not set before this run, so it also relies on a new camera clearing with
    // the skybox.
    Run(kRenderPathForward);
    EXPECT_EQ((Lines{ "skybox" }), Draws());
    m_Camera->SetClearFlags(kCameraClearSolidColor);
    Run(kRenderPathForward);
    EXPECT_TRUE(Draws().empty());
    m_Camera->SetClearFlags(kCameraClearSkybox);
    // The flags are back to skybox here, so the missing material alone must stop the drawing.
    TestSkybox() = nullptr;
    Run(kRenderPathForward);
    EXPECT_TRUE(Draws().empty());
    // Until the skybox is built nothing draws it.
    TestSkybox() = SkyboxStandIn();
    // The current hooks are copied and one is emptied, so the skybox material is still supplied.
    // TearDown restores the hooks from before SetUp, not this set.
    CameraRenderHooks hooks = GetCameraRenderHooks();
    hooks.renderSkybox = nullptr;
    SetCameraRenderHooks(hooks);
    Run(kRenderPathForward);
    EXPECT_TRUE(Draws().empty());
}

TEST_F(RenderQueueTest, RenderablesDrawBeforeTheFirstEntryOfAHigherQueue)
{
    // All three objects share one position, so their queues alone decide the order.
    NewRenderer("q2000", Vector3f(0, 0, 5), NewMaterial(kLitShader, 2000));
    NewRenderer("q3000", Vector3f(0, 0, 5), NewMaterial(kLitShader, 3000));
    NewRenderer("q3001", Vector3f(0, 0, 5), NewMaterial(kLitShader, 3001));
    // The values sit on the edges of the ranges. 2500 closes the opaque half and 2501 opens the
    // transparent one, both before q3000. Renderable 3000 follows the entry of its own queue and
    // precedes q3001. 4999 comes last, and 5000 is not drawn.
    for (int queue : { 1000, 2500, 2501, 3000, 4999, 5000 })
        AddRenderable(queue);
    const Lines forward = { "renderable 1000", "draw q2000/0", "renderable 2500", "renderable 2501", "draw q3000/0",
                            "renderable 3000", "draw q3001/0", "renderable 4999" };
    Run(kRenderPathForward);
    EXPECT_EQ(forward, Draws());
    // The vertex-lit loop lowers its flag while renderables draw.
    const Lines vertex = { "renderable 1000", "draw q2000/0 vl", "renderable 2500", "renderable 2501", "draw q3000/0 vl",
                           "renderable 3000", "draw q3001/0 vl", "renderable 4999" };
    Run(kRenderPathVertex);
    EXPECT_EQ(vertex, Draws());
    // With the last argument true, the same run draws its objects and leaves out the renderables.
    Run(kRenderPathForward, AllNodes(), true);
    EXPECT_EQ((Lines{ "draw q2000/0", "draw q3000/0", "draw q3001/0" }), Draws());
}

TEST_F(RenderQueueTest, RenderablesOfAQueueRangeDrawAtItsEndWithoutEntries)
{
    // Only transparent entries: the opaque renderables come at the end of the opaque pass.
    NewRenderer("q3001", Vector3f(0, 0, 5), NewMaterial(kLitShader, 3001));
    for (int queue : { 1000, 2501 })
        AddRenderable(queue);
    Run(kRenderPathForward);
    EXPECT_EQ((Lines{ "renderable 1000", "renderable 2501", "draw q3001/0" }), Draws());
    // Without renderers AllNodes is empty and neither half has an entry, but both renderables must
    // still be drawn, in queue order.
    m_Renderers.clear();
    Run(kRenderPathForward);
    EXPECT_EQ((Lines{ "renderable 1000", "renderable 2501" }), Draws());
}

namespace
{
// Takes the passes by value, so the caller's order stays as it was shuffled. Each name is the
// object index and pass index: "12.1" is pass 1 of object 12.
std::vector<std::string> SortedNames(std::vector<RenderPassRecord> passes, const RenderObjectDataContainer& objects,
                                     bool opaque)
{
    SortRenderPasses<kForwardPassFirstBit>(passes, objects.data(), opaque);
    std::vector<std::string> names;
    for (const RenderPassRecord& pass : passes)
        names.push_back(std::to_string(pass.objectIndex) + "." + std::to_string(PassIndexOf(pass.data)));
    return names;
}
} // namespace

TEST_F(RenderQueueTest, BothPassOrdersAreTotal)
{
    // Records that tie on many keys: few queues, materials, distances.
    Zorva::Material* materials[] = { NewMaterial(kLitShader), NewMaterial(kLitShader) };
    // The fixed seed repeats the same random numbers on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    RenderObjectDataContainer objects(40);
    for (RenderObjectData& object : objects)
    {
        object = RenderObjectData();
        object.material = materials[random() % 2];
        object.queueIndex = int16_t(2000 + 500 * (random() % 2));
        object.materialIndex = int(random() % 2);
        // About a third of the objects get static batch 1 or 2; the rest get 0, which means no
        // static batch. Two objects may agree on every key set here, and then only their object
        // index tells their records apart.
        object.staticBatchIndex = int(random() % 3 == 0 ? random() % 2 + 1 : 0);
        object.distance = float(random() % 3);
    }
    std::vector<RenderPassRecord> passes;
    // Two records per object make 80. The low bits of the data hold the pass index, and pass 0
    // also carries the first-pass bit.
    for (int n = 0; n < int(objects.size()); ++n)
        for (uint32_t p = 0; p < 2; ++p)
            passes.push_back(RenderPassRecord{ n, p | (p == 0 ? kForwardPassFirstBit : 0u) | kForwardPassMultiBit });
    for (bool opaque : { true, false })
    {
        // Sorting any shuffle must give this same list. If two records tied, their order could
        // depend on where the shuffle had put them.
        const std::vector<std::string> reference = SortedNames(passes, objects, opaque);
        for (int shuffle = 0; shuffle < 20; ++shuffle)
        {
            std::shuffle(passes.begin(), passes.end(), random);
            EXPECT_EQ(reference, SortedNames(passes, objects, opaque)) << opaque;
        }
        // A strict weak order in which no two records are equivalent.
        OpaquePassOrder<kForwardPassFirstBit> opaqueOrder{ objects.data() };
        TransparentPassOrder<kForwardPassFirstBit> transparentOrder{ objects.data() };
        for (const RenderPassRecord& a : passes)
            for (const RenderPassRecord& b : passes)
            {
                const bool ab = opaque ? opaqueOrder(a, b) : transparentOrder(a, b);
                const bool ba = opaque ? opaqueOrder(b, a) : transparentOrder(b, a);
                const bool same = a.objectIndex == b.objectIndex && a.data == b.data;
                // For two different records exactly one direction may be true; for a record
                // against itself both answers must agree.
                EXPECT_EQ(!same, ab != ba);
            }
    }
}

TEST_F(RenderQueueTest, PassOrdersRankTheirKeys)
{
    Zorva::Material* low = NewMaterial(kLitShader);
    Zorva::Material* high = NewMaterial(kLitShader);
    // Instance IDs need not follow the order of creation. After the swap low has the smaller ID,
    // as the cases that expect it to sort first need.
    if (low->GetInstanceID() > high->GetInstanceID())
        std::swap(low, high);
    // Each case: two records that differ from the base in the keys given;
    // whether a sorts first, opaque and transparent.
    struct Record
    {
        int queue;
        bool first;
        int staticBatch;
        int slot;
        bool lowMaterial;
        int pass;
        float distance;
    };
    struct Case
    {
        const char* what;
        Record a, b;
        bool opaqueAFirst, transparentAFirst;
    };
    // Distances are negative, so -1 is nearer than -9. Opaque passes go nearer first and
    // transparent ones farther first, which is why some cases below expect opposite answers.
    const Record base = { 2000, true, 0, 0, true, 0, -5.0f };
    // Changes a copy, so base stays the same for the cases that follow.
    auto with = [&](auto change) { Record r = base; change(r); return r; };
    // Several cases set a lower key against the tested one to show which ranks higher. In "queue",
    // a is farther away but its lower queue still wins in the opaque order. In "slot within a
    // static batch", a has the higher slot and still sorts first, so the slot is ignored there and
    // the material decides. In "material", a wins despite its later pass. In "first pass" and
    // "pass", the transparent order puts b first because distance outranks both keys.
    const Case cases[] = {
        { "queue", with([](Record& r) { r.queue = 1000; r.distance = -9; }), base, true, true },
        { "first pass", base, with([](Record& r) { r.first = false; r.distance = -9; }), true, false },
        { "distance", with([](Record& r) { r.distance = -1; }), with([](Record& r) { r.distance = -9; }), true, false },
        { "static batch", with([](Record& r) { r.staticBatch = 1; }), with([](Record& r) { r.staticBatch = 2; r.slot = -1; }), true, true },
        { "slot without static batch", with([](Record& r) { r.slot = 0; }), with([](Record& r) { r.slot = 1; r.lowMaterial = false; }), true, true },
        { "slot within a static batch", with([](Record& r) { r.staticBatch = 1; r.slot = 1; }),
          with([](Record& r) { r.staticBatch = 1; r.slot = 0; r.lowMaterial = false; }), true, true },
        { "material", with([](Record& r) { r.pass = 1; }), with([](Record& r) { r.lowMaterial = false; }), true, true },
        { "pass", base, with([](Record& r) { r.pass = 1; r.distance = -9; }), true, false },
    };
    for (const Case& c : cases)
    {
        RenderObjectDataContainer objects(2);
        std::vector<RenderPassRecord> passes;
        for (int i = 0; i < 2; ++i)
        {
            const Record& r = i == 0 ? c.a : c.b;
            objects[i] = RenderObjectData();
            objects[i].queueIndex = int16_t(r.queue);
            objects[i].staticBatchIndex = r.staticBatch;
            objects[i].materialIndex = r.slot;
            objects[i].material = r.lowMaterial ? low : high;
            objects[i].distance = r.distance;
            // The first-pass bit is set apart from the pass index, so a case can change one
            // without the other.
            passes.push_back(RenderPassRecord{ i, uint32_t(r.pass) | (r.first ? kForwardPassFirstBit : 0u) });
        }
        // Both orders look objects up through this raw pointer, so the container must not be
        // resized while they are in use.
        OpaquePassOrder<kForwardPassFirstBit> opaque{ objects.data() };
        TransparentPassOrder<kForwardPassFirstBit> transparent{ objects.data() };
        EXPECT_EQ(c.opaqueAFirst, opaque(passes[0], passes[1])) << c.what;
        EXPECT_EQ(c.transparentAFirst, transparent(passes[0], passes[1])) << c.what;
    }
}

namespace
{
// At file scope because the release hook captures nothing.
std::vector<Texture*> gReleased;
}

TEST_F(RenderQueueTest, HeldTemporaryTexturesGoBackAfterTheRender)
{
    CameraRenderHooks hooks = GetCameraRenderHooks();
    hooks.releaseTemporaryRenderTexture = [](Texture* texture) { gReleased.push_back(texture); };
    SetCameraRenderHooks(hooks);
    gReleased.clear();
    // One slot more than the loop can hold, so the last request must be refused.
    int slots[RenderLoop::kMaxTempTextures + 1];
    std::vector<Texture*> held;
    for (int& slot : slots)
    {
        // The addresses of the array's elements serve as distinct texture pointers. The release
        // hook only stores them and never reads through them.
        Texture* texture = reinterpret_cast<Texture*>(&slot);
        if (m_Loop->HoldTempTexture(texture))
            held.push_back(texture);
    }
    // Eight at most.
    EXPECT_EQ(size_t(RenderLoop::kMaxTempTextures), held.size());
    CleanupRenderLoop(*m_Loop);
    // Comparing whole lists checks that each held texture is released once, in the order it was
    // taken, and that the refused one is not released.
    EXPECT_EQ(held, gReleased);
    EXPECT_EQ(0, m_Loop->m_TempTextureCount);
    gReleased.clear();
    // A second cleanup must release nothing, because the first one set the count back to zero.
    CleanupRenderLoop(*m_Loop);
    EXPECT_TRUE(gReleased.empty());
}
