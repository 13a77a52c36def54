// The mesh's stored form: byte-exact plain and compressed streams, its type
// tree, the post-load, and meshes read from damaged bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tests/Runtime/Filters/Mesh/MeshTestSupport.h"
#include "Tests/Support/HandLaidBytes.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Copies the float's bits into a word, so that floats go through AppendWord and get the same byte
// order as integers.
void AppendFloat(std::vector<uint8_t>& bytes, float value)
{
    uint32_t word;
    std::memcpy(&word, &value, 4);
    AppendWord(bytes, word);
}

void AppendFloats(std::vector<uint8_t>& bytes, std::initializer_list<float> values)
{
    for (float v : values)
        AppendFloat(bytes, v);
}

void AppendBytes(std::vector<uint8_t>& bytes, std::initializer_list<int> values)
{
    // Taking ints lets callers mix literals and byte fields without casts; each value is cut to
    // its low byte.
    for (int v : values)
        bytes.push_back((uint8_t)v);
}

// An empty packed vector: float kind 20 bytes, integer kind 12.
void AppendEmptyFloatVector(std::vector<uint8_t>& bytes)
{
    // Item count, range and start, data length, then the bit size as one byte filled up to four: 4
    // + 8 + 4 + 4 = 20.
    AppendWord(bytes, 0);
    AppendFloats(bytes, { 0, 0 });
    AppendWord(bytes, 0);
    AppendBytes(bytes, { 0, 0, 0, 0 });
}

void AppendEmptyIntVector(std::vector<uint8_t>& bytes)
{
    // The integer kind has no range or start, which makes it 8 bytes shorter.
    AppendWord(bytes, 0);
    AppendWord(bytes, 0);
    AppendBytes(bytes, { 0, 0, 0, 0 });
}

// Mirrors the stored order of the float kind. The padding after the data goes by the length of the
// whole stream, so it is only right if the vector is appended at its true place. From an aligned
// start, 5 data bytes are followed by 3 zeros.
void AppendPackedVector(std::vector<uint8_t>& bytes, const PackedBitVectorFloat& v)
{
    AppendWord(bytes, v.m_NumItems);
    AppendFloats(bytes, { v.m_Range, v.m_Start });
    AppendWord(bytes, (uint32_t)v.m_Data.size());
    bytes.insert(bytes.end(), v.m_Data.begin(), v.m_Data.end());
    while (bytes.size() % 4)
        bytes.push_back(0);
    AppendBytes(bytes, { v.m_BitSize, 0, 0, 0 });
}

// The same layout without range and start. The data length is the unpadded one, so the zeros after
// it are not counted.
void AppendPackedVector(std::vector<uint8_t>& bytes, const PackedBitVectorInt& v)
{
    AppendWord(bytes, v.m_NumItems);
    AppendWord(bytes, (uint32_t)v.m_Data.size());
    bytes.insert(bytes.end(), v.m_Data.begin(), v.m_Data.end());
    while (bytes.size() % 4)
        bytes.push_back(0);
    AppendBytes(bytes, { v.m_BitSize, 0, 0, 0 });
}

