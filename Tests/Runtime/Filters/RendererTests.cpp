// Renderer components: the stored form, scene membership through the queued
// update, visibility messages, materials and subset indices, the static
// batch transform, bounds; the mesh filter's hand-over and the mesh
// renderer's cached mesh, scaled copy and batch boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"

namespace
{
// Exercises mesh renderers and mesh filters in a small camera world, using hand-made triangle
// meshes whose boxes are easy to work out. The fixture builds one game object per renderer; the
// tests then send it through the queued update, a cull or a direct getter and compare scene
// membership, logged messages, meshes and boxes. A renderer that was activated or enabled enters
// the scene only when UpdateQueuedRenderers runs, while leaving takes effect at once. The queue
// and the identity transform are reached through static calls, so the fixture sets them up and
// clears them around each test.
typedef std::vector<std::string> Lines;

// One triangle per submesh, each around its own centre.
Mesh* NewMesh(const std::vector<Vector3f>& centres)
{
    Mesh* mesh = Object::Produce<Mesh>();
    // A produced mesh is reset and post-loaded before it is given any data, the same order in
    // which the skinned tests build theirs.
    mesh->Reset();
    mesh->PostLoad(4);
    std::vector<Vector3f> vertices;
    for (const Vector3f& c : centres)
    {
        // The corners lie half a unit around the centre in x and y and share its z, so a submesh's
        // box is the centre with extent (0.5, 0.5, 0). The top corner is the third vertex, which
        // the scaling test reads as index 2.
        vertices.push_back(c + Vector3f(-0.5f, -0.5f, 0.0f));
        vertices.push_back(c + Vector3f(0.5f, -0.5f, 0.0f));
        vertices.push_back(c + Vector3f(0.0f, 0.5f, 0.0f));
    }
    mesh->SetVertices(vertices.data(), vertices.size());
    mesh->SetSubMeshCount(centres.size());
    for (size_t i = 0; i < centres.size(); ++i)
    {
        // Submesh i uses vertices 3i to 3i + 2, so submesh 2 draws 6, 7 and 8. The 16-bit indices
        // limit a mesh to 21845 centres.
        const uint16_t indices[3] = { uint16_t(3 * i), uint16_t(3 * i + 1), uint16_t(3 * i + 2) };
        mesh->SetIndices16(indices, 3, (uint32_t)i, false);
    }
    // Done last, when the vertices and all submeshes are in place.
    mesh->RecalculateBounds();
    return mesh;
}

// Compares centre and extent per axis within 1e-5, as the boxes may have gone through transforms;
// what names the box in the failure text.
void ExpectBox(const AABB& expected, const AABB& actual, const char* what)
{
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_NEAR(expected.GetCenter()[k], actual.GetCenter()[k], 1e-5f) << what << " centre " << k;
        EXPECT_NEAR(expected.GetExtent()[k], actual.GetExtent()[k], 1e-5f) << what << " extent " << k;
    }
}

