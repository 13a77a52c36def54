// The mesh's fields, invariants, skin caches, users and teardown.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Tests/Runtime/Filters/Mesh/MeshTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
void ExpectZeroBox(const AABB& box)
{
    EXPECT_EQ(box.GetCenter(), Vector3f::zero);
    EXPECT_EQ(box.GetExtent(), Vector3f::zero);
}

// The third slot takes whatever the first two weights leave over, and the fourth weight is 0. With
// w0 and w1 both 0 the whole weight therefore lies on b2.
BoneInfluence Influence(float w0, float w1, int b0, int b1, int b2 = 0, int b3 = 0)
{
    BoneInfluence influence = { { w0, w1, 1.0f - w0 - w1, 0.0f }, { b0, b1, b2, b3 } };
    return influence;
}
} // namespace

// The literal 43 pins the class ID, so renumbering the class fails here. A factory and a record
// that is not abstract are what let a mesh be produced from its class ID.
TEST_F(MeshTest, IsRegisteredAsClass43DerivedFromNamedObject)
{
    const ClassRecord* record = Object::FindClassRecord(43);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->className, "Mesh");
    ASSERT_NE(record->base, nullptr);
    EXPECT_EQ(record->base->classID, ClassID(NamedObject));
    EXPECT_FALSE(record->isAbstract);
    EXPECT_NE(record->factory, nullptr);
}

// A mesh without geometry still has one submesh, with every field zero, and still reports the
// position channel. Both dirty flags start set, because nothing has been uploaded yet.
TEST_F(MeshTest, NewMeshHasTheDefaultState)
{
    // Dropping the calls recorded so far makes the count below cover NewMesh alone.
    m_Device.ClearCalls();
    Mesh* mesh = NewMesh();
    EXPECT_EQ(m_Device.CountCalls("CreateVBO"), 1);
    EXPECT_NE(mesh->GetVBO(), nullptr);
    EXPECT_LT(mesh->GetInstanceID(), 0);
    EXPECT_EQ(mesh->GetVertexCount(), 0u);
    ASSERT_EQ(mesh->GetSubMeshCount(), 1u);
    const SubMesh& s = mesh->GetSubMesh(0);
    EXPECT_EQ(s.firstByte, 0u);
    EXPECT_EQ(s.indexCount, 0u);
    EXPECT_EQ(s.isTriStrip, 0u);
    EXPECT_EQ(s.triangleCount, 0u);
    EXPECT_EQ(s.firstVertex, 0u);
    EXPECT_EQ(s.vertexCount, 0u);
    ExpectZeroBox(s.localAABB);
    ExpectZeroBox(mesh->GetBounds());
    EXPECT_TRUE(mesh->Uses16BitIndices());
    EXPECT_TRUE(mesh->IsVertexDataDirty());
    EXPECT_TRUE(mesh->IsIndexDataDirty());
    EXPECT_FALSE(mesh->IsCollisionDataStale());
    EXPECT_EQ(mesh->GetMeshCompression(), 0);
    EXPECT_EQ(mesh->GetMeshUsageFlags(), 0);
    EXPECT_EQ(mesh->GetOwner(), 0);
    EXPECT_EQ(mesh->GetClassID(), 43);
    EXPECT_TRUE(mesh->ReservedQuery());
    EXPECT_EQ(mesh->GetRuntimeMemorySize(), 0);
    EXPECT_EQ(mesh->GetAvailableChannels(), (uint32_t)kChannelMaskVertex);
    DestroySingleObject(mesh);
}

// Creating the vertex buffer needs the graphics device, so a mesh produced off the main thread
// goes without one until PostLoad. The call count shows that the device was not touched before
// then.
TEST_F(MeshTest, MeshMadeOnTheLoadingThreadGetsItsBufferAtPostLoad)
{
    m_Device.ClearCalls();
    Mesh* mesh = static_cast<Mesh*>(Object::ProduceObject(ClassID(Mesh), 0, nullptr, kCreateObjectFromNonMainThread));
    EXPECT_EQ(mesh->GetVBO(), nullptr);
    EXPECT_EQ(m_Device.CountCalls("CreateVBO"), 0);
    mesh->PostLoad(3);
    EXPECT_NE(mesh->GetVBO(), nullptr);
    // This mesh came straight from ProduceObject and not through NewMesh, so it is given an
    // instance ID before it is destroyed.
    Object::AssignNewInstanceID(mesh);
    DestroySingleObject(mesh);
}

