// Meshes in bundles: the text form, the generated primitives, and mesh
// objects written by the builder and read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Tests/Tools/DataBuilder/DataBuilderTestSupport.h"
#include "Tools/DataBuilder/MeshSources.h"

namespace
{
// A unit square that uses every section except uv2, with comments on a line of their own and
// behind a row. A weights row holds four weights and then four bone indices. The strip 0 2 1 1 1
// has three windows, of which (0, 2, 1) alone is a real triangle; the repeated 1s make the other
// two degenerate.
const char* const kTwoSubmeshes = R"(# a comment
vertices
  0 0 0
  1 0 0   # another
  1 1 0
  0 1 0
normals
  0 0 -1
  0 0 -1
  0 0 -1
  0 0 -1
uv
  0 0
  1 0
  1 1
  0 1
colors
  255 0 0 255
  0 255 0 255
  0 0 255 255
  1 2 3 4
submesh
  0 3 2
submesh strip
  0 2 1 1 1
weights
  1 0 0 0 0 0 0 0
  0.5 0.5 0 0 0 1 0 0
  1 0 0 0 1 0 0 0
  1 0 0 0 1 0 0 0
bindposes
  1 0 0 5  0 1 0 6  0 0 1 7  0 0 0 1
)";
} // namespace

// Follows one text through both steps: ParseMeshSource into plain arrays, then FillMeshFromSource
// into a Mesh.
TEST(MeshSource, TextFormReadsEverySection)
{
    MeshSource source;
    std::string error;
    ASSERT_TRUE(ParseMeshSource(kTwoSubmeshes, "two.mesh.txt", source, &error)) << error;
    EXPECT_EQ(source.vertices.size(), 4u);
    EXPECT_EQ(source.vertices[1], Vector3f(1, 0, 0));
    EXPECT_EQ(source.normals[3], Vector3f(0, 0, -1));
    EXPECT_EQ(source.uv[2], Vector2f(1, 1));
    EXPECT_EQ(source.colors[3], ColorRGBA32(1, 2, 3, 4));
    ASSERT_EQ(source.submeshes.size(), 2u);
    EXPECT_FALSE(source.submeshes[0].strip);
    EXPECT_EQ(source.submeshes[0].indices, (std::vector<uint32_t>{ 0, 3, 2 }));
    EXPECT_TRUE(source.submeshes[1].strip);
    EXPECT_EQ(source.submeshes[1].indices, (std::vector<uint32_t>{ 0, 2, 1, 1, 1 }));
    EXPECT_EQ(source.weights[1].weight[1], 0.5f);
    EXPECT_EQ(source.weights[1].boneIndex[1], 1);
    ASSERT_EQ(source.bindposes.size(), 1u);
    // The translation stands at the end of the first three rows. Reading the 16 numbers column by
    // column would put it in the bottom row and lose the position.
    EXPECT_EQ(source.bindposes[0].GetPosition(), Vector3f(5, 6, 7)) << "written row by row";

    Mesh* mesh = Object::Produce<Mesh>();
    ASSERT_TRUE(FillMeshFromSource(source, *mesh, &error)) << error;
    EXPECT_EQ(mesh->GetSubMeshCount(), 2u);
    EXPECT_NE(mesh->GetSubMesh(1).isTriStrip, 0u);
    // Five strip indices span three windows, and the two degenerate ones are not counted.
    EXPECT_EQ(mesh->GetSubMesh(1).triangleCount, 1u);
    EXPECT_EQ(mesh->GetBounds().GetCenter(), Vector3f(0.5f, 0.5f, 0));
    // Three indices from the list and three from the strip's one real triangle.
    EXPECT_EQ(mesh->GetCollisionTriangles().size(), 6u) << "both submeshes' triangles";
    EXPECT_EQ(mesh->GetBoneWeights().size(), 4u);
    EXPECT_EQ(mesh->GetBindposes().size(), 1u);
    DestroySingleObject(mesh);
}