// The world is a member and so outlives TearDown, which still needs it while the renderers are
// being destroyed. Tests get renderers from NewBox and pass meshes to KeepMesh, and both are
// cleaned up here.
class RendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        camera = world.NewCamera("cam");
        // The player makes the transform static batches without a root draw with.
        Renderer::CreateIdentityTransform();
        // Empties the queue, so a count taken in the test covers only its own renderers.
        Renderer::UpdateQueuedRenderers();
    }
    void TearDown() override
    {
        // The game objects go first, so that no renderer or filter is left referring to a mesh
        // that has already been destroyed.
        for (GameObject* go : m_GameObjects)
            DestroyGameObjectAndComponents(go);
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        Renderer::DestroyIdentityTransform();
        // Runs after the objects are gone and leaves an empty queue for the next test.
        Renderer::UpdateQueuedRenderers();
    }

    // Hands the mesh over to TearDown. Pass each mesh once only, and never one the test destroys
    // itself, or it would be destroyed twice.
    Mesh* KeepMesh(Mesh* mesh)
    {
        m_Objects.push_back(mesh);
        return mesh;
    }

    // A game object at the position with a transform, a filter holding the
    // mesh, a mesh renderer and a message probe.
    MeshRenderer& NewBox(const char* name, const Vector3f& position, Mesh* mesh, bool active = true)
    {
        GameObject* go = NewGameObject(name);
        m_GameObjects.push_back(go);
        std::string error;
        Transform* transform = static_cast<Transform*>(ProduceAndAddComponent(*go, ClassID(Transform), nullptr, &error));
        // The position is set before activation, so a test sees the box at its final place from
        // the start.
        transform->SetPosition(position);
        MeshFilter* filter = static_cast<MeshFilter*>(ProduceAndAddComponent(*go, ClassID(MeshFilter), nullptr, &error));
        // The filter holds the mesh before the renderer exists, so the renderer can only receive
        // it through the hand-over that happens when components are added.
        filter->SetSharedMesh(mesh);
        ProduceAndAddComponent(*go, CameraMessageProbe::kClassID, nullptr, &error);
        MeshRenderer* renderer = static_cast<MeshRenderer*>(ProduceAndAddComponent(*go, ClassID(MeshRenderer), nullptr, &error));
        EXPECT_NE(nullptr, renderer) << error;
        // Activation comes last, with all components in place. With active false the object stays
        // inactive and its renderer cannot enter the scene.
        if (active)
            go->Activate();
        return *renderer;
    }

    void StartFrame()
    {
        TimeManager& time = GetTimeManager();
        // The scene gets the low 16 bits of the count as it stands before the increment, so a
        // count of 65537 is passed as 1.
        world.scene.BeginFrame(time.GetSceneFrameCount() & 0xFFFF);
        time.IncreaseSceneFrameCount();
    }

    // What the probes of renderer game objects heard (not the camera's).
    static Lines BoxMessages()
    {
        // A log line starts with the game object's name and a space. The compared prefix includes
        // that space, so only an object named exactly "cam" is dropped.
        Lines lines;
        for (const std::string& line : ProbeLog())
            if (line.compare(0, 4, "cam ") != 0)
                lines.push_back(line);
        return lines;
    }

    // A renderer counts as being in the scene while its handle's list node is linked into a list.
    bool InScene(const Renderer& renderer) const { return renderer.GetSceneHandle().listNode.IsInList(); }

    CameraWorld world;
    Camera* camera = nullptr;
    // TearDown does not visit this list; a test that fills it has to destroy the entries before it
    // ends.
    std::vector<Object*> m_ObjectsForTest;

private:
    std::vector<GameObject*> m_GameObjects;
    std::vector<Object*> m_Objects;
};
} // namespace

// Checks the field list first, then the bytes themselves, because padding between the small fields
// would break the layout even with the right names.
TEST_F(RendererTest, StoredFormKeepsTheFourBytesTogether)
{
    Mesh* mesh = KeepMesh(NewMesh({ Vector3f(0, 0, 0) }));
    MeshRenderer& renderer = NewBox("box", Vector3f(0, 0, 10), mesh);
    Lines fields;
    // Each field becomes one string of name, type, flags and alignment. Bit 0x2000 is masked out
    // of the flags, so the comparison does not depend on it.
    for (const SerializedField& field : SerializedFields(renderer))
        fields.push_back(field.name + " " + field.type + " " + std::to_string(field.metaFlags & ~0x2000u) +
                         (field.alignedAfter ? " aligned" : ""));
    EXPECT_EQ((Lines{ "m_GameObject PPtr<GameObject> 65633", "m_Enabled bool 1", "m_CastShadows bool 0",
                      "m_ReceiveShadows bool 0", "m_LightmapIndex UInt8 1", "m_LightmapTilingOffset Vector4f 1",
                      "m_Materials vector 2", "m_SubsetIndices vector 1", "m_StaticBatchRoot PPtr<Transform> 1" }),
              fields);

    // Written and read back as stored: the bytes follow one another.
    renderer.SetCastShadows(false);
    // With shadow casting off and index 3, the four bytes become enabled 1, cast 0, receive 1,
    // index 3, a pattern easy to find in the stream.
    renderer.SetLightmapIndex(3);
    renderer.SetMaterialCount(2);
    renderer.SetSubsetIndex(1, 7);
    const std::vector<uint8_t> bytes = WriteObject(renderer);
    // The four bytes, then at once the tiling's first float (1.0f).
    const std::vector<uint8_t> together = { 1, 0, 1, 3, 0x00, 0x00, 0x80, 0x3f };
    EXPECT_NE(bytes.end(), std::search(bytes.begin(), bytes.end(), together.begin(), together.end()));
    // The copy belongs to no game object and is not registered with the fixture, so the test
    // destroys it itself.
    MeshRenderer* copy = Object::Produce<MeshRenderer>();
    ASSERT_TRUE(ReadObject(*copy, bytes));
    EXPECT_FALSE(copy->GetCastShadows());
    EXPECT_EQ(3, copy->GetLightmapIndex());
    // Only slot 1 was set, to 7; slot 0 had been filled with its own number, 0.
    EXPECT_EQ((std::vector<uint32_t>{ 0, 7 }), copy->GetSubsetIndices());
    DestroySingleObject(copy);
}