// The steps build on one mesh, so each expected mask includes the channels set by earlier steps
// and the order of the rows matters. Setting uv2 before uv1 shows that the two have separate bits.
TEST_F(MeshTest, AvailableChannelsFollowTheArrays)
{
    Mesh* mesh = NewMesh(Points({ 0, 0, 0, 1, 0, 0, 0, 1, 0 }));
    const std::vector<Vector3f> normals(3, Vector3f(0, 0, 1));
    const std::vector<Vector2f> uv(3, Vector2f(0.5f, 0.5f));
    const std::vector<Vector4f> tangents(3, Vector4f(1, 0, 0, 1));
    const std::vector<ColorRGBA32> colors(3, ColorRGBA32(1, 2, 3, 4));
    struct Step
    {
        const char* what;
        std::function<void()> apply;
        uint32_t expected;
    };
    const Step steps[] = {
        { "positions only", [] {}, kChannelMaskVertex },
        { "normals", [&] { mesh->SetNormals(normals.data(), 3); }, kChannelMaskVertex | kChannelMaskNormal },
        { "uv2 alone does not count as uv1", [&] { mesh->SetUV2(uv.data(), 3); },
          kChannelMaskVertex | kChannelMaskNormal | kChannelMaskTexCoord1 },
        { "uv1", [&] { mesh->SetUV(uv.data(), 3); },
          kChannelMaskVertex | kChannelMaskNormal | kChannelMaskTexCoord0 | kChannelMaskTexCoord1 },
        { "colours and tangents", [&] { mesh->SetColorsRGBA32(colors.data(), 3); mesh->SetTangents(tangents.data(), 3); },
          kChannelMaskAll },
        { "normals emptied", [&] { mesh->SetNormals(nullptr, 0); }, kChannelMaskAll & ~kChannelMaskNormal },
    };
    for (const Step& step : steps)
    {
        step.apply();
        EXPECT_EQ(mesh->GetAvailableChannels(), step.expected) << step.what;
    }
    DestroySingleObject(mesh);
}

// Only 4, 2 and 1 bones per vertex get an answer here. Four returns the stored weights themselves,
// while two and one return arrays derived from them. Other counts, or a mesh without a skin, give
// null.
TEST_F(MeshTest, SkinInfluencesByBonesPerVertex)
{
    Mesh* mesh = NewMesh(Points({ 0, 0, 0, 1, 0, 0, 0, 1, 0 }));
    EXPECT_EQ(mesh->GetSkinInfluences(4), nullptr) << "no skin";
    EXPECT_EQ(mesh->GetSkinInfluences(2), nullptr) << "no skin";
    // The second vertex has no weight in its first two slots, which leaves nothing to scale when
    // it is reduced to two bones.
    const BoneInfluence skin[3] = { Influence(0.6f, 0.2f, 3, 5), Influence(0.0f, 0.0f, 2, 4), Influence(1.0f, 0.0f, 7, 1) };
    ASSERT_TRUE(mesh->SetBoneWeights(skin, 3));
    EXPECT_EQ(mesh->GetSkinInfluences(4), mesh->GetBoneWeights().data());
    EXPECT_EQ(mesh->GetSkinInfluences(3), nullptr);
    EXPECT_EQ(mesh->GetSkinInfluences(0), nullptr);

    const TwoBoneInfluence* two = static_cast<const TwoBoneInfluence*>(mesh->GetSkinInfluences(2));
    ASSERT_NE(two, nullptr);
    // The first two weights are scaled to add up to 1: 0.6 / (0.6 + 0.2) = 0.75 and 0.2 / 0.8 =
    // 0.25. The 0.2 in the third slot is dropped.
    EXPECT_FLOAT_EQ(two[0].weight[0], 0.75f);
    EXPECT_FLOAT_EQ(two[0].weight[1], 0.25f);
    EXPECT_EQ(two[0].boneIndex[0], 3);
    EXPECT_EQ(two[0].boneIndex[1], 5);
    // Both weights 0: the first bone takes the vertex whole.
    EXPECT_EQ(two[1].weight[0], 1.0f);
    EXPECT_EQ(two[1].weight[1], 0.0f);
    EXPECT_EQ(two[2].weight[0], 1.0f);
    EXPECT_EQ(two[2].weight[1], 0.0f);
    EXPECT_EQ(mesh->GetSkinInfluences(2), two) << "the cache is kept";

    const int32_t* one = static_cast<const int32_t*>(mesh->GetSkinInfluences(1));
    ASSERT_NE(one, nullptr);
    // With one bone per vertex only the first slot's bone remains, without a weight. Vertex 1
    // yields bone 2 even though its first weight is 0.
    EXPECT_EQ(std::vector<int32_t>(one, one + 3), (std::vector<int32_t>{ 3, 2, 7 }));

    // A new skin replaces the caches.
    const BoneInfluence other[3] = { Influence(0.5f, 0.5f, 9, 8), Influence(0.5f, 0.5f, 9, 8), Influence(0.5f, 0.5f, 9, 8) };
    ASSERT_TRUE(mesh->SetBoneWeights(other, 3));
    // Both derived arrays were built from the old skin, so they are fetched again instead of
    // reusing the earlier pointers. Reading 9 here and 0.5 below, not 3 and 0.75, shows that
    // SetBoneWeights dropped both.
    one = static_cast<const int32_t*>(mesh->GetSkinInfluences(1));
    EXPECT_EQ(one[0], 9);
    two = static_cast<const TwoBoneInfluence*>(mesh->GetSkinInfluences(2));
    EXPECT_FLOAT_EQ(two[0].weight[0], 0.5f);
    DestroySingleObject(mesh);
}

