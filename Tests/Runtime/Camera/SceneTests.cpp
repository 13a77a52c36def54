/*
 * Checks which renderers a camera's cull finds in the scene and when those renderers are told that
 * they became visible or invisible. Fake renderers record their notifications and node refreshes,
 * and the tests drive whole frames by hand: StartFrame first, then a cull for each camera.
 * Becoming visible is reported during the cull, while becoming invisible waits for a later frame
 * start, so the order of these calls decides the results. A second fixture adds precomputed
 * visibility, where renderers known at load are found through the camera's cell and the rest by
 * box tests. Every renderer has to leave the scene before it is destroyed.
 */
#include "Runtime/Camera/Scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/PVSTestEncoder.h"

namespace
{
typedef std::vector<std::string> Events;

// Takes the centre and half the edge length, so the default is a unit cube: BoxAt(0, 0, 10) spans
// 9.5 to 10.5 in z.
AABB BoxAt(float x, float y, float z, float half = 0.5f)
{
    return AABB(Vector3f(x, y, z), Vector3f(half, half, half));
}

// Frames as the player loop runs them: the scene's frame start with the
// number of the frame that ended, the count moved on, then the cameras.
class SceneTest : public ::testing::Test
{
protected:
    void SetUp() override { camera = world.NewCamera("cam"); }
    void TearDown() override
    {
        // The scene refers to these renderers, so each one leaves it before being deleted.
        for (FakeRenderer* renderer : m_Renderers)
        {
            renderer->RemoveFromScene();
            delete renderer;
        }
    }

    // Creates a renderer that the fixture owns and puts it in the scene; the reference stays valid
    // until TearDown. Renderers made in any other way must be removed by the test itself.
    FakeRenderer& Add(const std::string& name, const AABB& bounds, int layer = 0)
    {
        FakeRenderer* renderer = new FakeRenderer(name, bounds, layer);
        m_Renderers.push_back(renderer);
        world.scene.AddRenderer(renderer);
        return *renderer;
    }

    void StartFrame()
    {
        TimeManager& time = GetTimeManager();
        // The scene gets the count before it is increased, cut to its low 16 bits, so frame 65536
        // is passed as 0.
        world.scene.BeginFrame(time.GetSceneFrameCount() & 0xFFFF);
        time.IncreaseSceneFrameCount();
    }

    // Gives the names in the order of the camera's visible list, so comparisons check the order of
    // the cull as well as its content.
    Events Visible(Camera& c)
    {
        Events names;
        for (SceneSlot* node : c.GetVisibleNodes())
            names.push_back(NameOfRenderer(node->handle->owner));
        return names;
    }