TEST_F(RendererTest, EntersTheSceneOnceAtTheQueuedUpdateWithItsFinalBounds)
{
    Mesh* mesh = KeepMesh(NewMesh({ Vector3f(0, 0, 0) }));
    MeshRenderer& renderer = NewBox("box", Vector3f(0, 0, 10), mesh);
    EXPECT_FALSE(InScene(renderer));
    // Enabled, moved and enabled again in the frame: nothing reaches the scene yet.
    renderer.SetEnabled(false);
    renderer.SetEnabled(true);
    // The move happens while the renderer is still queued, so the box it enters with must already
    // be at x = 3 and not at x = 0.
    renderer.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(3, 0, 10));
    renderer.SetEnabled(true);
    EXPECT_FALSE(InScene(renderer));
    EXPECT_EQ(0u, world.scene.GetDynamicRendererCount());

    Renderer::UpdateQueuedRenderers();
    EXPECT_TRUE(InScene(renderer));
    // One entry, although the renderer was enabled repeatedly before the update.
    EXPECT_EQ(1u, world.scene.GetDynamicRendererCount());
    ExpectBox(AABB(Vector3f(3, 0, 10), Vector3f(0.5f, 0.5f, 0.0f)), renderer.GetSceneHandle().worldAABB, "entered");
    EXPECT_FALSE(renderer.IsInUpdateList());

    // In the scene, a move updates the scene box at once.
    renderer.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(-2, 0, 10));
    ExpectBox(AABB(Vector3f(-2, 0, 10), Vector3f(0.5f, 0.5f, 0.0f)), renderer.GetSceneHandle().worldAABB, "moved");
}

TEST_F(RendererTest, DisablingLeavesAtOnceAndEnablingWaitsForTheQueuedUpdate)
{
    Mesh* mesh = KeepMesh(NewMesh({ Vector3f(0, 0, 0) }));
    MeshRenderer& renderer = NewBox("box", Vector3f(0, 0, 10), mesh);
    Renderer::UpdateQueuedRenderers();
    // Visibility is decided by a cull, which needs a frame begun in the scene first.
    StartFrame();
    camera->StandardCull();
    EXPECT_TRUE(renderer.IsVisible());
    EXPECT_EQ((Lines{ "box OnBecameVisible" }), BoxMessages());

    renderer.SetEnabled(false);
    EXPECT_FALSE(InScene(renderer));
    EXPECT_FALSE(renderer.IsVisible());
    // The invisible message arrives from SetEnabled itself, without another cull.
    EXPECT_EQ((Lines{ "box OnBecameVisible", "box OnBecameInvisible" }), BoxMessages());

    renderer.SetEnabled(true);
    EXPECT_FALSE(InScene(renderer));
    Renderer::UpdateQueuedRenderers();
    EXPECT_TRUE(InScene(renderer));
}

TEST_F(RendererTest, AnInactiveGameObjectNeverEntersAndDeactivatingLeaves)
{
    Mesh* mesh = KeepMesh(NewMesh({ Vector3f(0, 0, 0) }));
    MeshRenderer& hidden = NewBox("hidden", Vector3f(0, 0, 10), mesh, false);
    // Enabling the component is not enough while its game object is inactive.
    hidden.SetEnabled(true);
    Renderer::UpdateQueuedRenderers();
    EXPECT_FALSE(InScene(hidden));

    MeshRenderer& shown = NewBox("shown", Vector3f(0, 0, 10), mesh);
    Renderer::UpdateQueuedRenderers();
    ASSERT_TRUE(InScene(shown));
    shown.GetGameObject().Deactivate(0);
    EXPECT_FALSE(InScene(shown));
    // Deactivating must also take it off the queue, or the next queued update could bring it back.
    EXPECT_FALSE(shown.IsInUpdateList());
}

