// The skinned mesh renderer on the recording device: a bar of five vertices
// along x whose second bone bends it by 90 degrees about z around x = 1.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Camera/Culler.h"
#include "Runtime/Filters/Deformation/SkinnedMeshFilter.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Runtime/Utilities/PlatformInfo.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Skins a small bar on the recording device and compares the vertex bytes, bounds and log messages
// with values worked out by hand. The fixture builds the mesh, its two bones and the renderer; a
// test then deforms through Render, SkinImmediately or the per-frame update of the skin list. A
// draw or frame update fills the vertex buffer, while asking for bounds alone leaves it untouched.
// The blend weight setting reaches the renderer through a global hook, which is installed before
// each test and removed after it.
const char* const kSource = "Runtime/Filters/Deformation/SkinnedMeshFilter";
const float kPi = 3.14159265358979f;

// The hook is a plain function pointer and can carry no state, so tests change its answer through
// this global.
int gBlendWeights = 4;
int QualityBlendWeights()
{
    return gBlendWeights;
}

// Bit c of the mask binds source channel c to targets[c], so the table has to stay in channel
// order. With bits 0 and 3 set, the vertex and the first texture coordinate are bound.
ChannelAssigns Channels(uint32_t mask)
{
    ChannelAssigns channels;
    const int targets[kShaderChannelCount] = {kVertexCompVertex, kVertexCompNormal, kVertexCompColor,
                                              kVertexCompTexCoord0, kVertexCompTexCoord0 + 1, kVertexCompAttrib0};
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (mask & (1u << c))
            channels.Bind(c, targets[c]);
    return channels;
}

// What a bone does to a point of the bar, by hand.
Vector3f Bent(const Vector3f& p)
{
    // The bind pose moves x = 1 to the origin, the bone turns (x - 1, y) into (-y, x - 1), and its
    // position adds 1 to x again. So (1.5, 0, 0) ends at (1, 0.5, 0).
    return Vector3f(1.0f - p.y, p.x - 1.0f, p.z);
}