class MeshSerializationTest : public MeshTest
{
protected:
    // "Tri": three vertices with uv and colours, one list submesh, a bind
    // pose translated by (1, 2, 3), its collision triangles and usage flags 4.
    Mesh* Triangle()
    {
        // These corners give a box with centre (1, 2, 0) and extent (1, 2, 0), the six floats that
        // both AppendHead and AppendTail write.
        Mesh* mesh = NewMesh(Points({ 0, 0, 0, 2, 0, 0, 0, 4, 0 }), { 0, 1, 2 });
        mesh->SetName("Tri");
        const Vector2f uv[3] = { Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1) };
        mesh->SetUV(uv, 3);
        // Twelve different bytes, so that a swapped component or colour shows up in the stream.
        const ColorRGBA32 colors[3] = { ColorRGBA32(1, 2, 3, 4), ColorRGBA32(5, 6, 7, 8), ColorRGBA32(9, 10, 11, 12) };
        mesh->SetColorsRGBA32(colors, 3);
        Matrix4x4f pose;
        pose.SetTranslate(Vector3f(1, 2, 3));
        mesh->SetBindposes(&pose, 1);
        // Fills the collision indices and vertex count that AppendTail expects, so it has to come
        // after the geometry is set.
        mesh->RebuildCollisionTriangles();
        mesh->SetMeshUsageFlags(4);
        return mesh;
    }

    // What comes before the channels: name, flag, submeshes, compression level.
    static void AppendHead(std::vector<uint8_t>& bytes, int level)
    {
        // The name takes 8 bytes: a length word, three letters and one byte of padding. The damage
        // test counts its offsets from this.
        AppendString(bytes, "Tri");
        AppendWord(bytes, 1);
        AppendWord(bytes, 1);
        // In stored order: firstByte 0, indexCount 3, isTriStrip 0, triangleCount 1, firstVertex
        // 0, vertexCount 3. With the box after them a submesh takes 24 + 24 = 48 bytes.
        for (uint32_t word : { 0u, 3u, 0u, 1u, 0u, 3u })
            AppendWord(bytes, word);
        AppendFloats(bytes, { 1, 2, 0, 1, 2, 0 });
        // The compression byte, then the align.
        AppendBytes(bytes, { level, 0, 0, 0 });
    }

    // The bind pose, row by row: memory indices 0, 4, 8, 12, 1, ...
    static void AppendBindPose(std::vector<uint8_t>& bytes)
    {
        // One matrix follows. The translation 1, 2, 3 stands at the end of the first three rows.
        AppendWord(bytes, 1);
        AppendFloats(bytes, { 1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1 });
    }

    static void AppendTail(std::vector<uint8_t>& bytes)
    {
        // The mesh's own box, then the colours with their count, the collision indices, the
        // collision vertex count and the usage flags. Collision indices take a full word each even
        // when the index buffer is 16-bit.
        AppendFloats(bytes, { 1, 2, 0, 1, 2, 0 });
        AppendWord(bytes, 3);
        AppendBytes(bytes, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 });
        AppendWord(bytes, 3);
        for (uint32_t index : { 0u, 1u, 2u })
            AppendWord(bytes, index);
        AppendWord(bytes, 3);
        AppendWord(bytes, 4);
    }

    // Reads into a new mesh, which the caller has to destroy.
    Mesh* ReadBack(std::vector<uint8_t>& bytes)
    {
        Mesh* mesh = NewMesh();
        ReadObjectFromVector(*mesh, bytes);
        return mesh;
    }
};

std::string DescribeNode(const TypeTree& node)
{
    // Gives one comparable line per node, such as "int m_Use16BitIndices v1 0x1". Children are not
    // included.
    return node.m_Type + " " + node.m_Name + FormatString(" v%d %#x", node.m_Version, node.m_MetaFlag);
}

// Finds a direct child only, so deeper nodes need nested calls. The pointer refers into the tree
// itself and lasts only as long as the tree is left unchanged.
const TypeTree* Child(const TypeTree& node, const std::string& name)
{
    for (const TypeTree& child : node.m_Children)
        if (child.m_Name == name)
            return &child;
    return nullptr;
}

std::vector<std::string> ChildNames(const TypeTree& node)
{
    std::vector<std::string> names;
    for (const TypeTree& child : node.m_Children)
        names.push_back(child.m_Type + " " + child.m_Name);
    return names;
}
} // namespace