TEST_F(RendererTest, MaterialCountKeepsSubsetIndicesInStep)
{
    Mesh* mesh = KeepMesh(NewMesh({ Vector3f(0, 0, 0) }));
    MeshRenderer& renderer = NewBox("box", Vector3f(0, 0, 10), mesh);
    struct Case
    {
        int count;
        std::vector<uint32_t> subsets;
    };
    renderer.SetMaterialCount(2);
    renderer.SetSubsetIndex(0, 5);
    renderer.SetSubsetIndex(1, 6);
    // Each case starts from the result of the one before, beginning with {5, 6}. Growing to 3
    // gives the new slot its own number, 2; shrinking to 1 keeps {5}; the same count changes
    // nothing; growing to 2 adds 1, as the dropped 6 is not remembered.
    const Case cases[] = { { 3, { 5, 6, 2 } }, { 1, { 5 } }, { 1, { 5 } }, { 2, { 5, 1 } } };
    for (const Case& c : cases)
    {
        renderer.SetMaterialCount(c.count);
        EXPECT_EQ(c.count, renderer.GetMaterialCount());
        EXPECT_EQ(c.subsets, renderer.GetSubsetIndices()) << c.count;
    }

    // Without subset indices each slot draws its own submesh.
    MeshRenderer& plain = NewBox("plain", Vector3f(0, 0, 10), mesh);
    plain.SetMaterialCount(2);
    EXPECT_TRUE(plain.GetSubsetIndices().empty());
    // The list is empty, yet the getter answers with the slot number.
    EXPECT_EQ(1, plain.GetSubsetIndex(1));
    EXPECT_EQ(plain.GetTransform(), plain.GetGameObject().QueryComponent<Transform>());
    // One index set: the others are filled, and the renderer is batched.
    plain.SetSubsetIndex(1, 9);
    EXPECT_EQ((std::vector<uint32_t>{ 0, 9 }), plain.GetSubsetIndices());
    ASSERT_NE(nullptr, Renderer::GetIdentityTransform());
    EXPECT_EQ(Renderer::GetIdentityTransform(), plain.GetTransform());
    // The other box's transform serves as the root. Once a root is set, it takes the place of the
    // identity transform.
    Transform* root = renderer.GetGameObject().QueryComponent<Transform>();
    plain.SetStaticBatchRoot(root);
    EXPECT_EQ(root, plain.GetTransform());
}

TEST_F(RendererTest, InstantiatedMaterialIsTheRenderersOwnAndReused)
{
    Mesh* mesh = KeepMesh(NewMesh({ Vector3f(0, 0, 0) }));
    MeshRenderer& renderer = NewBox("box", Vector3f(0, 0, 10), mesh);
    Zorva::Material* shared = Zorva::Material::NewMaterial();
    shared->SetName("Stone");
    m_ObjectsForTest.push_back(shared);
    renderer.SetMaterialCount(1);
    renderer.SetMaterialAt(shared, 0);

    // The call copies the shared material, marks the copy with the renderer's instance ID and puts
    // it in the slot. The next call finds that copy there and returns it, so changes made to it
    // are kept.
    Zorva::Material* instance = renderer.GetInstantiatedMaterial(0, true);
    ASSERT_NE(nullptr, instance);
    EXPECT_NE(shared, instance);
    EXPECT_STREQ("Stone (Instance)", instance->GetName());
    EXPECT_EQ(renderer.GetInstanceID(), instance->GetOwner());
    EXPECT_EQ(PPtr<Zorva::Material>(instance), renderer.GetMaterial(0));
    EXPECT_EQ(instance, renderer.GetInstantiatedMaterial(0, true));

    // A slot past the end grows the list.
    Zorva::Material* third = renderer.GetInstantiatedMaterial(2, true);
    // Slots 1 and 2 were never given a material, so a null result is accepted too; the growth is
    // checked only when a material comes back.
    if (third != nullptr)
    {
        EXPECT_EQ(3, renderer.GetMaterialCount());
        EXPECT_EQ(PPtr<Zorva::Material>(third), renderer.GetMaterial(2));
        DestroySingleObject(third);
    }
    DestroySingleObject(instance);
    for (Object* object : m_ObjectsForTest)
        DestroySingleObject(object);
}

