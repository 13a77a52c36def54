/*
 * Builds input for the skinning code and works out the expected result by a second route, from
 * per-bone formulas instead of matrices, so that an error in the matrix path cannot cancel itself
 * out. The BentBar constructor sets up bones, positions and weights, writes the interleaved source
 * bytes and points info at them; a test then passes info to DeformSkinnedMesh and compares
 * destination with Expected. The weights vector is the master copy of the influences, and Rebuild
 * derives the packed arrays and pointers from it.
 */
#pragma once
// A bar of vertices along x, skinned to up to four bones whose effect on a
// point is known by hand: bone 0 leaves it, bone 1 bends it by 90 degrees
// about z around x = 1, bone 2 lifts it by 1 along z, bone 3 doubles it.
// The renderer's root moves everything by kRootOffsetY along y.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

#include "Runtime/Filters/Deformation/MeshSkinning.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/Math/MatrixKernels.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

namespace skinning_fixture
{
const float kRootOffsetY = -5.0f;
const float kTolerance = 1e-5f;

// The product applies b first and a second, which the bent bone's matrix relies on.
inline Matrix4x4f Multiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrices4x4_NEON(&a, &b, &out);
    return out;
}

// What bone k does to a point (isPoint) or a direction.
inline Vector3f ApplyBone(int bone, const Vector3f& v, bool isPoint)
{
    switch (bone)
    {
    // A point is turned about the pivot: (x - 1, y) becomes (-y, x - 1), and adding 1 to x puts it
    // back. So (1.5, 0, 0) goes to (1, 0.5, 0). A direction has no pivot and is only rotated.
    case 1: return isPoint ? Vector3f(1.0f - v.y, v.x - 1.0f, v.z) : Vector3f(-v.y, v.x, v.z);
    case 2: return isPoint ? Vector3f(v.x, v.y, v.z + 1.0f) : v;
    case 3: return v * 2.0f;
    // Covers bone 0 and the identity slots that AddBones appends.
    default: return v;
    }
}

// Normal and tangent are weighted sums and are not normalised, so their length can differ from 1.
struct ExpectedVertex
{
    Vector3f position;
    Vector3f normal;
    Vector4f tangent;
};

// info holds raw pointers into this object's own vectors. Use the bar in place: a copy's info
// would still point at the original's buffers.
class BentBar
{
public:
    BentBar(int bonesPerVertex, uint32_t channels, int vertexCount = 5)
        : m_Bones(bonesPerVertex)
        , m_Channels(channels)
        , m_VertexCount(vertexCount)
    {
        // Elements 0 and 1 are where the x axis goes, (0, 1), and elements 4 and 5 where the y
        // axis goes, (-1, 0): a quarter turn about z.
        Matrix4x4f rotate = IdentityMatrix4x4;
        rotate[0] = 0.0f;
        rotate[1] = 1.0f;
        rotate[4] = -1.0f;
        rotate[5] = 0.0f;
        Matrix4x4f t;
        boneMatrices.push_back(IdentityMatrix4x4);
        bindPoses.push_back(IdentityMatrix4x4);
        // Together with the bind pose on the next line this moves the pivot at x = 1 to the
        // origin, rotates, and moves back, which is the formula in ApplyBone.
        boneMatrices.push_back(Multiply(t.SetTranslate(Vector3f(1, 0, 0)), rotate));
        bindPoses.push_back(Matrix4x4f().SetTranslate(Vector3f(-1, 0, 0)));
        boneMatrices.push_back(Matrix4x4f().SetTranslate(Vector3f(0, 0, 1)));
        bindPoses.push_back(IdentityMatrix4x4);
        boneMatrices.push_back(Matrix4x4f().SetScale(Vector3f(2, 2, 2)));
        bindPoses.push_back(IdentityMatrix4x4);
        m_BoneOf1 = 1;

        for (int v = 0; v < vertexCount; ++v)
        {
            // Five vertices lie at 0, 0.5, 1, 1.5 and 2. A lone vertex is put at 1.5 so that a
            // one-bone bar still exercises the bend.
            positions.push_back(Vector3f(vertexCount == 1 ? 1.5f : 0.5f * v, 0.0f, 0.0f));
            if (bonesPerVertex == 1)
                weights.push_back({{1, 0, 0, 0}, {positions[v].x < 1.0f ? 0 : 1, 0, 0, 0}});
            else if (bonesPerVertex == 2)
                weights.push_back({{0.75f, 0.25f, 0, 0}, {0, 1, 0, 0}});
            else if (v % 2 == 0)
                weights.push_back({{0.4f, 0.3f, 0.2f, 0.1f}, {0, 1, 2, 3}});
            else
                weights.push_back({{0.4f, 0.3f, 0.2f, 0.1f}, {3, 2, 1, 0}});
        }
        info.rootWorldToLocal.SetTranslate(Vector3f(0, kRootOffsetY, 0));
        // The stride has to be known before the source is sized, and the offsets before results
        // can be read back.
        stride = SetSkinLayout(info, channels);
        source.resize(size_t(stride) * vertexCount);
        for (int v = 0; v < vertexCount; ++v)
            WriteSourceVertex(v);
        // Four of these bytes read as a float near -4.3e8, so a vertex left unwritten cannot pass
        // for a deformed one.
        destination.assign(source.size(), 0xCD);
        Rebuild();
    }