    CameraWorld world;
    Camera* camera = nullptr;

private:
    std::vector<FakeRenderer*> m_Renderers;
};

TEST(BaseRenderer, DefaultsAndLightmapIndexRules)
{
    FakeRenderer renderer("r", BoxAt(0, 0, 0));
    EXPECT_EQ(kRendererMesh, renderer.GetRendererType());
    EXPECT_EQ(-1, renderer.GetLightmapIndex());
    EXPECT_FALSE(renderer.IsLightmapped());
    EXPECT_TRUE(renderer.GetCastShadows());
    EXPECT_TRUE(renderer.GetReceiveShadows());
    EXPECT_EQ(Vector4f(1.0f, 1.0f, 0.0f, 0.0f), renderer.GetLightmapTilingOffset());
    EXPECT_EQ(nullptr, renderer.GetSceneHandle().visibleNode);
    // An index of -1 means that the renderer has no place in the precomputed visibility table.
    EXPECT_EQ(-1, renderer.GetSceneHandle().pvsIndex);
    EXPECT_FALSE(renderer.GetSceneHandle().listNode.IsInList());
    EXPECT_EQ(0, renderer.GetStaticBatchIndex());

    struct Case
    {
        int set;
        int read;
        bool lightmapped;
        bool logs;
    };
    // 253 is the highest index here that counts as lightmapped. 254 reads back as itself but is
    // not lightmapped, and 255 reads back as -1. 300 also gives -1 and logs an error, while -7
    // gives -1 silently.
    const Case cases[] = { { -1, -1, false, false }, { 0, 0, true, false }, { 253, 253, true, false }, { 254, 254, false, false },
                           { 255, -1, false, false }, { 300, -1, false, true }, { -7, -1, false, false } };
    for (const Case& c : cases)
    {
        // A new capture for each case, so that the message logged for 300 is not also found for
        // -7.
        LogCapture capture;
        renderer.SetLightmapIndex(c.set);
        EXPECT_EQ(c.read, renderer.GetLightmapIndex()) << c.set;
        EXPECT_EQ(c.lightmapped, renderer.IsLightmapped()) << c.set;
        EXPECT_EQ(c.logs, capture.Contains("Lightmap index must be less than 256")) << c.set;
    }
}

TEST_F(SceneTest, IsTheLevelManagerOfSlotSeventeen)
{
    EXPECT_EQ(29, world.scene.GetClassID());
    EXPECT_EQ("Scene", Object::ClassNameOfID(29));
    EXPECT_TRUE(Object::IsClassDerivedFrom(29, ClassID(LevelGameManager)));
    EXPECT_EQ(&world.scene, GetScenePtr());
    const std::vector<SerializedField> fields = SerializedFields(world.scene);
    // Asserted before the fields are indexed below.
    ASSERT_EQ(2u, fields.size());
    EXPECT_EQ("m_PVSData", fields[0].name);
    EXPECT_TRUE(fields[0].alignedAfter);
    EXPECT_EQ("m_PVSObjectsArray", fields[1].name);
    const std::vector<SerializedField> element = SerializedFields(world.scene, "m_PVSObjectsArray/Array");
    ASSERT_EQ(2u, element.size());
    EXPECT_EQ("PPtr<Renderer>", element[1].type);
    // The class ID was checked above, so this compares the pool's element size; the pool has to
    // hand out blocks that fit exactly one SceneSlot.
    EXPECT_EQ(sizeof(SceneSlot), world.scene.GetClassID() == 29 ? GetSceneSlotPool().GetElementSize() : 0u);
}

TEST_F(SceneTest, RenderersAreCulledByLayerFrustumAndLayerDistance)
{
    Add("ahead", BoxAt(0, 0, 10));
    Add("behind", BoxAt(0, 0, -10));
    Add("aside", BoxAt(100, 0, 10));
    // The far plane is at 1000, so 1200 lies outside it.
    Add("beyond far", BoxAt(0, 0, 1200));
    Add("layer 3", BoxAt(0, 0, 10), 3);
    Add("layer 5 near", BoxAt(0, 0, 40), 5);
    Add("layer 5 far", BoxAt(0, 0, 60), 5);
    Add("layer 0 far", BoxAt(0, 0, 60));
    // The culling mask has 32 bits, so a renderer on layer 40 cannot be selected by it and is left
    // out although it stands straight ahead.
    Add("layer 40", BoxAt(0, 0, 10), 40);
    camera->SetCullingMask(~(1u << 3));
    float distances[32] = {};
    // Layer 5 is cut at 50, which keeps the box at 40 and drops the one at 60. The other entries
    // are 0, which means no limit of their own, so the layer 0 box at 60 is still seen.
    distances[5] = 50.0f;
    camera->SetLayerCullDistances(distances);
    StartFrame();
    camera->StandardCull();
    EXPECT_EQ((Events{ "ahead", "layer 5 near", "layer 0 far" }), Visible(*camera));
    // The far plane is put back after the walk.
    EXPECT_FLOAT_EQ(1000.0f, camera->GetFar());

    camera->SetCullingMask(0);
    camera->StandardCull();
    EXPECT_TRUE(Visible(*camera).empty());
}

TEST_F(SceneTest, BecameVisibleAtOnceAndInvisibleAtTheStartOfTheFrameAfterTheLastUnseenOne)
{
    FakeRenderer& renderer = Add("r", BoxAt(0, 0, 10));
    StartFrame();
    camera->StandardCull();
    EXPECT_EQ((Events{ "visible" }), renderer.events);
    EXPECT_TRUE(renderer.IsVisible());
    // A node starts with both dirty flags set, so the first sight refreshes it once with both.
    EXPECT_EQ((std::vector<int>{ kSceneNodeTransformDirty | kSceneNodeBoundsDirty }), renderer.updates);

    // Seen again: no new notification, and no refresh while nothing is dirty.
    StartFrame();
    camera->StandardCull();
    EXPECT_EQ((Events{ "visible" }), renderer.events);
    EXPECT_EQ(1u, renderer.updates.size());

    // Not seen in a frame: still visible until the start of the next one.
    renderer.worldBounds = BoxAt(0, 0, -10);
    // Moving the box is not enough; the scene has to be told, or the cull would go on using the
    // old bounds.
    world.scene.UpdateRendererBounds(renderer.GetSceneHandle());
    StartFrame();
    camera->StandardCull();
    EXPECT_TRUE(renderer.IsVisible());
    EXPECT_EQ((Events{ "visible" }), renderer.events);
    // This frame start finds that the cull before it did not see the renderer, so it sends the
    // notification and releases the node.
    StartFrame();
    EXPECT_EQ((Events{ "visible", "invisible" }), renderer.events);
    EXPECT_FALSE(renderer.IsVisible());
    EXPECT_EQ(0, GetSceneNodeCount());
}

TEST_F(SceneTest, DirtyBoundsRefreshTheNodeOnTheNextSight)
{
    FakeRenderer& renderer = Add("r", BoxAt(0, 0, 10));
    StartFrame();
    camera->StandardCull();
    renderer.worldBounds = BoxAt(1, 0, 10);
    world.scene.UpdateRendererBounds(renderer.GetSceneHandle());
    camera->StandardCull();
    // 12 is the transform and bounds flags together. The second refresh comes from a cull in the
    // same frame, so a bounds change does not wait for the next frame start, and the node's flags
    // are clear afterwards.
    EXPECT_EQ((std::vector<int>{ 12, 12 }), renderer.updates);
    EXPECT_EQ(0, renderer.GetSceneHandle().visibleNode->flags);
    EXPECT_EQ(Vector3f(1, 0, 10), renderer.GetSceneHandle().visibleNode->nodeAABB.GetCenter());
}

TEST_F(SceneTest, TwoCamerasShareOneNodeAndOneNotification)
{
    Camera* second = world.NewCamera("second", 1.0f, Vector3f(0, 0, 20));
    // The second camera stands at z = 20 and is turned to look back along -z. It therefore sees
    // both boxes, at 10 and at -5, while the first camera at the origin sees only the one at 10.
    second->QueryComponent<Transform>()->SetLocalEulerAngles(Vector3f(0, 180, 0));
    FakeRenderer& renderer = Add("r", BoxAt(0, 0, 10));
    FakeRenderer& onlySecond = Add("only second", BoxAt(0, 0, -5));
    StartFrame();
    camera->StandardCull();
    second->StandardCull();
    EXPECT_EQ((Events{ "r" }), Visible(*camera));
    EXPECT_EQ((Events{ "r", "only second" }), Visible(*second));
    EXPECT_EQ(camera->GetVisibleNodes()[0], second->GetVisibleNodes()[0]);
    EXPECT_EQ((Events{ "visible" }), renderer.events);
    // Three sightings but two nodes, since nodes belong to renderers and not to cameras.
    EXPECT_EQ(2, GetSceneNodeCount());

    // Seen by the second camera only: it stays.
    StartFrame();
    // One camera's sight is enough to keep a renderer visible, so the first camera's skipped cull
    // causes no notification.
    second->StandardCull();
    StartFrame();
    EXPECT_EQ((Events{ "visible" }), renderer.events);
    EXPECT_EQ((Events{ "visible" }), onlySecond.events);
}

TEST_F(SceneTest, ARendererLeavingTheSceneWhileVisibleIsToldOnce)
{
    FakeRenderer& renderer = Add("r", BoxAt(0, 0, 10));
    StartFrame();
    camera->StandardCull();
    // Leaving the scene reports the loss of visibility at once, without waiting for a frame start.
    // The second removal finds nothing to do and must not report it again.
    renderer.RemoveFromScene();
    EXPECT_EQ((Events{ "visible", "invisible" }), renderer.events);
    StartFrame();
    renderer.RemoveFromScene();
    EXPECT_EQ((Events{ "visible", "invisible" }), renderer.events);
    EXPECT_EQ(0, GetSceneNodeCount());
    EXPECT_EQ(0u, world.scene.GetDynamicRendererCount());
}

TEST_F(SceneTest, FlushingReleasesEveryNodeAndComplainsInsideARender)
{
    FakeRenderer& renderer = Add("r", BoxAt(0, 0, 10));
    StartFrame();
    camera->StandardCull();
    {
        // Limited to this block, so that messages from the second flush are counted separately.
        LogCapture capture;
        FlushAllCullers();
        EXPECT_EQ(0u, capture.Count());
    }
    EXPECT_EQ((Events{ "visible", "invisible" }), renderer.events);
    EXPECT_TRUE(camera->GetVisibleNodes().empty());

    // Fills the culler again; without visible nodes the next flush would have nothing to complain
    // about.
    camera->StandardCull();
    LogCapture capture;
    // Raised by hand to imitate a render in progress. It is a global counter, so it must come back
    // down before the test ends.
    ++g_InsideRenderOrCull;
    FlushAllCullers();
    Culler::Flush(camera->GetCuller());
    --g_InsideRenderOrCull;
    // The flush of all cullers complains; the camera's own, now empty, does not.
    EXPECT_EQ(1u, capture.CountContaining("Flushing Culler but we havent completed rendering"));
    EXPECT_FALSE(renderer.IsVisible());
}

TEST_F(SceneTest, CullingFromInsideTheSameCamerasCullIsRefused)
{
    FakeRenderer& renderer = Add("r", BoxAt(0, 0, 10));
    Add("s", BoxAt(0, 1, 10));
    LogCapture capture;
    // Starts at -1, a value the check below would reject, so the test also proves that the nested
    // cull was attempted.
    int nested = -1;
    renderer.events.reserve(4);
    struct Recurse : FakeRenderer
    {
        using FakeRenderer::FakeRenderer;
    };
    // The renderer's became-visible culls the same camera again.
    class Reentrant : public FakeRenderer
    {
    public:
        // Keeps the outer test's counter by reference, so the result can be read after the cull.
        Reentrant(Camera& c, int& depth) : FakeRenderer("re", BoxAt(0, 2, 10)), camera(c), counter(depth) {}
        void RendererBecameVisible() override
        {
            const int before = g_InsideRenderOrCull;
            // Passes its own list for the results, so a nested cull does not write through the
            // list that the outer cull is filling.
            camera.GetCuller()->Cull(Vector3f(0, 0, 0), camera.GetWorldToClipMatrix(), ~0u, offsets, nullptr, scratch, true, 0);
            // The difference is 0 when the refused cull leaves the inside-render counter as it
            // found it. A refusal that raised the counter without lowering it would show here as
            // 1.
            counter = g_InsideRenderOrCull - before;
        }
        Camera& camera;
        int& counter;
        float offsets[32] = {};
        VisibleNodes scratch;
    };
    Reentrant reentrant(*camera, nested);
    world.scene.AddRenderer(&reentrant);
    StartFrame();
    camera->StandardCull();
    EXPECT_EQ(1u, capture.CountContaining("Recursive culling with the same camera is not possible"));
    EXPECT_EQ(0, nested);
    // The outer cull still finishes with all three renderers, the one that tried to cull again
    // included.
    EXPECT_EQ((Events{ "r", "s", "re" }), Visible(*camera));
    EXPECT_EQ(0, g_InsideRenderOrCull);
    // This renderer is a local object and unknown to the fixture, so it has to leave the scene
    // before it goes out of scope.
    reentrant.RemoveFromScene();
}

TEST_F(SceneTest, OneFrameRenderersAreCulledWithTheirOwnNodes)
{
    Mesh* mesh = Object::Produce<Mesh>();
    mesh->Reset();
    mesh->PostLoad(4);
    mesh->SetBounds(BoxAt(0, 0, 0));
    Matrix4x4f ahead, behind;
    ahead.SetTR(Vector3f(0, 0, 10), Quaternionf::identity);
    behind.SetTR(Vector3f(0, 0, -10), Quaternionf::identity);
    // The count is global, so the later checks are relative to this starting value.
    const int before = GetIntermediateRendererCount();
    auto make = [&](const Matrix4x4f& matrix) {
        return IntermediateRenderer::Initialize(AllocateIntermediateRenderer(), matrix, mesh, PPtr<Zorva::Material>(), 0,
                                                true, true, 0);
    };
    IntermediateRenderer* sceneWide = make(ahead);
    IntermediateRenderer* unseen = make(behind);
    IntermediateRenderer* cameraOnly = make(ahead);
    // A null camera puts the renderer in the scene's list, where any camera can find it; naming a
    // camera puts it in that camera's own list.
    AddIntermediateRenderer(sceneWide, nullptr);
    AddIntermediateRenderer(unseen, nullptr);
    AddIntermediateRenderer(cameraOnly, camera);
    StartFrame();
    camera->StandardCull();
    std::vector<BaseRenderer*> seen;
    for (SceneSlot* node : camera->GetVisibleNodes())
        seen.push_back(node->handle->owner);
    // The scene's list is walked before the camera's own, and the renderer behind the camera is
    // culled like any other.
    EXPECT_EQ((std::vector<BaseRenderer*>{ sceneWide, cameraOnly }), seen);
    // These renderers bring their own nodes, so none are taken from the scene.
    EXPECT_EQ(0, GetSceneNodeCount());

    // The scene's list goes at the end of the frame, the camera's after its render.
    SceneClearIntermediateRenderers();
    EXPECT_TRUE(world.scene.GetIntermediateRenderers().empty());
    // Two of the three were in the scene's list, which leaves the camera's one.
    EXPECT_EQ(before + 1, GetIntermediateRendererCount());
    ClearIntermediateRenderers(camera->GetIntermediateRenderers());
    EXPECT_EQ(before, GetIntermediateRendererCount());
    // The mesh goes last, after the renderers that draw it have been released.
    DestroySingleObject(mesh);
}

// An animation with fixed bounds and layer that records each visibility call, so a test can check
// how often it was told as well as what.
class SceneAnimation : public SceneAnimationRecord
{
public:
    SceneAnimation(const AABB& inBounds, int inLayer) : bounds(inBounds), layer(inLayer) {}
    int GetLayer() const override { return layer; }
    AABB GetWorldBounds() const override { return bounds; }
    void SetRendererVisible(bool visible) override { calls.push_back(visible); }
    AABB bounds;
    int layer;
    std::vector<bool> calls;
};

TEST_F(SceneTest, AnimationsAreToldOncePerFrameAndInvisibleWhenNotSeen)
{
    // The hidden one lies behind the cameras, and the masked one shares the position of the seen
    // one but is on layer 4, which both cameras leave out.
    SceneAnimation seen(BoxAt(0, 0, 10), 0), hidden(BoxAt(0, 0, -10), 0), masked(BoxAt(0, 0, 10), 4);
    for (SceneAnimation* a : { &seen, &hidden, &masked })
        world.scene.AddAnimation(*a);
    camera->SetCullingMask(~(1u << 4));
    Camera* second = world.NewCamera("second", 1.0f);
    second->SetCullingMask(~(1u << 4));
    // The first frame start tells them all: none was seen before it.
    StartFrame();
    EXPECT_EQ((std::vector<bool>{ false }), seen.calls);
    camera->StandardCull();
    second->StandardCull();
    // Two cameras saw it, yet there is only one further call.
    EXPECT_EQ((std::vector<bool>{ false, true }), seen.calls);
    StartFrame();
    // It was seen in the frame that just ended, so this frame start adds nothing for it, while the
    // other two are told false again.
    EXPECT_EQ((std::vector<bool>{ false, true }), seen.calls);
    EXPECT_EQ((std::vector<bool>{ false, false }), hidden.calls);
    EXPECT_EQ((std::vector<bool>{ false, false }), masked.calls);
    // No cull ran since the last frame start, so now the seen one is told false too.
    StartFrame();
    EXPECT_EQ((std::vector<bool>{ false, true, false }), seen.calls);
}

// The quadrant visibility of the test encoder, with one renderer per object slot.
class ScenePVSTest : public SceneTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, because it creates the camera that SeenFrom moves.
        SceneTest::SetUp();
        const Vector3f centres[5] = { Vector3f(5, 0, 5), Vector3f(-5, 0, 5), Vector3f(5, 0, -5), Vector3f(-5, 0, -5), Vector3f(0, 5, 0) };
        const char* names[5] = { "slot0 (+x+z)", "slot1 (-x+z)", "slot2 (+x-z)", "slot3 (-x-z)", "slot4 (no group)" };
        std::vector<RendererPPtr> objects;
        for (int i = 0; i < 5; ++i)
        {
            GameObject* go = NewGameObject(names[i]);
            m_GameObjects.push_back(go);
            RendererComponent* renderer = Object::Produce<RendererComponent>();
            go->AddComponentInternal(renderer);
            renderer->name = names[i];
            renderer->worldBounds = BoxAt(centres[i].x, centres[i].y, centres[i].z);
            renderers.push_back(renderer);
            // The position in this list is the renderer's slot in the visibility data, so it has
            // to follow the order of the centres above.
            objects.push_back(RendererPPtr::FromInstanceID(renderer->GetInstanceID()));
        }
        // Slot 4 is disabled when the level loads.
        for (int i = 0; i < 4; ++i)
            world.scene.AddRenderer(renderers[i]);
        // The data is only handed over here; loading decodes it, and the assertion stops the test
        // if that fails.
        world.scene.SetPVSData(EncodePVSStream(MakeQuadrantPVSSource()), objects);
        world.scene.PostLoad(0);
        ASSERT_NE(nullptr, world.scene.GetPVS());
    }
    void TearDown() override
    {
        // The order matters: the renderers leave the scene first, then their game objects are
        // destroyed along with them, and last the base class cleans up.
        for (RendererComponent* renderer : renderers)
            renderer->RemoveFromScene();
        for (GameObject* go : m_GameObjects)
            DestroyGameObjectAndComponents(go);
        SceneTest::TearDown();
    }

    // A camera in the cell, looking straight down so it sees every quadrant.
    Events SeenFrom(const Vector3f& position, bool usePVS = true)
    {
        // The camera is raised 8 units, but the cull below gets the unraised position as its view
        // point. The cell is thus chosen by the position given, while the frustum looks down from
        // above with a 170 degree view that takes in all the boxes.
        camera->QueryComponent<Transform>()->SetPosition(position + Vector3f(0, 8, 0));
        camera->QueryComponent<Transform>()->SetLocalEulerAngles(Vector3f(90, 0, 0));
        camera->SetFov(170.0f);
        Matrix4x4f worldToClip = camera->GetWorldToClipMatrix();
        camera->Cull(position, &worldToClip, usePVS, false);
        Events names = Visible(*camera);
        // Sorted because the order of the visible list depends on which renderers are static and
        // which dynamic, and that is not what these tests compare.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::vector<RendererComponent*> renderers;
    std::vector<GameObject*> m_GameObjects;
};