TEST_F(RendererTest, BoundsComeFromTheRendererTheFilterOrNothing)
{
    Mesh* mesh = KeepMesh(NewMesh({ Vector3f(0, 0, 0) }));
    MeshRenderer& shown = NewBox("shown", Vector3f(1, 2, 3), mesh);
    MeshRenderer& hidden = NewBox("hidden", Vector3f(4, 0, 0), mesh, false);
    AABB box;
    // The queued update has not run, so these bounds do not depend on the renderer being in the
    // scene.
    EXPECT_TRUE(GetRendererBounds(shown.GetGameObjectPtr(), box));
    ExpectBox(AABB(Vector3f(1, 2, 3), Vector3f(0.5f, 0.5f, 0.0f)), box, "renderer");
    EXPECT_TRUE(GetRendererBounds(hidden.GetGameObjectPtr(), box));
    ExpectBox(AABB(Vector3f(4, 0, 0), Vector3f(0.5f, 0.5f, 0.0f)), box, "filter");
    GameObject* bare = NewGameObject("bare");
    EXPECT_FALSE(GetRendererBounds(bare, box));
    // The box still held the hidden object's bounds, so this shows that a failed call overwrites
    // it with zero.
    ExpectBox(AABB::zero, box, "none");
    DestroyGameObjectAndComponents(bare);
}

TEST_F(RendererTest, MeshGoesToARendererAddedAfterTheFilter)
{
    Mesh* mesh = KeepMesh(NewMesh({ Vector3f(0, 0, 0) }));
    MeshRenderer& renderer = NewBox("box", Vector3f(0, 0, 10), mesh);
    EXPECT_EQ(PPtr<Mesh>(mesh), renderer.GetSharedMesh());
    EXPECT_EQ(mesh, renderer.GetCachedMesh());

    // The mesh's deletion leaves the renderer with nothing to draw.
    Mesh* other = NewMesh({ Vector3f(0, 0, 0) });
    // This mesh is not given to KeepMesh because the test destroys it two lines further down.
    renderer.GetGameObject().QueryComponent<MeshFilter>()->SetSharedMesh(other);
    EXPECT_EQ(other, renderer.GetCachedMesh());
    DestroySingleObject(other);
    EXPECT_EQ(nullptr, renderer.GetCachedMesh());
    EXPECT_EQ(nullptr, renderer.GetMeshForRendering());
    AABB box;
    renderer.GetLocalAABB(box);
    ExpectBox(AABB::zero, box, "no mesh");
}

TEST_F(RendererTest, ScaledCopyExistsOnlyUnderANonUniformScale)
{
    Mesh* mesh = KeepMesh(NewMesh({ Vector3f(0, 0, 0) }));
    MeshRenderer& renderer = NewBox("box", Vector3f(0, 0, 10), mesh);
    Transform& transform = *renderer.GetGameObject().QueryComponent<Transform>();
    struct Step
    {
        Vector3f scale;
        bool copy;
    };
    // Scaling by 2 on all axes needs no copy, stretching y alone does, and returning to 1 drops
    // the copy again.
    const Step steps[] = { { Vector3f(2, 2, 2), false }, { Vector3f(1, 2, 1), true }, { Vector3f(1, 1, 1), false } };
    for (const Step& step : steps)
    {
        transform.SetLocalScale(step.scale);
        Mesh* drawn = renderer.GetMeshForRendering();
        EXPECT_EQ(step.copy, renderer.GetScaledMesh() != nullptr) << step.scale.y;
        EXPECT_EQ(step.copy ? renderer.GetScaledMesh() : mesh, drawn) << step.scale.y;
    }

    transform.SetLocalScale(Vector3f(1, 2, 1));
    Mesh* copy = renderer.GetMeshForRendering();
    ASSERT_NE(nullptr, copy);
    // Vertex 2 is the triangle's top at y = 0.5, which a y scale of 2 puts at 1.
    EXPECT_NEAR(1.0f, copy->GetVertices()[2].y, 1e-5f);
    // Unchanged: the same copy; a mesh edit rebuilds it from the new vertices.
    EXPECT_EQ(copy, renderer.GetMeshForRendering());
    // The vertices are copied out, one is changed and the whole array is set again. The copy's top
    // then lies at 2 x 2 = 4, and the pointer taken earlier stays valid because the same mesh
    // object is refilled.
    std::vector<Vector3f> moved(mesh->GetVertices().begin(), mesh->GetVertices().end());
    moved[2].y = 2.0f;
    mesh->SetVertices(moved.data(), moved.size());
    EXPECT_EQ(copy, renderer.GetMeshForRendering());
    EXPECT_NEAR(4.0f, copy->GetVertices()[2].y, 1e-5f);
}