// The expected bytes are laid by hand, so a change of field order, width or padding fails here.
// Reading them back and writing again must give the same bytes, which also covers fields without a
// check of their own.
TEST_F(MeshSerializationTest, PlainStreamIsByteExact)
{
    Mesh* mesh = Triangle();
    std::vector<uint8_t> expected;
    AppendHead(expected, 0);
    // An index buffer of 6 bytes is followed by 2 zero bytes.
    AppendWord(expected, 6);
    // The indices 0, 1, 2 as 16-bit values, low byte first, then the padding.
    AppendBytes(expected, { 0, 0, 1, 0, 2, 0, 0, 0 });
    AppendWord(expected, 3);
    AppendFloats(expected, { 0, 0, 0, 2, 0, 0, 0, 4, 0 });
    AppendWord(expected, 0);  // skin
    AppendBindPose(expected);
    AppendWord(expected, 3);
    AppendFloats(expected, { 0, 0, 1, 0, 0, 1 });
    AppendWord(expected, 0);  // uv2
    AppendWord(expected, 0);  // tangents
    AppendWord(expected, 0);  // normals
    // The packed vectors are written even for a plain mesh, five of the float kind and five of the
    // integer kind: 5 * 20 + 5 * 12 = 160 bytes.
    for (int i = 0; i < 5; ++i)
        AppendEmptyFloatVector(expected);
    for (int i = 0; i < 5; ++i)
        AppendEmptyIntVector(expected);
    AppendTail(expected);

    std::vector<uint8_t> bytes;
    WriteObjectToVector(*mesh, bytes);
    EXPECT_EQ(bytes, expected);

    Mesh* back = ReadBack(bytes);
    EXPECT_STREQ(back->GetName(), "Tri");
    EXPECT_EQ(back->GetVertices()[2], Vector3f(0, 4, 0));
    EXPECT_EQ(back->GetUV()[1], Vector2f(1, 0));
    EXPECT_EQ(back->GetColors()[2], ColorRGBA32(9, 10, 11, 12));
    EXPECT_EQ(back->GetBindposes()[0].GetPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(AllIndices(*back), (std::vector<uint32_t>{ 0, 1, 2 }));
    EXPECT_EQ(back->GetSubMesh(0).triangleCount, 1u);
    EXPECT_EQ(back->GetBounds().GetCenter(), Vector3f(1, 2, 0));
    EXPECT_EQ(back->GetCollisionVertexCount(), 3);
    EXPECT_EQ(back->GetMeshUsageFlags(), 4);
    std::vector<uint8_t> again;
    WriteObjectToVector(*back, again);
    EXPECT_EQ(again, expected);
    DestroySingleObject(mesh);
    DestroySingleObject(back);
}

TEST_F(MeshSerializationTest, CompressedStreamIsByteExact)
{
    Mesh* mesh = Triangle();
    mesh->SetMeshCompression(1);
    CompressedMesh packed;
    // Packed separately at the same level as the mesh. The comparison thus tests where the packed
    // data lies in the stream, not the packing itself; the values read back below cover that.
    packed.Pack(*mesh, 1);
    std::vector<uint8_t> expected;
    AppendHead(expected, 1);
    // Every plain channel empty (the index buffer still aligned), the bind pose as it is.
    AppendWord(expected, 0);
    AppendWord(expected, 0);
    AppendWord(expected, 0);
    AppendBindPose(expected);
    // Both uv sets, tangents and normals.
    for (int i = 0; i < 4; ++i)
        AppendWord(expected, 0);
    // The same order as the empty vectors of the plain stream: five floats, then five integers.
    AppendPackedVector(expected, packed.m_Vertices);
    AppendPackedVector(expected, packed.m_UV);
    AppendPackedVector(expected, packed.m_BindPoses);
    AppendPackedVector(expected, packed.m_Normals);
    AppendPackedVector(expected, packed.m_Tangents);
    AppendPackedVector(expected, packed.m_Weights);
    AppendPackedVector(expected, packed.m_NormalSigns);
    AppendPackedVector(expected, packed.m_TangentSigns);
    AppendPackedVector(expected, packed.m_BoneIndices);
    AppendPackedVector(expected, packed.m_Triangles);
    // Colours stay plain.
    AppendTail(expected);

    // Items are single numbers, not elements: 3 positions of 3 coordinates make 9, 3 uvs of 2 make
    // 6.
    EXPECT_EQ(packed.m_Vertices.m_NumItems, 9u);
    EXPECT_EQ(packed.m_UV.m_NumItems, 6u);
    EXPECT_EQ(packed.m_Triangles.m_NumItems, 3u);
    std::vector<uint8_t> bytes;
    WriteObjectToVector(*mesh, bytes);
    EXPECT_EQ(bytes, expected);

    Mesh* back = ReadBack(bytes);
    ASSERT_EQ(back->GetVertexCount(), 3u);
    // The tolerance is one step of a range of 4, the largest extent of the triangle, cut into 2^20
    // - 1 parts: about 0.0000038.
    EXPECT_NEAR(back->GetVertices()[1].x, 2.0f, 4.0f / ((1 << 20) - 1));
    EXPECT_NEAR(back->GetVertices()[2].y, 4.0f, 4.0f / ((1 << 20) - 1));
    EXPECT_NEAR(back->GetUV()[2].y, 1.0f, 1e-4f);
    EXPECT_EQ(back->GetColors()[1], ColorRGBA32(5, 6, 7, 8)) << "colours exactly";
    EXPECT_EQ(back->GetBindposes()[0].GetPosition(), Vector3f(1, 2, 3)) << "bind poses exactly";
    // Indices are packed as integers and must come back exactly.
    EXPECT_EQ(AllIndices(*back), (std::vector<uint32_t>{ 0, 1, 2 }));
    EXPECT_EQ(back->GetSubMeshCount(), 1u);
    EXPECT_EQ(back->GetMeshCompression(), 1);
    DestroySingleObject(mesh);
    DestroySingleObject(back);
}

TEST_F(MeshSerializationTest, TypeTree)
{
    Mesh* mesh = Triangle();
    TypeTree tree;
    GenerateTypeTree(*mesh, tree);
    EXPECT_EQ(DescribeNode(tree), "Mesh Base v5 0x8000");
    std::vector<std::string> top;
    for (const TypeTree& child : tree.m_Children)
        top.push_back(DescribeNode(child));
    // The order matters as much as the names: it is the order in which the stream tests lay out
    // the fields.
    EXPECT_EQ(top, (std::vector<std::string>{
                       "string m_Name v1 0x8001", "int m_Use16BitIndices v1 0x1", "vector m_SubMeshes v1 0x1",
                       "UInt8 m_MeshCompression v1 0x4001", "vector m_IndexBuffer v1 0x8001", "vector m_Vertices v1 0x1",
                       "vector m_Skin v1 0x1", "vector m_BindPose v1 0x1", "vector m_UV v1 0x1", "vector m_UV1 v1 0x1",
                       "vector m_Tangents v1 0x1", "vector m_Normals v1 0x4001", "CompressedMesh m_CompressedMesh v1 0x8001",
                       "AABB m_LocalAABB v1 0x1", "vector m_Colors v1 0x1", "vector m_CollisionTriangles v1 0x1",
                       "int m_CollisionVertexCount v1 0x1", "int m_MeshUsageFlags v1 0x1" }));

    // A vector's node holds "Array", whose "data" child describes one element; this returns that
    // element's first field. The element must have children, as front() of an empty list is
    // undefined.
    auto element = [&](const char* field) { return &Child(*Child(*Child(tree, field), "Array"), "data")->m_Children.front(); };
    EXPECT_EQ(ChildNames(*Child(*Child(*Child(tree, "m_SubMeshes"), "Array"), "data")),
              (std::vector<std::string>{ "UInt32 firstByte", "UInt32 indexCount", "UInt32 isTriStrip", "UInt32 triangleCount",
                                         "UInt32 firstVertex", "UInt32 vertexCount", "AABB localAABB" }));
    EXPECT_EQ(ChildNames(*Child(*Child(*Child(tree, "m_Skin"), "Array"), "data")),
              (std::vector<std::string>{ "float weight[0]", "float weight[1]", "float weight[2]", "float weight[3]",
                                         "int boneIndex[0]", "int boneIndex[1]", "int boneIndex[2]", "int boneIndex[3]" }));
    // The entries run row by row, at row * 4 + column: e01 is at 1, e10 at 4 and e33 at 15.
    const std::vector<std::string> matrix = ChildNames(*Child(*Child(*Child(tree, "m_BindPose"), "Array"), "data"));
    ASSERT_EQ(matrix.size(), 16u);
    EXPECT_EQ(matrix[1], "float e01");
    EXPECT_EQ(matrix[4], "float e10");
    EXPECT_EQ(matrix[15], "float e33");
    // The mask picks out a single bit, so the other flags of the node are not compared here.
    EXPECT_EQ(Child(*Child(*Child(tree, "m_Tangents"), "Array"), "data")->m_MetaFlag & 0x2000, 0x2000u) << "Vector4f";
    EXPECT_EQ(Child(*Child(*Child(tree, "m_Vertices"), "Array"), "data")->m_MetaFlag & 0x2000, 0x2000u) << "Vector3f";
    EXPECT_EQ(Child(*Child(*Child(tree, "m_Colors"), "Array"), "data")->m_Type, "ColorRGBA");
    EXPECT_EQ(element("m_Colors")->m_Name, "rgba");
    EXPECT_EQ(ChildNames(*Child(tree, "m_CompressedMesh")),
              (std::vector<std::string>{ "PackedBitVector m_Vertices", "PackedBitVector m_UV", "PackedBitVector m_BindPoses",
                                         "PackedBitVector m_Normals", "PackedBitVector m_Tangents",
                                         "PackedBitVector m_Weights", "PackedBitVector m_NormalSigns",
                                         "PackedBitVector m_TangentSigns", "PackedBitVector m_BoneIndices",
                                         "PackedBitVector m_Triangles" }));
    // The two kinds of packed vector differ in the tree as in the stream: the integer kind has no
    // m_Range and m_Start.
    EXPECT_EQ(ChildNames(*Child(*Child(tree, "m_CompressedMesh"), "m_Vertices")),
              (std::vector<std::string>{ "UInt32 m_NumItems", "float m_Range", "float m_Start", "vector m_Data", "UInt8 m_BitSize" }));
    EXPECT_EQ(ChildNames(*Child(*Child(tree, "m_CompressedMesh"), "m_Triangles")),
              (std::vector<std::string>{ "UInt32 m_NumItems", "vector m_Data", "UInt8 m_BitSize" }));
    EXPECT_EQ(ChildNames(*Child(tree, "m_LocalAABB")), (std::vector<std::string>{ "Vector3f m_Center", "Vector3f m_Extent" }));

    // The same tree whatever the compression level.
    mesh->SetMeshCompression(2);
    // The plain channels stay in the tree although a compressed mesh writes them empty, since the
    // tree describes the layout and not the contents. Only the top-level nodes are compared.
    TypeTree compressedTree;
    GenerateTypeTree(*mesh, compressedTree);
    std::vector<std::string> compressedTop;
    for (const TypeTree& child : compressedTree.m_Children)
        compressedTop.push_back(DescribeNode(child));
    EXPECT_EQ(compressedTop, top);
    DestroySingleObject(mesh);
}

TEST_F(MeshSerializationTest, PostLoadUploadsEveryAvailableChannel)
{
    Mesh* mesh = Triangle();
    std::vector<uint8_t> bytes;
    WriteObjectToVector(*mesh, bytes);
    Mesh* back = ReadBack(bytes);
    EXPECT_TRUE(back->IsVertexDataDirty()) << "reading sets the data as new";
    // Drops the calls recorded so far, so that the counts below belong to PostLoad alone.
    m_Device.ClearCalls();
    back->PostLoad(1);
    EXPECT_FALSE(back->IsVertexDataDirty());
    EXPECT_FALSE(back->IsIndexDataDirty());
    // The triangle has positions, colours and one uv set. It has no normals or tangents, so no
    // other channel may appear.
    EXPECT_EQ(back->GetChannelsInVBO(), (uint32_t)(kChannelMaskVertex | kChannelMaskColor | kChannelMaskTexCoord0));
    EXPECT_EQ(m_Device.CountCalls("VBO.UpdateVertexData"), 1);
    EXPECT_EQ(m_Device.CountCalls("VBO.UpdateIndexData"), 1);

    // Reading a mesh that already holds an uploaded buffer marks its data new again.
    ReadObjectFromVector(*back, bytes);
    m_Device.ClearCalls();
    back->PostLoad(1);
    EXPECT_EQ(m_Device.CountCalls("VBO.UpdateVertexData"), 1);

    // A single vertex without indices: PostLoad has nothing to draw from it, and both dirty flags
    // must stay set.
    Mesh* noIndices = NewMesh(Points({ 0, 0, 0 }));
    WriteObjectToVector(*noIndices, bytes);
    Mesh* readNoIndices = ReadBack(bytes);
    readNoIndices->PostLoad(1);
    EXPECT_TRUE(readNoIndices->IsVertexDataDirty()) << "nothing to upload";
    EXPECT_TRUE(readNoIndices->IsIndexDataDirty());
    for (Mesh* m : { mesh, back, noIndices, readNoIndices })
        DestroySingleObject(m);
}

TEST_F(MeshSerializationTest, InstancesOfACompressedMeshPassThroughPacking)
{
    Mesh* mesh = Triangle();
    mesh->SetMeshCompression(1);
    Mesh* instance = Mesh::InstantiateForOwner(mesh, nullptr);
    // mesh's owner is 0 like the caller's: the mesh itself.
    EXPECT_EQ(instance, mesh);
    MeshUser* owner = NewUser("owner");
    instance = Mesh::InstantiateForOwner(mesh, owner);
    // The ASSERT matters for the cleanup: if both names meant one mesh, it would be destroyed
    // twice below.
    ASSERT_NE(instance, mesh);
    EXPECT_EQ(instance->GetMeshCompression(), 1);
    EXPECT_NE(instance->GetVertices()[1].x, 0.0f);
    // The tolerance leaves room for packing: at 20 bits a range of 4 has steps of about 0.0000038,
    // well under 0.00001.
    EXPECT_NEAR(instance->GetVertices()[1].x, 2.0f, 1e-5f);
    EXPECT_EQ(instance->GetColors()[0], ColorRGBA32(1, 2, 3, 4));
    DestroySingleObject(instance);
    DestroySingleObject(mesh);
    DestroySingleObject(owner);
}

// Patches single bytes of a good stream and checks both the logged message and what is left of the
// mesh. In the table's damaged cases the geometry is emptied; the last part shows that channels of
// the wrong length are dropped while the rest is kept.
TEST_F(MeshSerializationTest, DamagedMeshesAreRepairedAfterReading)
{
    // Each case writes a mesh left inconsistent by hand-made bytes.
    struct Case
    {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        // Part of the one expected log message, or nullptr if reading must log nothing.
        const char* logged;
        size_t vertices, uv, colors, indices;
    };
    // Offsets into the plain stream of Triangle(): see PlainStreamIsByteExact.
    const size_t kSubMeshStart = 8 + 4 + 4;          // after name, flag, submesh count
    // One submesh of 48 bytes and the padded compression byte lie between. The offsets come to 16
    // for the submesh, 68 for the index buffer's size and 72 for its data.
    const size_t kIndexBufferStart = kSubMeshStart + 48 + 4;
    const size_t kIndexData = kIndexBufferStart + 4;
    // Each patch sets the low byte of a value. Index 3 is one past vertices 0 to 2. An indexCount
    // of 4 needs 8 bytes of a 6-byte buffer. Starting at byte 1 with 2 indices ends at byte 5,
    // which fits, so only the misaligned start is wrong. A size of 5 is still padded to 8, so
    // later fields keep their places, and the count of 2 keeps the submesh inside the buffer,
    // leaving the partial index as the only damage.
    const Case cases[] = {
        { "as written", [](std::vector<uint8_t>&) {}, nullptr, 3, 3, 3, 3 },
        { "an index past the vertices", [&](std::vector<uint8_t>& b) { b[kIndexData + 2] = 3; },
          "indices of vertices it does not have", 0, 0, 0, 0 },
        { "a submesh past the index buffer", [&](std::vector<uint8_t>& b) { b[kSubMeshStart + 4] = 4; },
          "submeshes outside its index buffer", 0, 0, 0, 0 },
        { "a submesh starting inside an index", [&](std::vector<uint8_t>& b) { b[kSubMeshStart] = 1; b[kSubMeshStart + 4] = 2; },
          "submeshes outside its index buffer", 0, 0, 0, 0 },
        { "an index buffer of 5 bytes",
          [&](std::vector<uint8_t>& b) { b[kIndexBufferStart] = 5; b[kSubMeshStart + 4] = 2; },
          "partial indices", 0, 0, 0, 0 },
    };
    for (const Case& test : cases)
    {
        // A new mesh and stream for each case, so that no damage carries over.
        Mesh* mesh = Triangle();
        std::vector<uint8_t> bytes;
        WriteObjectToVector(*mesh, bytes);
        test.damage(bytes);
        // Opened just before the read, so messages from building and writing the mesh are not
        // counted.
        LogCapture log;
        Mesh* back = ReadBack(bytes);
        if (test.logged == nullptr)
        {
            EXPECT_EQ(log.Count(), 0u) << test.what;
        }
        else
        {
            // Stops before Entries()[0] is touched if nothing was logged.
            ASSERT_EQ(log.Count(), 1u) << test.what;
            EXPECT_NE(log.Entries()[0].message.find(test.logged), std::string::npos) << log.Entries()[0].message;
            EXPECT_EQ(log.Entries()[0].file, "Runtime/Filters/Mesh/LodMesh");
        }
        EXPECT_EQ(back->GetVertexCount(), test.vertices) << test.what;
        EXPECT_EQ(back->GetUV().size(), test.uv) << test.what;
        EXPECT_EQ(back->GetColors().size(), test.colors) << test.what;
        EXPECT_EQ(back->GetTotalIndexCount(), test.indices) << test.what;
        // Even a mesh emptied after reading has one submesh, not zero.
        EXPECT_EQ(back->GetSubMeshCount(), 1u) << test.what;
        // No check follows; PostLoad just has to get through a mesh without geometry.
        back->PostLoad(1);
        DestroySingleObject(mesh);
        DestroySingleObject(back);
    }

    // A channel of the wrong length is dropped alone.
    Mesh* mesh = Triangle();
    // Normals are added so that three optional channels, with uv and colours, have 3 elements.
    const Vector3f normals[3] = { Vector3f::zAxis, Vector3f::zAxis, Vector3f::zAxis };
    mesh->SetNormals(normals, 3);
    std::vector<uint8_t> bytes;
    WriteObjectToVector(*mesh, bytes);
    // Grow the position array by one vertex: the other channels no longer fit.
    const size_t verticesAt = kIndexData + 8;
    std::vector<uint8_t> grown(bytes.begin(), bytes.begin() + verticesAt);
    AppendWord(grown, 4);
    // Skips the old count word and copies the three old positions, 3 * 12 = 36 bytes. The fourth
    // position goes in behind them, and everything after moves along unchanged.
    grown.insert(grown.end(), bytes.begin() + verticesAt + 4, bytes.begin() + verticesAt + 4 + 36);
    AppendFloats(grown, { 7, 7, 7 });
    grown.insert(grown.end(), bytes.begin() + verticesAt + 4 + 36, bytes.end());
    LogCapture log;
    Mesh* back = ReadBack(grown);
    EXPECT_EQ(back->GetVertexCount(), 4u);
    EXPECT_TRUE(back->GetNormals().empty());
    EXPECT_TRUE(back->GetUV().empty());
    EXPECT_TRUE(back->GetColors().empty());
    EXPECT_EQ(AllIndices(*back), (std::vector<uint32_t>{ 0, 1, 2 })) << "the indices still fit";
    // One message each for normals, uv and colours. The channels that were empty before log
    // nothing.
    EXPECT_EQ(log.Count(), 3u);
    EXPECT_TRUE(log.Contains("The mesh 'Tri' was read with 3 normals for its 4 vertices; they are dropped."));
    DestroySingleObject(mesh);
    DestroySingleObject(back);
}