    // Bone 0 mirrors x.
    void MirrorBone(int bone)
    {
        // Changes the matrix in place, so info's pointer stays valid and no Rebuild is needed.
        // Expected does not know about the mirror; read the results directly after this.
        boneMatrices[bone].SetScale(Vector3f(-1, 1, 1));
    }
    // Needs a bar with four bones per vertex: the full weight goes into the fourth slot, which the
    // one-bone and two-bone arrays do not carry.
    void SetAllWeightsOn(int bone)
    {
        for (Influence& w : weights)
            w = {{0, 0, 0, 1}, {0, 1, 2, bone}};
        Rebuild();
    }
    // Grows the palette to count bones; the bent bone's matrices move to the last slot.
    void AddBones(int count)
    {
        // Call this once per bar, with a count above the four built-in bones. A smaller count
        // would swap the bend with bone 2 or 3, whose indices are not remapped below.
        while ((int)boneMatrices.size() < count)
        {
            boneMatrices.push_back(IdentityMatrix4x4);
            bindPoses.push_back(IdentityMatrix4x4);
        }
        // Slot 1 ends up with an identity matrix, so an influence that still pointed there would
        // leave its vertex unbent.
        std::swap(boneMatrices[1], boneMatrices[count - 1]);
        std::swap(bindPoses[1], bindPoses[count - 1]);
        m_BoneOf1 = count - 1;
        for (Influence& w : weights)
            for (int& index : w.index)
                if (index == 1)
                    index = count - 1;
        // Appending may have moved the matrix vectors, and the packed influences still hold the
        // old index.
        Rebuild();
    }

    int VertexCount() const { return m_VertexCount; }
    // Gives the first slot only, which is the whole influence just for one-bone bars.
    int InfluenceOf(int v) const { return weights[v].index[0]; }

    std::vector<ExpectedVertex> Expected() const
    {
        std::vector<ExpectedVertex> out;
        for (int v = 0; v < m_VertexCount; ++v)
        {
            // The tangent's w starts at the source value and takes no part in the blend below.
            ExpectedVertex e = {Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector4f(0, 0, 0, -1.0f)};
            for (int k = 0; k < 4; ++k)
            {
                const float w = weights[v].weight[k];
                if (w == 0.0f)
                    continue;
                // Turns the slot the bend was moved to back into bone 1, the number ApplyBone
                // knows it by.
                const int bone = weights[v].index[k] == m_BoneOf1 ? 1 : weights[v].index[k];
                e.position += ApplyBone(bone, positions[v], true) * w;
                e.normal += ApplyBone(bone, Vector3f(0, 1, 0), false) * w;
                const Vector3f t = ApplyBone(bone, Vector3f(1, 0, 0), false) * w;
                e.tangent.x += t.x;
                e.tangent.y += t.y;
                e.tangent.z += t.z;
            }
            // The root only translates, so it is added once after blending and leaves directions
            // alone. With four bones, vertex 0 blends to (0.3, -0.3, 0.2) and ends at (0.3, -5.3,
            // 0.2).
            e.position.y += kRootOffsetY;
            out.push_back(e);
        }
        return out;
    }

    Vector3f Position(int v) const { return Read<Vector3f>(v, 0); }
    // Normal and Tangent are meaningful only if the layout has that channel; ExpectDeformed checks
    // the flags first.
    Vector3f Normal(int v) const { return Read<Vector3f>(v, info.normalOffset); }
    Vector4f Tangent(int v) const { return Read<Vector4f>(v, info.tangentOffset); }

    void ExpectDeformed() const
    {
        const std::vector<ExpectedVertex> expected = Expected();
        for (int v = 0; v < m_VertexCount; ++v)
        {
            SCOPED_TRACE(testing::Message() << "vertex " << v);
            ExpectNear(expected[v].position, Position(v));
            if (info.skinNormals)
                ExpectNear(expected[v].normal, Normal(v));
            if (info.skinTangents)
            {
                const Vector4f t = Tangent(v);
                ExpectNear(Vector3f(expected[v].tangent.x, expected[v].tangent.y, expected[v].tangent.z),
                           Vector3f(t.x, t.y, t.z));
                // Compared exactly, because w is carried over and not computed.
                EXPECT_EQ(-1.0f, t.w);
            }
            EXPECT_EQ(0, std::memcmp(&source[size_t(v) * stride + info.copyOffset],
                                     &destination[size_t(v) * stride + info.copyOffset], info.copySize));
        }
    }