// Messages are compared whole, position included. The cases cover short rows, data before a
// section, unknown sections, numbers that do not parse or overflow, and values out of range. With
// a single vertex, 0 is the one valid index, so naming 1 is refused.
TEST(MeshSource, TextFormRefusals)
{
    const RefusalCase cases[] = {
        { "vertices\n  0 0\n", "m.txt:2: a row of vertices holds 3 numbers, not 2" },
        { "  0 0 0\n", "m.txt:1: '0' is not a section (vertices, normals, uv, uv2, colors, submesh, weights, bindposes)" },
        { "triangles\n", "m.txt:1: 'triangles' is not a section (vertices, normals, uv, uv2, colors, submesh, weights, bindposes)" },
        { "vertices\n  0 0 x\n", "m.txt:2: 'x' is not a number" },
        { "vertices\n  0 0 1e999\n", "m.txt:2: '1e999' is not a number" },
        { "vertices extra\n", "m.txt:1: unexpected text after 'vertices'" },
        { "colors\n  0 0 256 0\n", "m.txt:2: 256 is not a colour byte (0-255)" },
        { "submesh fan\n", "m.txt:1: a submesh is a list or a 'strip', not 'fan'" },
        { "vertices\n  0 0 0\nsubmesh\n  0 0 -1\n", "m.txt:4: -1 is not a vertex index" },
        { "vertices\n  0 0 0\nsubmesh strip\n  0 0 1.5\n", "m.txt:4: 1.5 is not a vertex index" },
        { "vertices\n  0 0 0\nsubmesh\n  0 0 1\n", "m.txt:4: a submesh names vertex 1 of 1" },
        { "weights\n  1 0 0 0 -2 0 0 0\n", "m.txt:2: -2 is not a bone index" },
    };
    for (const RefusalCase& test : cases)
    {
        MeshSource source;
        // Filled beforehand, so the emptiness check below shows that a refusal clears the output
        // and does not merely leave it untouched.
        source.vertices.push_back(Vector3f::one);
        std::string error;
        EXPECT_FALSE(ParseMeshSource(test.text, "m.txt", source, &error)) << test.text;
        EXPECT_EQ(error, test.message) << test.text;
        EXPECT_TRUE(source.vertices.empty()) << "a refused text leaves no half-read mesh";
    }
}

// Checks the counts, winding and normals of the generated shapes, and that a Mesh accepts them.
TEST(MeshSource, PrimitivesFaceOutwardWithTheirNormals)
{
    struct Case
    {
        const char* name;
        size_t vertices, triangles;
        Vector3f center;  // inside the shape, for the closed ones
        bool closed;
        bool skinned;
    };
    // Round shapes have 24 segments and need 25 vertices a ring, because the seam is repeated. The
    // sphere's 17 rings make 16 bands of 48 triangles; less the 48 that would collapse at the
    // poles, that is 720 = 24 * 30. The cylinder adds two caps of 25 rim vertices and a centre.
    const Case cases[] = {
        { "quad", 4, 2, Vector3f::zero, false, false },        { "plane", 121, 200, Vector3f::zero, false, false },
        { "cube", 24, 12, Vector3f::zero, true, false },       { "sphere", 25 * 17, 24 * 30, Vector3f::zero, true, false },
        { "bar", 45, 64, Vector3f(0, 1, 0), false, true },
        { "cylinder", 2 * 25 + 2 * 26, 2 * 24 + 2 * 24, Vector3f::zero, true, false },
        { "capsule", 18 * 25, 17 * 24 * 2 - 2 * 24, Vector3f::zero, true, false },
    };
    for (const Case& test : cases)
    {
        MeshSource source;
        ASSERT_TRUE(MakePrimitiveMesh(test.name, source)) << test.name;
        ASSERT_EQ(source.vertices.size(), test.vertices) << test.name;
        ASSERT_EQ(source.normals.size(), test.vertices) << test.name;
        ASSERT_EQ(source.submeshes.size(), 1u) << test.name;
        const std::vector<uint32_t>& indices = source.submeshes[0].indices;
        // Fatal, because the loop below reads indices in threes and relies on the count being a
        // multiple of three.
        ASSERT_EQ(indices.size(), test.triangles * 3) << test.name;
        for (size_t t = 0; t < indices.size(); t += 3)
        {
            const Vector3f& a = source.vertices[indices[t]];
            const Vector3f& b = source.vertices[indices[t + 1]];
            const Vector3f& c = source.vertices[indices[t + 2]];
            // Clockwise seen from outside: this cross product points out.
            const Vector3f face = Cross(b - a, c - a);
            // Two equal corners give a zero cross product, as a quad at a pole would if it were
            // not cut to a single triangle.
            ASSERT_GT(Magnitude(face), 0.0f) << test.name << ": triangle " << t / 3 << " is degenerate";
            // The sum is not normalised, since just the sign of the dot product is used.
            const Vector3f normal = source.normals[indices[t]] + source.normals[indices[t + 1]] + source.normals[indices[t + 2]];
            EXPECT_GT(Dot(face, normal), 0.0f) << test.name << ": triangle " << t / 3 << " faces away from its normals";
            // A check that does not rely on the stored normals: the triangle's middle, seen from a
            // point inside, must lie on the side its face points to. Open shapes have no inside to
            // measure from.
            if (test.closed)
            {
                EXPECT_GT(Dot(face, (a + b + c) / 3.0f - test.center), 0.0f) << test.name << ": triangle " << t / 3;
            }
        }
        // Works both ways: a skinned shape must have weights, and the others must have none.
        EXPECT_EQ(!source.weights.empty(), test.skinned) << test.name;
        std::string error;
        Mesh* mesh = Object::Produce<Mesh>();
        EXPECT_TRUE(FillMeshFromSource(source, *mesh, &error)) << test.name << ": " << error;
        DestroySingleObject(mesh);
    }
    MeshSource bar;
    ASSERT_TRUE(MakePrimitiveMesh("bar", bar));
    EXPECT_EQ(bar.bindposes.size(), 2u);
    // Assumes that the first vertex is at the foot and the last at the top.
    EXPECT_EQ(bar.weights.front().weight[0], 1.0f) << "the foot follows the lower bone";
    EXPECT_EQ(bar.weights.back().weight[1], 1.0f) << "the top follows the upper bone";
    MeshSource none;
    // An unknown name is reported through the return value.
    EXPECT_FALSE(MakePrimitiveMesh("torus", none));
}