TEST_F(ScenePVSTest, StaticRenderersComeFromTheCellsVisibleList)
{
    // The node table is built on the first cull.
    EXPECT_EQ(0u, world.scene.GetStaticRendererCount());
    // Cell 3 (+x+z) sees groups 2 and 3: objects 2 and 3 at slots 1 and 0.
    EXPECT_EQ((Events{ "slot0 (+x+z)", "slot1 (-x+z)" }), SeenFrom(Vector3f(5, 0, 5)));
    // The first cull moved all four renderers present at load from the dynamic list into the
    // static table, so the dynamic list is now empty.
    EXPECT_EQ(4u, world.scene.GetStaticRendererCount());
    EXPECT_EQ(0u, world.scene.GetDynamicRendererCount());
    EXPECT_EQ(0, renderers[0]->GetSceneHandle().pvsIndex);
    // Cell 0 (-x-z) sees groups 0 and 1: slots 3 and 2.
    EXPECT_EQ((Events{ "slot2 (+x-z)", "slot3 (-x-z)" }), SeenFrom(Vector3f(-5, 0, -5)));
    // Outside the bounds: the frustum alone.
    EXPECT_EQ((Events{ "slot0 (+x+z)", "slot1 (-x+z)", "slot2 (+x-z)", "slot3 (-x-z)" }), SeenFrom(Vector3f(0, 30, 0)));
    // Visibility switched off for the cull: the frustum alone.
    EXPECT_EQ((Events{ "slot0 (+x+z)", "slot1 (-x+z)", "slot2 (+x-z)", "slot3 (-x-z)" }), SeenFrom(Vector3f(5, 0, 5), false));
}