    static void ExpectNear(const Vector3f& want, const Vector3f& got)
    {
        // Relative to the size of the values: float sums of a few products.
        const auto tolerance = [](float v) { return kTolerance * std::max(1.0f, std::fabs(v)); };
        EXPECT_NEAR(want.x, got.x, tolerance(want.x));
        EXPECT_NEAR(want.y, got.y, tolerance(want.y));
        EXPECT_NEAR(want.z, got.z, tolerance(want.z));
    }

    // Has four slots whatever the bar's bone count; Rebuild copies out as many as the packed
    // format needs.
    struct Influence
    {
        float weight[4];
        int index[4];
    };

    SkinMeshInfo info;
    int stride = 0;
    std::vector<Vector3f> positions;
    std::vector<Influence> weights;
    std::vector<Matrix4x4f> boneMatrices;
    std::vector<Matrix4x4f> bindPoses;
    std::vector<uint8_t> source;
    std::vector<uint8_t> destination;
    // The one-bone format is a bare bone index with no weight, so the bone counts in full.
    std::vector<int32_t> influences1;
    std::vector<BoneInfluence2> influences2;
    std::vector<BoneInfluence4> influences4;

private:
    template <class T>
    T Read(int v, int offset) const
    {
        T value;
        // Copies the bytes out instead of reading the buffer through a pointer to another type.
        std::memcpy(&value, &destination[size_t(v) * stride + offset], sizeof(T));
        return value;
    }

    // The channel order here must match the offsets set by SetSkinLayout: position, normal,
    // colour, uv, uv2, tangent. The write helper advances out, so a channel that is absent takes
    // no space.
    void WriteSourceVertex(int v)
    {
        uint8_t* out = &source[size_t(v) * stride];
        auto write = [&](const void* data, size_t size) { std::memcpy(out, data, size); out += size; };
        write(&positions[v], 12);
        if (m_Channels & kChannelMaskNormal)
        {
            const Vector3f up(0, 1, 0);
            write(&up, 12);
        }
        if (m_Channels & kChannelMaskColor)
        {
            // The values differ from vertex to vertex, as do the uvs below, so data copied from
            // the wrong vertex is noticed. Vertex 2 gets 2, 5, 8, 255.
            const uint8_t color[4] = {uint8_t(v), uint8_t(2 * v + 1), uint8_t(3 * v + 2), 255};
            write(color, 4);
        }
        if (m_Channels & kChannelMaskTexCoord0)
        {
            const float uv[2] = {0.1f * v, 7.0f + v};
            write(uv, 8);
        }
        if (m_Channels & kChannelMaskTexCoord1)
        {
            const float uv[2] = {100.0f + v, -1.0f * v};
            write(uv, 8);
        }
        if (m_Channels & kChannelMaskTangent)
        {
            // A w of -1 tells a preserved value from one reset to 1.
            const float tangent[4] = {1, 0, 0, -1};
            write(tangent, 16);
        }
    }

    // Has to run after any change to weights or to the size of a vector that info points into.
    void Rebuild()
    {
        influences1.clear();
        influences2.clear();
        influences4.clear();
        for (const Influence& w : weights)
        {
            influences1.push_back(w.index[0]);
            influences2.push_back({{w.weight[0], w.weight[1]}, {w.index[0], w.index[1]}});
            influences4.push_back({{w.weight[0], w.weight[1], w.weight[2], w.weight[3]},
                                   {w.index[0], w.index[1], w.index[2], w.index[3]}});
        }
        // The pointers are taken only after the arrays are filled, since push_back may reallocate.
        info.boneMatrices = boneMatrices.data();
        info.bindPoses = bindPoses.data();
        info.boneCount = (int)boneMatrices.size();
        info.bonesPerVertex = m_Bones;
        // All three arrays are filled, but the bone count decides which one is passed. The casts
        // give the branches a common type.
        info.influences = m_Bones == 1   ? static_cast<const void*>(influences1.data())
                          : m_Bones == 2 ? static_cast<const void*>(influences2.data())
                                         : static_cast<const void*>(influences4.data());
        info.source = source.data();
        info.destination = destination.data();
        info.vertexCount = m_VertexCount;
    }

    int m_Bones;
    uint32_t m_Channels;
    int m_VertexCount;
    // Palette slot that holds the bend: 1 until AddBones moves it to the end.
    int m_BoneOf1 = 1;
};

// Needs at least one vertex, because the first one seeds both corners.
inline void ExpectBoxOf(const std::vector<ExpectedVertex>& vertices, const AABB& box)
{
    Vector3f lo = vertices[0].position, hi = vertices[0].position;
    for (const ExpectedVertex& v : vertices)
    {
        lo = MinVector3(lo, v.position);
        hi = MaxVector3(hi, v.position);
    }
    // The box is checked as centre and half size. A five-vertex one-bone bar spans (0, -5, 0) to
    // (1, -4, 0), giving centre (0.5, -4.5, 0) and extent (0.5, 0.5, 0).
    BentBar::ExpectNear((lo + hi) * 0.5f, box.GetCenter());
    BentBar::ExpectNear((hi - lo) * 0.5f, box.GetExtent());
}
} // namespace skinning_fixture