// The maximum covers all four slots whatever their weights, and it starts from 0, so it can't be
// negative. It is cached, which is why each new skin has to reset it.
TEST_F(MeshTest, MaxBoneIndex)
{
    Mesh* mesh = NewMesh(Points({ 0, 0, 0, 1, 0, 0 }));
    EXPECT_EQ(mesh->GetMaxBoneIndex(), 0) << "an empty skin";
    const BoneInfluence zeros[2] = { Influence(1, 0, 0, 0), Influence(1, 0, 0, 0) };
    mesh->SetBoneWeights(zeros, 2);
    EXPECT_EQ(mesh->GetMaxBoneIndex(), 0);
    // The 7 sits in a fourth slot, whose weight is 0, and still counts. Compared as an unsigned
    // number, -12 would come out as the largest.
    const BoneInfluence upToSeven[2] = { Influence(1, 0, 2, 0, 0, 7), Influence(1, 0, -12, 5) };
    mesh->SetBoneWeights(upToSeven, 2);
    EXPECT_EQ(mesh->GetMaxBoneIndex(), 7) << "the setter cleared the cached 0";
    const BoneInfluence negative[2] = { Influence(1, 0, -3, -1, -1, -1), Influence(1, 0, -2, -9, -1, -1) };
    mesh->SetBoneWeights(negative, 2);
    EXPECT_EQ(mesh->GetMaxBoneIndex(), 0) << "compared as signed numbers, from 0";
    DestroySingleObject(mesh);
}

// Object users hear messages in the order they were added, while the intermediate user hears only
// of new bounds and of the mesh's destruction. Emptying an array or setting bind poses tells
// nobody. The cases share one list and the last one moves b to its end, so the deletion messages
// come in the order a, c, b.
TEST_F(MeshTest, UsersHearTheMessagesInListOrder)
{
    Mesh* mesh = NewMesh(Points({ 0, 0, 0, 1, 0, 0, 0, 1, 0 }), { 0, 1, 2 });
    MeshUser* a = NewUser("a");
    MeshUser* b = NewUser("b");
    MeshUser* c = NewUser("c");
    // Adding b before a makes the list order differ from the order of creation, so the two can't
    // be confused.
    mesh->AddObjectUser(b->node);
    mesh->AddObjectUser(a->node);
    mesh->AddObjectUser(c->node);
    FrameRendererStandIn frame("frame", mesh);
    mesh->AddIntermediateUser(frame);

    struct Case
    {
        const char* what;
        std::function<void()> action;
        std::vector<std::string> heard;
    };
    const Vector3f normals[3] = { Vector3f::zAxis, Vector3f::zAxis, Vector3f::zAxis };
    const Case cases[] = {
        { "a data change", [&] { mesh->SetNormals(normals, 3); },
          { "b:OnDidModifyMesh", "a:OnDidModifyMesh", "c:OnDidModifyMesh" } },
        { "new bounds", [&] { mesh->SetBounds(AABB(Vector3f::one, Vector3f::one)); },
          { "b:OnDidModifyMeshBounds", "a:OnDidModifyMeshBounds", "c:OnDidModifyMeshBounds", "frame:bounds changed" } },
        { "recalculated bounds", [&] { mesh->RecalculateBounds(); },
          { "b:OnDidModifyMeshBounds", "a:OnDidModifyMeshBounds", "c:OnDidModifyMeshBounds", "frame:bounds changed" } },
        { "an array emptied", [&] { mesh->SetNormals(nullptr, 0); }, {} },
        { "bind poses", [&] { Matrix4x4f m; m.SetIdentity(); mesh->SetBindposes(&m, 1); }, {} },
        { "a node moved to the end of the list", [&] { mesh->AddObjectUser(b->node); mesh->SetChannelsDirty(false, false); },
          { "a:OnDidModifyMesh", "c:OnDidModifyMesh", "b:OnDidModifyMesh" } },
    };
    for (const Case& test : cases)
    {
        MeshEvents().clear();
        test.action();
        EXPECT_EQ(MeshEvents(), test.heard) << test.what;
    }

    MeshEvents().clear();
    DestroySingleObject(mesh);
    EXPECT_EQ(MeshEvents(), (std::vector<std::string>{ "a:OnDidModifyMeshDelete", "c:OnDidModifyMeshDelete",
                                                        "b:OnDidModifyMeshDelete", "frame:mesh destroyed",
                                                        "device:DeleteVBO" }));
    EXPECT_EQ(frame.mesh, nullptr);
    // The users outlive the mesh, so its destruction must have unlinked their nodes; one left in
    // the list would refer to a mesh that is gone.
    for (MeshUser* user : { a, b, c })
    {
        EXPECT_FALSE(user->node.IsInList());
        EXPECT_EQ(user->node.GetNext(), nullptr);
        DestroySingleObject(user);
    }
    EXPECT_FALSE(frame.GetMeshNode().IsInList());
}