TEST_F(ScenePVSTest, ARendererEnabledAfterLoadStaysDynamicAndIsBoxTested)
{
    // This cull builds the static table while slot 4 is still outside the scene, so adding it
    // afterwards makes it dynamic although the visibility data lists it.
    SeenFrom(Vector3f(5, 0, 5));
    world.scene.AddRenderer(renderers[4]);
    // Slot 4 sits at (0, 5, 0): the box reaches every quadrant, so it is seen.
    EXPECT_EQ((Events{ "slot0 (+x+z)", "slot1 (-x+z)", "slot4 (no group)" }), SeenFrom(Vector3f(5, 0, 5)));
    EXPECT_EQ(1u, world.scene.GetDynamicRendererCount());
    EXPECT_EQ(-1, renderers[4]->GetSceneHandle().pvsIndex);
    // A dynamic renderer in a hidden quadrant is culled by the box test.
    renderers[4]->worldBounds = BoxAt(-5, 0, -5);
    // Its new place is in the quadrant of slot 3, which cell 3 does not see.
    world.scene.UpdateRendererBounds(renderers[4]->GetSceneHandle());
    EXPECT_EQ((Events{ "slot0 (+x+z)", "slot1 (-x+z)" }), SeenFrom(Vector3f(5, 0, 5)));
}