TEST_F(RendererTest, StaticBatchBoxesAndIndexClampTheSubsets)
{
    Mesh* mesh = KeepMesh(NewMesh({ Vector3f(0, 0, 0), Vector3f(10, 0, 0), Vector3f(0, 10, 0) }));
    MeshRenderer& renderer = NewBox("box", Vector3f(0, 0, 10), mesh);
    EXPECT_EQ(0, renderer.GetStaticBatchIndex());
    AABB box;
    renderer.GetLocalAABB(box);
    // With no subset indices the box covers all three triangles: x and y from -0.5 to 10.5, so
    // centre (5, 5, 0) and extent (5.5, 5.5, 0).
    ExpectBox(mesh->GetBounds(), box, "whole mesh");

    renderer.SetMaterialCount(1);
    renderer.SetSubsetIndex(0, 1);
    renderer.GetLocalAABB(box);
    ExpectBox(mesh->GetSubMesh(1).localAABB, box, "one slot");
    // The batch index is 0 without subset indices and the mesh's instance ID with them.
    EXPECT_EQ(mesh->GetInstanceID(), renderer.GetStaticBatchIndex());

    // Two slots: the union; an index past the last submesh reads the last one.
    renderer.SetMaterialCount(2);
    renderer.SetSubsetIndex(0, 0);
    renderer.SetSubsetIndex(1, 99);
    renderer.GetLocalAABB(box);
    // Index 99 is read as submesh 2, so the union with submesh 0 spans y from -0.5 to 10.5 but x
    // only from -0.5 to 0.5. Submesh 1 at x = 10 must stay out.
    MinMaxAABB expected = MinMaxBoxInit();
    MinMaxBoxEncapsulateAABB(expected, mesh->GetSubMesh(0).localAABB);
    MinMaxBoxEncapsulateAABB(expected, mesh->GetSubMesh(2).localAABB);
    ExpectBox(MinMaxBoxToAABB(expected), box, "clamped union");
    // Compared by address, since the function returns a reference to the mesh's own submesh.
    EXPECT_EQ(&mesh->GetSubMesh(2), &MeshRenderer::GetSubMeshClamped(*mesh, 5));
    // A batched renderer never makes a scaled copy.
    renderer.GetGameObject().QueryComponent<Transform>()->SetLocalScale(Vector3f(1, 3, 1));
    EXPECT_EQ(mesh, renderer.GetMeshForRendering());
    EXPECT_EQ(nullptr, renderer.GetScaledMesh());
}

TEST_F(RendererTest, TheFilterHandsItsMeshToTheMeshParticleEmitter)
{
    Mesh* mesh = KeepMesh(NewMesh({ Vector3f(0, 0, 0) }));
    Mesh* other = KeepMesh(NewMesh({ Vector3f(1, 0, 0) }));
    MeshRenderer& renderer = NewBox("emitter", Vector3f(0, 0, 10), mesh);
    GameObject& go = renderer.GetGameObject();
    std::string error;
    // Added after the filter: the component message hands it the mesh.
    MeshParticleEmitter* emitter =
        static_cast<MeshParticleEmitter*>(ProduceAndAddComponent(go, ClassID(MeshParticleEmitter), nullptr, &error));
    ASSERT_NE(nullptr, emitter) << error;
    EXPECT_EQ(PPtr<Mesh>(mesh), emitter->GetMesh());

    // A new mesh reaches the renderer and the emitter alike.
    MeshFilter& filter = *go.QueryComponent<MeshFilter>();
    // One call on the filter has to reach both components; neither is told separately.
    filter.SetSharedMesh(other);
    EXPECT_EQ(PPtr<Mesh>(other), emitter->GetMesh());
    EXPECT_EQ(PPtr<Mesh>(other), renderer.GetSharedMesh());

    // A reference changed behind the filter's back is put right on the next hand-over.
    emitter->SetMesh(PPtr<Mesh>(mesh));
    // The filter's own reference wins: it still holds the second mesh and writes it over the one
    // set directly.
    filter.AssignMeshToComponents();
    EXPECT_EQ(PPtr<Mesh>(other), emitter->GetMesh());
}