// Passing false leaves a flag as it is and does not clear it. Users are told on each call, even
// when both arguments are false.
TEST_F(MeshTest, SetChannelsDirtyOnlyAddsFlags)
{
    Mesh* mesh = NewMesh(Points({ 0, 0, 0, 1, 0, 0, 0, 1, 0 }), { 0, 1, 2 });
    MeshUser* user = NewUser("u");
    mesh->AddObjectUser(user->node);
    uint32_t missing = 0;
    // A new mesh starts with both flags set. Asking for the shared buffer brings it up to date and
    // clears them, so the cases below start from two clear flags.
    ASSERT_NE(mesh->GetSharedVBO(kChannelMaskVertex, missing), nullptr);
    ASSERT_FALSE(mesh->IsVertexDataDirty());
    ASSERT_FALSE(mesh->IsIndexDataDirty());
    struct Case
    {
        bool vertices, indices;
        bool expectVertices, expectIndices;
    };
    // Each row starts from the flags the row before it left. Indices are marked in the second and
    // vertices in the third, so both are set from there on, and the last row shows that they stay
    // set.
    const Case cases[] = { { false, false, false, false }, { false, true, false, true }, { true, false, true, true },
                           { false, false, true, true } };
    for (const Case& test : cases)
    {
        MeshEvents().clear();
        mesh->SetChannelsDirty(test.vertices, test.indices);
        EXPECT_EQ(mesh->IsVertexDataDirty(), test.expectVertices);
        EXPECT_EQ(mesh->IsIndexDataDirty(), test.expectIndices);
        EXPECT_EQ(MeshEvents(), std::vector<std::string>{ "u:OnDidModifyMesh" });
    }
    DestroySingleObject(mesh);
    DestroySingleObject(user);
}

// Object users hear of the deletion first, then the intermediate user, and the vertex buffer is
// deleted last, once both kinds of user have been told to let go of the mesh.
TEST_F(MeshTest, TeardownRunsInOrder)
{
    Mesh* mesh = NewMesh(Points({ 0, 0, 0, 1, 0, 0, 0, 1, 0 }), { 0, 1, 2 });
    MeshUser* user = NewUser("renderer");
    mesh->AddObjectUser(user->node);
    FrameRendererStandIn frame("frame", mesh);
    mesh->AddIntermediateUser(frame);
    // Events from building the mesh and adding its users are dropped, so the comparison covers the
    // teardown alone.
    MeshEvents().clear();
    DestroySingleObject(mesh);
    EXPECT_EQ(MeshEvents(), (std::vector<std::string>{ "renderer:OnDidModifyMeshDelete", "frame:mesh destroyed",
                                                        "device:DeleteVBO" }));
    EXPECT_EQ(frame.mesh, nullptr);
    EXPECT_FALSE(user->node.IsInList());
    EXPECT_FALSE(frame.GetMeshNode().IsInList());
    // A user is not owned by the mesh it listens to, so it is still alive here and needs its own
    // destruction.
    DestroySingleObject(user);
}