// Takes meshes all the way from a description on disk to a loaded bundle, from a text file and
// from a primitive.
TEST(MeshSource, BundlesCarryMeshes)
{
    TemporaryFolder folder;
    {
        // The inner scope closes the stream, so the file is complete before the builder reads it.
        std::ofstream out(folder.Path() + "/two.mesh.txt");
        out << kTwoSubmeshes;
    }
    const std::string description = folder.Path() + "/meshes.bundle.txt";
    {
        std::ofstream out(description);
        // The objects get the local IDs 1, 2 and 3 in this order. PlainBox is the uncompressed
        // twin of Packed and serves for comparing sizes. two.mesh.txt is named relative to the
        // description's folder, not to the output folder.
        out << "file \"sharedassets0.assets\"\n"
               "object Mesh name=Plain mesh=\"two.mesh.txt\"\n"
               "  m_Name = \"Two\"\n"
               "object Mesh name=Packed mesh=cube compression=3 usage=6\n"
               "  m_Name = \"Box\"\n"
               "object Mesh name=PlainBox mesh=cube\n";
    }
    BundleDescription bundle;
    std::string error;
    ASSERT_TRUE(ParseBundleDescriptionFile(description, bundle, &error)) << error;
    ASSERT_TRUE(BuildBundle(bundle, folder.Path() + "/out", &error)) << error;
    LoadedBundle loaded(folder.Path() + "/out/Data", { "sharedassets0.assets" });
    ASSERT_TRUE(loaded.IsOpen());
    Mesh* plain = loaded.Get<Mesh>("sharedassets0.assets", 1);
    Mesh* packed = loaded.Get<Mesh>("sharedassets0.assets", 2);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(packed, nullptr);
    EXPECT_STREQ(plain->GetName(), "Two");
    EXPECT_EQ(plain->GetVertexCount(), 4u);
    EXPECT_EQ(plain->GetColors()[3], ColorRGBA32(1, 2, 3, 4));
    EXPECT_EQ(plain->GetSubMeshCount(), 2u);
    EXPECT_EQ(plain->GetMeshCompression(), 0);
    EXPECT_STREQ(packed->GetName(), "Box");
    EXPECT_EQ(packed->GetMeshCompression(), 3);
    EXPECT_EQ(packed->GetMeshUsageFlags(), 6);
    EXPECT_EQ(packed->GetVertexCount(), 24u);
    // 12 triangles of 3 indices; compression must not change the counts.
    EXPECT_EQ(packed->GetTotalIndexCount(), 36u);
    EXPECT_EQ(packed->GetCollisionTriangles().size(), 36u);
    // Stored compressed, the same cube takes well under its plain size.
    const size_t packedSize = loaded.StoredBytes("sharedassets0.assets", 2).size();
    const size_t plainSize = loaded.StoredBytes("sharedassets0.assets", 3).size();
    // Whole-number form of packedSize < 0.7 x plainSize.
    EXPECT_LT(packedSize * 10, plainSize * 7) << packedSize << " bytes against " << plainSize;
}