// Owns the world, the game objects and the meshes of a test. Renderers are created inactive, and
// tests that need the skin list activate them.
class SkinnedMeshRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The first test leaves another value here, so it is put back before every test.
        gBlendWeights = 4;
        SetSkinnedMeshHooks(SkinnedMeshHooks{&QualityBlendWeights});
        Renderer::UpdateQueuedRenderers();
    }
    void TearDown() override
    {
        // Renderers and bones are destroyed before the meshes, and the hook is removed only after
        // the last queued update.
        for (GameObject* go : m_GameObjects)
            DestroyGameObjectAndComponents(go);
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        Renderer::UpdateQueuedRenderers();
        SetSkinnedMeshHooks(SkinnedMeshHooks{nullptr});
    }

    GameObject* NewObject(const char* name, const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject* go = NewGameObject(name);
        m_GameObjects.push_back(go);
        std::string error;
        Transform* t = static_cast<Transform*>(ProduceAndAddComponent(*go, ClassID(Transform), nullptr, &error));
        t->SetPosition(position);
        return go;
    }

    // Vertices x = 0, 0.5, ..., 2 with normals (0, 1, 0), colours and uv1;
    // those from x = 1 on weigh 0.75 on the bent bone and 0.25 on the still one.
    Mesh* NewBar(int bindPoses = 2, int badIndex = 1)
    {
        Mesh* mesh = Object::Produce<Mesh>();
        mesh->Reset();
        mesh->PostLoad(4);
        // Registered at once, so TearDown destroys the mesh however the test ends.
        m_Objects.push_back(mesh);
        std::vector<Vector3f> positions, normals;
        std::vector<Vector2f> uv;
        std::vector<ColorRGBA32> colors;
        std::vector<BoneInfluence> weights;
        for (int v = 0; v < 5; ++v)
        {
            positions.push_back(Vector3f(0.5f * v, 0, 0));
            normals.push_back(Vector3f(0, 1, 0));
            uv.push_back(Vector2f(0.1f * v, 2.0f));
            // Red differs from vertex to vertex and alpha is a constant 40, so swapped vertices or
            // shifted bytes would show up.
            colors.push_back(ColorRGBA32(uint8_t(10 * v), 20, 30, 40));
            if (v < 2)
                weights.push_back(BoneInfluence{{1, 0, 0, 0}, {0, 0, 0, 0}});
            else
                weights.push_back(BoneInfluence{{0.75f, 0.25f, 0, 0}, {badIndex, 0, 0, 0}});
        }
        mesh->SetVertices(positions.data(), positions.size());
        mesh->SetNormals(normals.data(), normals.size());
        mesh->SetUV(uv.data(), uv.size());
        mesh->SetColorsRGBA32(colors.data(), colors.size());
        mesh->SetBoneWeights(weights.data(), weights.size());
        // The still bone keeps the identity. The second pose is set only if there is one, which
        // lets a test ask for fewer poses than bones.
        std::vector<Matrix4x4f> poses(bindPoses, IdentityMatrix4x4);
        if (bindPoses > 1)
            poses[1].SetTranslate(Vector3f(-1, 0, 0));
        mesh->SetBindposes(poses.data(), poses.size());
        const uint16_t indices[] = {0, 1, 2, 2, 3, 4};
        mesh->SetIndices16(indices, 6, 0, false);
        return mesh;
    }

    // The still bone at the origin and the bent one at x = 1, turned by 90 degrees.
    std::vector<PPtr<Transform> > NewBones()
    {
        Transform* still = NewObject("still")->QueryComponent<Transform>();
        Transform* bent = NewObject("bent", Vector3f(1, 0, 0))->QueryComponent<Transform>();
        bent->SetRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), kPi / 2));
        // The order matters: the weights refer to the still bone as 0 and the bent one as 1.
        return {PPtr<Transform>(still), PPtr<Transform>(bent)};
    }

    SkinnedMeshRenderer& NewRenderer(Mesh* mesh, const std::vector<PPtr<Transform> >& bones, bool persistent = false,
                                     const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject* go = NewObject("skinned", position);
        std::string error;
        SkinnedMeshRenderer* renderer =
            static_cast<SkinnedMeshRenderer*>(ProduceAndAddComponent(*go, ClassID(SkinnedMeshRenderer), nullptr, &error));
        EXPECT_NE(nullptr, renderer) << error;
        renderer->SetIsPersistent(persistent);
        renderer->SetBones(bones);
        renderer->SetSharedMesh(mesh);
        return *renderer;
    }

    // The positions in the renderer's buffer (position first in every layout).
    static std::vector<Vector3f> BufferPositions(const SkinnedMeshRenderer& renderer)
    {
        // The renderer must have been drawn before, as the buffer pointer is used without a check.
        const RecordingVBO& vbo = *static_cast<const RecordingVBO*>(renderer.GetVBO());
        const int stride = vbo.GetVertexStride();
        std::vector<Vector3f> out;
        // The stride test keeps an empty layout from looping forever, and the bound stops before
        // an incomplete last vertex.
        for (size_t at = 0; stride > 0 && at + stride <= vbo.GetData().size(); at += stride)
        {
            Vector3f p;
            // Copied bytewise because the data is a byte array, not an array of vectors.
            std::memcpy(&p, &vbo.GetData()[at], sizeof(p));
            out.push_back(p);
        }
        return out;
    }

    static void ExpectNear(const Vector3f& want, const Vector3f& got)
    {
        EXPECT_NEAR(want.x, got.x, 1e-5f);
        EXPECT_NEAR(want.y, got.y, 1e-5f);
        EXPECT_NEAR(want.z, got.z, 1e-5f);
    }

    CameraWorld world;
    std::vector<GameObject*> m_GameObjects;
    std::vector<Object*> m_Objects;
};