TEST_F(ScenePVSTest, ARemovedStaticRendererLeavesItsSlotEmptyAndReloadingMovesThemBack)
{
    SeenFrom(Vector3f(5, 0, 5));
    renderers[0]->RemoveFromScene();
    // Slot 1 is still found through its old index, so the table keeps its layout and does not
    // close the gap.
    EXPECT_EQ((Events{ "slot1 (-x+z)" }), SeenFrom(Vector3f(5, 0, 5)));
    // A damaged stream on reload: everything is dynamic again, culled by the frustum.
    LogCapture capture;
    std::vector<uint8_t> damaged = EncodePVSStream(MakeQuadrantPVSSource());
    // Cutting the stream in half makes decoding fail, which loading must survive by logging and
    // working without visibility data.
    damaged.resize(damaged.size() / 2);
    world.scene.SetPVSData(damaged, {});
    world.scene.PostLoad(0);
    EXPECT_EQ(nullptr, world.scene.GetPVS());
    EXPECT_TRUE(capture.Contains("precomputed visibility data is damaged"));
    EXPECT_EQ(0u, world.scene.GetStaticRendererCount());
    // Three and not four, because the renderer of slot 0 had already left the scene and must not
    // come back with the reload.
    EXPECT_EQ(3u, world.scene.GetDynamicRendererCount());
    EXPECT_EQ(-1, renderers[1]->GetSceneHandle().pvsIndex);
    EXPECT_EQ((Events{ "slot1 (-x+z)", "slot2 (+x-z)", "slot3 (-x-z)" }), SeenFrom(Vector3f(5, 0, 5)));
}
} // namespace