// Refusals that depend on the bundle: options on the object line and mesh sources that cannot be
// had. The options offered depend on the object's type, so the Transform's message lists two and
// the Mesh's lists five.
TEST(MeshSource, BundleRefusals)
{
    const RefusalCase cases[] = {
        { "file \"a\"\nobject Mesh mesh=torus\n", "test.txt:2: unknown primitive 'torus' (quad, plane, cube, sphere, bar, cylinder or capsule)" },
        { "file \"a\"\nobject Mesh mesh=\"no-such.mesh.txt\"\n", "test.txt:2: no-such.mesh.txt: cannot be read" },
        { "file \"a\"\nobject Mesh compression=4\n", "test.txt:2: a compression level lies between 0 and 3" },
        { "file \"a\"\nobject Mesh usage=-1\n", "test.txt:2: usage flags lie between 0 and 2147483647" },
        { "file \"a\"\nobject Transform mesh=cube\n", "test.txt:2: unknown object option 'mesh' (name= or id=)" },
        { "file \"a\"\nobject Mesh colour=1\n",
          "test.txt:2: unknown object option 'colour' (name=, id=, mesh=, compression= or usage=)" },
    };
    // BuildText returns the error text, which is compared whole, line number included.
    for (const RefusalCase& test : cases)
        EXPECT_EQ(BuildText(test.text), test.message) << test.text;
}

// Looks the meshes up by fixed ID and checks name, size and that normals and uv are there for
// every vertex.
TEST(MeshSource, TheDefaultResourcesCarryThePrimitiveMeshes)
{
    DefaultResources loaded;
    ASSERT_EQ("", loaded.Error());
    // Local IDs and names of the engine's table; sizes of the generated shapes.
    struct Row
    {
        int localID;
        const char* name;
        // Half the size along each axis: the sphere has a radius of 0.5, the capsule and cylinder
        // are 2 high, and the plane measures 10 x 10 with no height.
        Vector3f extent;
    };
    const Row rows[] = {
        { 10207, "New-Sphere.fbx", Vector3f(0.5f, 0.5f, 0.5f) },   { 10208, "New-Capsule.fbx", Vector3f(0.5f, 1, 0.5f) },
        { 10206, "New-Cylinder.fbx", Vector3f(0.5f, 1, 0.5f) },    { 10202, "Cube.fbx", Vector3f(0.5f, 0.5f, 0.5f) },
        { 10209, "New-Plane.fbx", Vector3f(5, 0, 5) },
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Mesh* mesh = loaded.Get<Mesh>(row.localID);
        ASSERT_NE(nullptr, mesh);
        EXPECT_STREQ(row.name, mesh->GetName());
        EXPECT_GT(mesh->GetVertexCount(), 0u);
        EXPECT_EQ(mesh->GetNormals().size(), mesh->GetVertexCount());
        EXPECT_EQ(mesh->GetUV().size(), mesh->GetVertexCount());
        // The tolerance allows for rounding in the generated round shapes.
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(row.extent[axis], mesh->GetBounds().GetExtent()[axis], 1e-5f) << "axis " << axis;
        // The shapes are centred on their origin, so the extents alone fix their bounds.
        EXPECT_NEAR(0.0f, Magnitude(mesh->GetBounds().GetCenter()), 1e-5f);
    }
}