TEST_F(SkinnedMeshRendererTest, DrawnBarIsBentWhereTheHandComputesForEveryBoneCount)
{
    const uint32_t kLit = kChannelMaskVertex | kChannelMaskNormal | kChannelMaskColor | kChannelMaskTexCoord0;
    struct QualityCase
    {
        int quality;
        int blendWeights;
        float bentWeight;  // on the bent bone, for the vertices from x = 1 on
    };
    // An explicit quality wins over the setting, so quality 4 with a setting of 1 still blends.
    // Quality 0 follows the setting. With one bone the heavier bone takes the full weight, 1 in
    // place of 0.75.
    const QualityCase cases[] = {{1, 4, 1.0f}, {2, 4, 0.75f}, {4, 1, 0.75f}, {0, 2, 0.75f}, {0, 1, 1.0f}};
    for (const QualityCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "quality " << c.quality << " blend weights " << c.blendWeights);
        gBlendWeights = c.blendWeights;
        // Each case gets its own mesh, bones and renderer, so no buffer or cached state carries
        // over.
        SkinnedMeshRenderer& renderer = NewRenderer(NewBar(), NewBones());
        ASSERT_TRUE(renderer.SetQuality(c.quality));
        renderer.RendererBecameVisible();
        renderer.Render(0, Channels(kLit));
        EXPECT_EQ(kLit, renderer.GetVBOChannels());
        const std::vector<Vector3f> got = BufferPositions(renderer);
        ASSERT_EQ(5u, got.size());
        for (int v = 0; v < 5; ++v)
        {
            const Vector3f p(0.5f * v, 0, 0);
            const float w = v < 2 ? 0.0f : c.bentWeight;
            // For the vertex at x = 1.5 and weight 0.75 this gives 0.75 x (1, 0.5, 0) + 0.25 x
            // (1.5, 0, 0) = (1.125, 0.375, 0).
            ExpectNear(Bent(p) * w + p * (1.0f - w), got[v]);
        }
        // Colour and uv1 bytes come through unchanged.
        const RecordingVBO& vbo = *static_cast<const RecordingVBO*>(renderer.GetVBO());
        // 12 bytes of position, 12 of normal, 4 of colour and 8 of uv make 36, which puts the
        // colour at 24 and the uv at 28.
        ASSERT_EQ(36, vbo.GetVertexStride());
        for (int v = 0; v < 5; ++v)
        {
            const uint8_t* vertex = &vbo.GetData()[size_t(v) * 36];
            EXPECT_EQ(uint8_t(10 * v), vertex[24]);
            EXPECT_EQ(40, vertex[27]);
            float uv[2];
            std::memcpy(uv, vertex + 28, 8);
            // Compared exactly, as these values are copied and not computed.
            EXPECT_EQ(0.1f * v, uv[0]);
            EXPECT_EQ(2.0f, uv[1]);
        }
        // Blended normals are renormalised by the device.
        SceneSlot slot = {};
        renderer.UpdateTransformInfo(slot, kSceneNodeTransformDirty);
        // A blend of the turned normal (-1, 0, 0) at 0.75 and the still one (0, 1, 0) at 0.25 is
        // only about 0.79 long. With a single bone the length stays 1 and no correction is needed.
        EXPECT_EQ(renderer.GetBonesPerVertex() == 1 ? 0 : 4, slot.transformType);
    }
}

TEST_F(SkinnedMeshRendererTest, ARendererNeverDrawnIsDeformedOnceForItsBoundsAndLeavesTheSkinList)
{
    SkinnedMeshRenderer& renderer = NewRenderer(NewBar(), NewBones(), true);
    // One bone per vertex keeps the expected box at round numbers.
    renderer.SetQuality(1);
    // Activation puts it in the skin list; the scene takes it at the queued update.
    renderer.GetGameObject().Activate();
    ASSERT_TRUE(renderer.IsInSkinList());
    EXPECT_TRUE(renderer.IsAABBDirty());
    // Forgets the calls made during setup, so the counts below cover only the updates.
    world.device.ClearCalls();
    SkinnedMeshRenderer::UpdateSkinnedMeshesForFrame();
    EXPECT_FALSE(renderer.IsInSkinList());
    EXPECT_FALSE(renderer.IsAABBDirty());
    // No draw has asked for channels yet, so the update works out positions for the box and writes
    // no buffer.
    EXPECT_EQ(0u, renderer.GetVBOChannels());
    EXPECT_EQ(0, world.device.CountCalls("VBO.MapVertexStream"));
    // Positions 0, 0.5 stay; 1, 1.5, 2 stand up at x = 1.
    const AABB& box = renderer.GetStoredLocalAABB();
    // The box runs from 0 to 1 in x and in y, hence centre and extent of 0.5 each.
    ExpectNear(Vector3f(0.5f, 0.5f, 0), box.GetCenter());
    ExpectNear(Vector3f(0.5f, 0.5f, 0), box.GetExtent());
    // The scene takes those bounds without deforming again.
    Renderer::UpdateQueuedRenderers();
    EXPECT_TRUE(renderer.GetSceneHandle().listNode.IsInList());
    EXPECT_EQ(0, world.device.CountCalls("VBO.MapVertexStream"));
    // Nothing more is done in the following frames.
    SkinnedMeshRenderer::UpdateSkinnedMeshesForFrame();
    EXPECT_EQ(0, world.device.CountCalls("VBO.MapVertexStream"));
}

