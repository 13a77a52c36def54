/*
 * Runs the skinning code on small bars of vertices whose deformed shape is known in closed form,
 * and checks both the bytes written and the kernel picked for a layout. A test builds a BentBar,
 * adjusts its bones, weights or info, calls DeformSkinnedMesh on that info and reads the results
 * back from the bar's destination buffer. Two tests loop over the same layout table, so a row
 * added there is checked for geometry, kernel choice and bit equality between kernels.
 */
#include "Runtime/Filters/Deformation/MeshSkinning.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/Math/MatrixKernels.h"
#include "Tests/Runtime/Filters/Deformation/SkinningFixture.h"

namespace
{
using namespace skinning_fixture;

struct LayoutCase
{
    const char* name;
    uint32_t channels;
    // Expected only while boundsOut is null; asking for bounds selects the portable kernel
    // whatever the layout.
    SkinKernelKind kernelWithoutBounds;
};
// The vector rows all have the first uv set and no colour, and carry a tangent only together with
// a normal. The remaining rows each break one of those conditions and expect the portable loop.
const LayoutCase kLayouts[] = {
    {"position", kChannelMaskVertex, kSkinKernelPortable},
    {"position uv", kChannelMaskVertex | kChannelMaskTexCoord0, kSkinKernelVector},
    {"position uv uv2", kChannelMaskVertex | kChannelMaskTexCoord0 | kChannelMaskTexCoord1, kSkinKernelVector},
    {"position normal uv", kChannelMaskVertex | kChannelMaskNormal | kChannelMaskTexCoord0, kSkinKernelVector},
    {"position normal colour uv", kChannelMaskVertex | kChannelMaskNormal | kChannelMaskColor | kChannelMaskTexCoord0,
     kSkinKernelPortable},
    {"position normal colour uv uv2 tangent", kChannelMaskAll, kSkinKernelPortable},
    {"position normal uv uv2 tangent",
     kChannelMaskVertex | kChannelMaskNormal | kChannelMaskTexCoord0 | kChannelMaskTexCoord1 | kChannelMaskTangent,
     kSkinKernelVector},
    {"position normal uv tangent", kChannelMaskVertex | kChannelMaskNormal | kChannelMaskTexCoord0 | kChannelMaskTangent,
     kSkinKernelVector},
    {"position normal", kChannelMaskVertex | kChannelMaskNormal, kSkinKernelPortable},
    {"position uv tangent", kChannelMaskVertex | kChannelMaskTexCoord0 | kChannelMaskTangent, kSkinKernelPortable},
};

// Every layout, every bone count, with and without bounds: positions,
// normals and tangents where the hand-computed bend puts them, the copied
// bytes unchanged, and the kernel the layout table names.
TEST(MeshSkinning, BentBarMatchesTheHandComputedVerticesForEveryLayout)
{
    for (const LayoutCase& layout : kLayouts)
        for (int bones : {1, 2, 4})
            for (bool bounds : {false, true})
            {
                SCOPED_TRACE(testing::Message() << layout.name << ", " << bones << " bones, bounds " << bounds);
                BentBar bar(bones, layout.channels);
                // Starts at values the bar cannot produce, so a box that is never written fails
                // the bounds check.
                AABB box(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
                bar.info.boundsOut = bounds ? &box : nullptr;
                EXPECT_EQ(bounds ? kSkinKernelPortable : layout.kernelWithoutBounds, ChooseSkinKernel(bar.info));
                DeformSkinnedMesh(bar.info);
                bar.ExpectDeformed();
                // The matrix palette must not outlive the call, so the pointer has to be null
                // again afterwards.
                EXPECT_EQ(nullptr, bar.info.skinMatrices);
                if (bounds)
                    ExpectBoxOf(bar.Expected(), box);
            }
}

// The vector kernels give the bits of the portable loop.
TEST(MeshSkinning, VectorKernelsWriteThePortableLoopsBits)
{
    for (const LayoutCase& layout : kLayouts)
        for (int bones : {1, 2, 4})
        {
            SCOPED_TRACE(testing::Message() << layout.name << ", " << bones << " bones");
            BentBar vector(bones, layout.channels);
            BentBar portable(bones, layout.channels);
            // The box is requested only to force the portable kernel; its contents are not looked
            // at.
            AABB box;
            portable.info.boundsOut = &box;
            // Without this guard the comparison below could run one vector kernel against itself
            // and prove nothing.
            ASSERT_EQ(kSkinKernelPortable, ChooseSkinKernel(portable.info));
            DeformSkinnedMesh(vector.info);
            DeformSkinnedMesh(portable.info);
            // Compares whole buffers, copied channels included. Both start with the same fill, so
            // a byte neither kernel writes also compares equal.
            EXPECT_EQ(0, std::memcmp(vector.destination.data(), portable.destination.data(), vector.destination.size()));
        }
}

TEST(MeshSkinning, TwoWeightsBlendThePositionsOfBothBones)
{
    BentBar bar(2, kChannelMaskVertex);
    DeformSkinnedMesh(bar.info);
    // Vertex 3 sits at x = 1.5 with 0.75 on bone 0 and 0.25 on the bent bone.
    const Vector3f first(1.5f, 0.0f, 0.0f), second(1.0f, 0.5f, 0.0f);
    const Vector3f got = bar.Position(3);
    // x is 0.75 * 1.5 + 0.25 * 1.0 = 1.375, and y is 0.25 * 0.5 - 5 = -4.875 once the root offset
    // is added.
    EXPECT_FLOAT_EQ(0.75f * first.x + 0.25f * second.x, got.x);
    EXPECT_FLOAT_EQ(0.75f * first.y + 0.25f * second.y + kRootOffsetY, got.y);
}

TEST(MeshSkinning, OneVertexHasZeroExtentsAndScaleChangesNormalLength)
{
    // The single vertex sits at x = 1.5 on the bent bone and lands at (1, -4.5, 0), so the box's
    // minimum and maximum coincide.
    BentBar bar(1, kChannelMaskVertex | kChannelMaskNormal | kChannelMaskTexCoord0, 1);
    AABB box;
    bar.info.boundsOut = &box;
    DeformSkinnedMesh(bar.info);
    EXPECT_EQ(Vector3f(0, 0, 0), box.GetExtent());
    EXPECT_EQ(bar.Position(0), box.GetCenter());

    // A scaled bone scales the normal: nothing renormalises it.
    BentBar scaled(4, kChannelMaskVertex | kChannelMaskNormal | kChannelMaskTexCoord0);
    scaled.SetAllWeightsOn(3);
    DeformSkinnedMesh(scaled.info);
    // The source normal (0, 1, 0) becomes (0, 2, 0) under the doubling bone.
    EXPECT_FLOAT_EQ(2.0f, Magnitude(scaled.Normal(0)));
}

TEST(MeshSkinning, TangentWStaysUnderAMirroringMatrix)
{
    BentBar bar(1, kChannelMaskVertex | kChannelMaskNormal | kChannelMaskTexCoord0 | kChannelMaskTangent);
    bar.MirrorBone(0);
    DeformSkinnedMesh(bar.info);
    for (int v = 0; v < bar.VertexCount(); ++v)
    {
        // Only the vertices at x = 0 and 0.5 follow the mirrored bone; the others are bent and
        // have a different tangent.
        if (bar.InfluenceOf(v) != 0)
            continue;
        const Vector4f t = bar.Tangent(v);
        EXPECT_FLOAT_EQ(-1.0f, t.x);
        EXPECT_FLOAT_EQ(-1.0f, t.w);  // the source's w, unchanged
    }
}

TEST(MeshSkinning, ThirtyBonesFitOnTheStackAndThirtyOneGoToTheHeap)
{
    EXPECT_TRUE(SkinMatricesFitOnStack(30));
    EXPECT_FALSE(SkinMatricesFitOnStack(31));
    // Covers the last count that fits on the stack, the first that does not, and one well past it.
    // AddBones puts the bend in the last slot, so a palette cut short would misplace the vertices
    // from x = 1 on.
    for (int boneCount : {30, 31, 64})
    {
        SCOPED_TRACE(boneCount);
        BentBar bar(1, kChannelMaskVertex | kChannelMaskTexCoord0);
        bar.AddBones(boneCount);
        DeformSkinnedMesh(bar.info);
        bar.ExpectDeformed();
    }
}

TEST(MeshSkinning, OtherBoneCountsDeformNothing)
{
    BentBar bar(4, kChannelMaskVertex | kChannelMaskTexCoord0);
    // Holds the constructor's fill bytes, so any write by an unsupported count shows up as a
    // difference.
    const std::vector<uint8_t> before = bar.destination;
    for (int bonesPerVertex : {0, 3, 5})
    {
        bar.info.bonesPerVertex = bonesPerVertex;
        EXPECT_EQ(kSkinKernelNone, ChooseSkinKernel(bar.info));
        DeformSkinnedMesh(bar.info);
        EXPECT_EQ(before, bar.destination);
    }
}

TEST(MeshSkinning, LayoutOffsetsFollowTheChannelOrder)
{
    SkinMeshInfo info;
    // The channels add up as position 12, normal 12, colour 4, two uv sets of 8 each and tangent
    // 16, which makes 60. The copied block is what lies between normal and tangent, bytes 24 to
    // 44.
    EXPECT_EQ(60, SetSkinLayout(info, kChannelMaskAll));
    EXPECT_EQ(12, info.normalOffset);
    EXPECT_EQ(44, info.tangentOffset);
    EXPECT_EQ(24, info.copyOffset);
    EXPECT_EQ(20, info.copySize);
    EXPECT_TRUE(info.skinNormals && info.skinTangents);

    // Reuses the same info, so the call must also clear the normal and tangent flags set by the
    // first one.
    EXPECT_EQ(20, SetSkinLayout(info, kChannelMaskVertex | kChannelMaskTexCoord0));
    EXPECT_EQ(12, info.copyOffset);
    EXPECT_EQ(8, info.copySize);
    EXPECT_FALSE(info.skinNormals || info.skinTangents);
}
} // namespace