TEST_F(SkinnedMeshRendererTest, BoundsFollowTheRenderersTransformAndStayWhenSetByHand)
{
    // The renderer stands at (0, 3, 0): the box is in its local space.
    SkinnedMeshRenderer& renderer = NewRenderer(NewBar(), NewBones(), true, Vector3f(0, 3, 0));
    renderer.SetQuality(1);
    AABB local;
    // The renderer is inactive and was never drawn; the getter itself has to work out the dirty
    // bounds.
    renderer.GetLocalAABB(local);
    ExpectNear(Vector3f(0.5f, 0.5f - 3.0f, 0), local.GetCenter());
    AABB world;
    renderer.GetWorldAABB(world);
    // Moving the local box by the renderer's position gives back the place of the bones, which do
    // not follow the renderer.
    ExpectNear(Vector3f(0.5f, 0.5f, 0), world.GetCenter());

    const AABB byHand(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
    // Setting a box clears the dirty mark, so the next getter returns it as it is and does not
    // compute it again.
    renderer.SetLocalAABB(byHand);
    EXPECT_FALSE(renderer.IsAABBDirty());
    renderer.GetLocalAABB(local);
    EXPECT_EQ(byHand.GetCenter(), local.GetCenter());
    // Updating off-screen recomputes them every frame.
    renderer.GetGameObject().Activate();
    renderer.SetUpdateWhenOffscreen(true);
    EXPECT_TRUE(renderer.IsInSkinList());
    SkinnedMeshRenderer::UpdateSkinnedMeshesForFrame();
    ExpectNear(Vector3f(0.5f, 0.5f - 3.0f, 0), renderer.GetStoredLocalAABB().GetCenter());
    // Unlike a renderer that only needed its bounds once, this one stays listed after the update.
    EXPECT_TRUE(renderer.IsInSkinList());
}

TEST_F(SkinnedMeshRendererTest, BadBonesAreRefusedWithTheBindPoseMessageAndAZeroBox)
{
    struct BadCase
    {
        const char* what;
        int bindPoses;
        int boneIndex;
    };
    // There are always two bones, so valid indices are 0 and 1. The first case keeps a valid index
    // and lacks a pose; the others have both poses and an index just outside either end.
    const BadCase cases[] = {
        {"fewer bind poses than bones", 1, 1},
        {"a bone index equal to the bone count", 2, 2},
        {"a negative bone index", 2, -1},
    };
    for (const BadCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        SkinnedMeshRenderer& renderer = NewRenderer(NewBar(c.bindPoses, c.boneIndex), NewBones(), true);
        // A box that is not zero, so the check below proves that the refusal reset it.
        renderer.SetLocalAABB(AABB(Vector3f(1, 1, 1), Vector3f(1, 1, 1)));
        // Opened after the setup and anew for each case, so exactly one message is expected.
        LogCapture capture;
        world.device.ClearCalls();
        renderer.SkinImmediately(kChannelMaskVertex, 0);
        ASSERT_EQ(1u, capture.Count());
        EXPECT_EQ("Number of bind poses doesn't match number of bones in skinned mesh.", capture.Entries()[0].message);
        EXPECT_EQ(kSource, capture.Entries()[0].file);
        EXPECT_EQ(renderer.GetInstanceID(), capture.Entries()[0].instanceID);
        EXPECT_EQ(Vector3f(0, 0, 0), renderer.GetStoredLocalAABB().GetExtent());
        EXPECT_EQ(0, world.device.CountCalls("VBO.MapVertexStream"));
    }
}

TEST_F(SkinnedMeshRendererTest, MissingBonesStandAtTheIdentityAndNoBonesMeanAZeroBox)
{
    std::vector<PPtr<Transform> > bones = NewBones();
    bones[1] = PPtr<Transform>();
    SkinnedMeshRenderer& renderer = NewRenderer(NewBar(), bones, true);
    renderer.SetQuality(1);
    renderer.Render(0, Channels(kChannelMaskVertex));
    // The bent bone's bind pose alone moves its vertices by -1 along x.
    const std::vector<Vector3f> got = BufferPositions(renderer);
    ASSERT_EQ(5u, got.size());
    // With the identity in place of the missing bone, x = 1.5 becomes 0.5. The vertices then lie
    // at 0, 0.5, 0, 0.5 and 1, so the box is centred on 0.5.
    ExpectNear(Vector3f(0.5f, 0, 0), got[3]);
    ExpectNear(Vector3f(0.5f, 0, 0), renderer.GetStoredLocalAABB().GetCenter());

    // When every bone is missing, the mesh is not placed at the identity: the box becomes zero and
    // no buffer is written.
    SkinnedMeshRenderer& none = NewRenderer(NewBar(), {PPtr<Transform>(), PPtr<Transform>()}, true);
    none.SetLocalAABB(AABB(Vector3f(1, 1, 1), Vector3f(1, 1, 1)));
    world.device.ClearCalls();
    none.SkinImmediately(kChannelMaskVertex, 0);
    EXPECT_EQ(Vector3f(0, 0, 0), none.GetStoredLocalAABB().GetCenter());
    EXPECT_EQ(0, world.device.CountCalls("VBO.MapVertexStream"));
}

TEST_F(SkinnedMeshRendererTest, QualityThreeIsFourAndOtherValuesAreRefusedWhenSetOrLoaded)
{
    LogCapture capture;
    SkinnedMeshRenderer& renderer = NewRenderer(NewBar(), NewBones(), true);
    // 3 is accepted and rounded up to 4 without a message, so the three messages counted below
    // come from the refused values alone.
    EXPECT_TRUE(renderer.SetQuality(3));
    EXPECT_EQ(4, renderer.GetQuality());
    for (int bad : {-1, 5, 8})
        EXPECT_FALSE(renderer.SetQuality(bad));
    EXPECT_EQ(4, renderer.GetQuality());
    EXPECT_EQ(3u, capture.CountContaining("SkinnedMeshRenderer quality must be 0, 1, 2 or 4"));

    // A stored 7: the byte that differs between a stored 2 and a stored 4.
    renderer.SetQuality(2);
    std::vector<uint8_t> two = WriteObject(renderer);
    renderer.SetQuality(4);
    const std::vector<uint8_t> four = WriteObject(renderer);
    ASSERT_EQ(two.size(), four.size());
    size_t at = 0;
    // Finds the first byte in which the two streams differ. The size check ends the search if they
    // are equal, and the assertion after it then fails.
    while (at < two.size() && two[at] == four[at])
        ++at;
    ASSERT_LT(at, two.size());
    two[at] = 7;
    SkinnedMeshRenderer* loaded = Object::Produce<SkinnedMeshRenderer>();
    m_Objects.push_back(loaded);
    loaded->SetIsPersistent(true);
    ASSERT_TRUE(ReadObject(*loaded, two));
    // Reading keeps the stored value as it is; PostLoad is the step that reports it and replaces
    // it with 0.
    EXPECT_EQ(7, loaded->GetQuality());
    capture.Clear();
    loaded->PostLoad(0);
    EXPECT_EQ(1u, capture.CountContaining("SkinnedMeshRenderer quality 7 is not 0, 1, 2 or 4"));
    EXPECT_EQ(0, loaded->GetQuality());
}

TEST_F(SkinnedMeshRendererTest, BecomingVisibleMakesTheNextDrawDeformAndAMeshWithoutSkinIsAnError)
{
    SkinnedMeshRenderer& renderer = NewRenderer(NewBar(), NewBones(), true);
    const ChannelAssigns channels = Channels(kChannelMaskVertex | kChannelMaskTexCoord0);
    renderer.Render(0, channels);
    // The first draw has filled the buffer. From here on the counts show whether a draw deforms
    // again or only draws.
    world.device.ClearCalls();
    renderer.Render(0, channels);
    EXPECT_EQ(0, world.device.CountCalls("VBO.MapVertexStream"));
    EXPECT_EQ(1, world.device.CountCalls("VBO.DrawVBO"));
    renderer.RendererBecameVisible();
    renderer.Render(0, channels);
    // The count has run since the clear, so this one mapping belongs to the draw after the
    // renderer became visible.
    EXPECT_EQ(1, world.device.CountCalls("VBO.MapVertexStream"));

    Mesh* plain = NewBar();
    plain->SetBoneWeights(nullptr, 0);
    SkinnedMeshRenderer& unskinned = NewRenderer(plain, NewBones(), true);
    LogCapture capture;
    unskinned.Render(0, channels);
    unskinned.Render(0, channels);
    // Two draws give two messages, so the error is repeated on each draw.
    EXPECT_EQ(2u, capture.CountContaining("SkinnedMeshRenderer requires a mesh with skinning information."));
}

TEST_F(SkinnedMeshRendererTest, StoredFieldsFollowTheRendererPart)
{
    SkinnedMeshRenderer& renderer = NewRenderer(NewBar(), NewBones(), true);
    std::vector<std::string> fields;
    for (const SerializedField& field : SerializedFields(renderer))
        fields.push_back(field.name + " " + std::to_string(field.metaFlags & ~0x2000u) + (field.alignedAfter ? " aligned" : ""));
    // Guards the step back by six from the end. Only these last fields are compared, because the
    // base renderer's fields come before them.
    ASSERT_GE(fields.size(), 6u);
    EXPECT_EQ((std::vector<std::string>{"m_Quality 2048", "m_UpdateWhenOffscreen 2048 aligned", "m_Mesh 0", "m_Bones 1",
                                        "m_AABB 1", "m_DirtyAABB 1 aligned"}),
              std::vector<std::string>(fields.end() - 6, fields.end()));
}

int gProcessors = 5;
double NoClock()
{
    return 0.0;
}
int Processors()
{
    return gProcessors;
}
// Has static lifetime because SetPlatformInfo is given its address.
const PlatformInfo kFiveProcessors = {&NoClock, &Processors};

TEST_F(SkinnedMeshRendererTest, EightRenderersOnFourWorkersGiveTheVerticesOfInlineRuns)
{
    const ChannelAssigns channels = Channels(kChannelMaskVertex | kChannelMaskNormal | kChannelMaskTexCoord0);
    std::vector<SkinnedMeshRenderer*> renderers;
    for (int i = 0; i < 8; ++i)
    {
        SkinnedMeshRenderer& r = NewRenderer(NewBar(), NewBones(), true, Vector3f(0, float(i), 0));
        // Bone counts alternate between 2 and 1, so both ways of skinning run side by side on the
        // workers.
        r.SetQuality(i % 2 == 0 ? 2 : 1);
        // Drawing once gives each renderer its channels and buffer; without them the frame update
        // would only work out bounds.
        r.Render(0, channels);
        r.GetGameObject().Activate();
        // Keeps the renderer in the skin list, so that both updates below deform it.
        r.SetUpdateWhenOffscreen(true);
        renderers.push_back(&r);
    }
    SkinnedMeshRenderer::UpdateSkinnedMeshesForFrame();
    std::vector<std::vector<uint8_t> > inlineData;
    for (SkinnedMeshRenderer* r : renderers)
        inlineData.push_back(static_cast<const RecordingVBO*>(r->GetVBO())->GetData());

    // Set before the scheduler is created, whose worker count comes out one below the five
    // processors.
    SetPlatformInfo(&kFiveProcessors);
    CreateJobScheduler();
    ASSERT_EQ(4, GetJobScheduler().GetWorkerCount());
    SkinnedMeshRenderer::UpdateSkinnedMeshesForFrame();
    // The scheduler goes before the platform info is reset, so no worker is left running when the
    // test ends.
    DestroyJobScheduler();
    SetPlatformInfo(nullptr);
    for (size_t i = 0; i < renderers.size(); ++i)
        EXPECT_EQ(inlineData[i], static_cast<const RecordingVBO*>(renderers[i]->GetVBO())->GetData()) << i;
}
} // namespace
