// The quad batch in the script host on a real mesh: the arrays that reach
// the native mesh after sequences of growth, adds in every plane and
// winding, placing, removal, hiding, showing, camera-facing placement and
// the draw-order moves, against arrays this file computes from the
// corner, uv and index rules; which arrays each frame hands the mesh, read
// by overwriting the native arrays between frames; the pixel conversions.
// Tests/Managed/Game/QuadBatchProbe.cs drives the batch.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Color.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Runtime/Shaders/ShaderAssetTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
// Initialising this namespace-scope constant runs the call during static initialisation, before
// main starts the test runner, so the script environment is asked for ahead of the first test. The
// tests here do not read the value.
const bool gEnvironment = AddGameScriptTestEnvironment();

// The probe answers in doubles, and a 32-bit instance ID fits a double exactly, so the cast back
// to int loses nothing. The dynamic_cast gives null when the object found is of another type,
// which MakeBatch turns into a test failure.
template<class T> T* ByID(double instanceID)
{
    return dynamic_cast<T*>(Object::FindInstanceInMemory((int)instanceID));
}

using Corners = std::array<Vector3f, 4>;

// The corners top-left, bottom-left, bottom-right, top-right of a quad of
// that size around the client's origin, in the batch's plane.
Corners PlaneCorners(int plane, float w, float h)
{
    // Half sizes, so that the quad is centred on the client. In plane 2 the width runs along z: a
    // 2 x 1 quad has x = 1 and y = 0.5 and its top-left corner is (0, 0.5, -1). Any plane other
    // than 1 and 2 falls through to XY.
    const float x = w / 2, y = h / 2;
    if (plane == 1)
        return { Vector3f(-x, 0, y), Vector3f(-x, 0, -y), Vector3f(x, 0, -y), Vector3f(x, 0, y) };
    if (plane == 2)
        return { Vector3f(0, y, -x), Vector3f(0, -y, -x), Vector3f(0, -y, x), Vector3f(0, y, x) };
    return { Vector3f(-x, y, 0), Vector3f(-x, -y, 0), Vector3f(x, -y, 0), Vector3f(x, y, 0) };
}

// The six indices of quad q in the winding.
std::array<uint32_t, 6> QuadIndices(int q, bool reversed)
{
    // Each quad owns four consecutive vertices, numbered as PlaneCorners lists them, and both
    // triangles share the diagonal from bottom-left (b + 1) to top-right (b + 3). Reversing swaps
    // the last two indices of each triangle: b, b + 1, b + 3 becomes b, b + 3, b + 1, which turns
    // the face round without moving a vertex.
    const uint32_t b = 4 * q;
    if (reversed)
        return { b, b + 3, b + 1, b + 3, b + 2, b + 1 };
    return { b, b + 1, b + 3, b + 3, b + 1, b + 2 };
}

// What the mesh should hold: per quad its four vertices, uvs and colour,
// and the draw order.
struct Expected
{
    bool reversed = false;
    std::vector<Corners> vertices;
    std::vector<std::array<Vector2f, 4>> uvs;
    std::vector<ColorRGBAf> colours;
    // Holds quad numbers in the order they are drawn. The other three vectors are indexed by quad
    // number, so a draw-order move changes this list and the triangles made from it while
    // vertices, uvs and colours stay where they are.
    std::vector<int> order;

    void Grow(int capacity)
    {
        // Does nothing when the capacity has not risen, so AddQuad can call it after every add.
        // Existing quads keep their contents and their places in the order.
        while ((int)vertices.size() < capacity)
        {
            // Has to come before the vertices grow, because the old size is the number of the new
            // quad. New quads go to the end of the draw order: growing from 2 to 4 appends 2 and
            // 3.
            order.push_back((int)vertices.size());
            vertices.push_back(Corners{});
            uvs.push_back({});
            colours.push_back(ColorRGBAf(1, 1, 1, 1));
        }
    }
    void SetUV(int q, Vector2f lowerLeft, Vector2f size)
    {
        // Lists the corners in PlaneCorners' order, top-left first, with v rising upwards. A lower
        // left of (0.25, 0.5) and a size of (0.25, 0.125) give (0.25, 0.625), (0.25, 0.5), (0.5,
        // 0.5) and (0.5, 0.625).
        uvs[q] = { Vector2f(lowerLeft.x, lowerLeft.y + size.y), lowerLeft, Vector2f(lowerLeft.x + size.x, lowerLeft.y),
                   Vector2f(lowerLeft.x + size.x, lowerLeft.y + size.y) };
    }
    std::vector<uint32_t> Triangles() const
    {
        // Follows the draw order, not the quad numbers. With the order 1, 0 in the normal winding
        // the list is 4, 5, 7, 7, 5, 6, 0, 1, 3, 3, 1, 2. Free and hidden quads keep their six
        // indices too; their corners coincide, so they cover no area.
        std::vector<uint32_t> t;
        for (int q : order)
            for (uint32_t i : QuadIndices(q, reversed))
                t.push_back(i);
        return t;
    }
};

// A recording device and the run-time shaders, so that materials made from
// shader text hold their textures.
class QuadBatchTest : public ShaderAssetTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, so the driver object and its probe are made with the
        // recording device already in place, and the script time is reset before the probe exists.
        ShaderAssetTest::SetUp();
        ResetScriptTime();
        m_Driver = NewActiveGameObject("Driver");
        m_Probe = AddTestScript(*m_Driver, "QuadBatchProbe");
    }
    void TearDown() override
    {
        // The driver goes before the base fixture is torn down, the reverse of the order in SetUp,
        // so the probe does not outlive what the base set up.
        DestroyTestGameObject(m_Driver);
        TakeGameTrace();
        ShaderAssetTest::TearDown();
    }
    std::vector<double> Call(const char* method, const std::vector<double>& arguments = {})
    {
        // Every argument and answer crosses to the script as a double; flags travel as 0 or 1, and
        // quads and clients as their numbers. The order of the values is a contract with the C#
        // probe that the compiler cannot check.
        return CallScriptProbe(*m_Probe, method, arguments);
    }
    // A batch with these settings; the mesh is found by its instance ID.
    void MakeBatch(int block, int plane = 0, bool reversed = false, bool automaticBounds = false, bool tracking = false,
                   int textureWidth = 0, int textureHeight = 0)
    {
        const std::vector<double> ids = Call("Make", { (double)block, (double)plane, reversed ? 1.0 : 0.0, automaticBounds ? 1.0 : 0.0,
                                                       tracking ? 1.0 : 0.0, (double)textureWidth, (double)textureHeight });
        // The ASSERT macros leave the function with a plain return, which is why this helper
        // returns void and hands its results over in members.
        ASSERT_EQ(2u, ids.size());
        m_Mesh = ByID<Mesh>(ids[0]);
        ASSERT_NE(nullptr, m_Mesh);
        // Each batch starts from an empty model, so one test can make several in a loop. m_Corners
        // and m_QuadClient keep old entries, which does no harm because AddQuad overwrites a
        // quad's entries before PlaceExpected reads them.
        m_Expected = Expected();
        m_Expected.reversed = reversed;
        m_Plane = plane;
    }
    // A client at p turned by the Euler angles, uniformly scaled.
    int NewClient(Vector3f p, Vector3f euler = Vector3f(0, 0, 0), float scale = 1)
    {
        const std::vector<double> made = Call("Client", { p.x, p.y, p.z, euler.x, euler.y, euler.z, scale });
        // ClientTransform indexes this list with the number the probe gave the client. MakeBatch
        // does not clear it, so the numbers have to run on from 0 through the whole test, across
        // all the batches it makes.
        m_Clients.push_back(ByID<GameObject>(made[1])->QueryComponent<Transform>());
        return (int)made[0];
    }
    Transform& ClientTransform(int client) { return *m_Clients[client]; }
    int Capacity() { return (int)Call("Counts")[0]; }

    // Adds a quad and records what its arrays should hold.
    int AddQuad(int client, float w, float h, Vector2f lowerLeft, Vector2f size, bool facing = false)
    {
        // The batch chooses the quad number, and the model follows it. Tests that care which slot
        // is taken compare the returned number themselves.
        const int q = (int)Call("Add", { (double)client, w, h, lowerLeft.x, lowerLeft.y, size.x, size.y, facing ? 1.0 : 0.0 })[0];
        // The capacity is read after the add, since the add itself may have grown the table. The
        // bookkeeping vectors are then brought to the same size, with -1 standing for a quad that
        // has no client yet.
        m_Expected.Grow(Capacity());
        m_Corners.resize(m_Expected.vertices.size());
        m_QuadClient.resize(m_Expected.vertices.size(), -1);
        m_Corners[q] = PlaneCorners(m_Plane, w, h);
        m_QuadClient[q] = client;
        // Needs the corners and the client stored just above. It places the quad with the client's
        // own axes even when facing is set, so a test of a camera-facing quad must write its
        // expected vertices afterwards.
        PlaceExpected(q);
        m_Expected.SetUV(q, lowerLeft, size);
        // A slot that is taken again starts white, whatever colour its previous quad had.
        m_Expected.colours[q] = ColorRGBAf(1, 1, 1, 1);
        return q;
    }
    void PlaceExpected(int q)
    {
        // Uses the client's transform as it is at this moment. After moving a client, call this
        // again only for the quads that the batch is expected to place anew; the others keep their
        // old positions in the mesh.
        for (int k = 0; k < 4; ++k)
            m_Expected.vertices[q][k] = ClientTransform(m_QuadClient[q]).TransformPoint(m_Corners[q][k]);
    }
    // A removed or hidden quad stays in the arrays with all four corners at the origin, so the
    // vertex count and the index list do not change.
    void ZeroExpected(int q) { m_Expected.vertices[q] = Corners{}; }

    // Every array of the native mesh against the expected ones.
    void ExpectMesh(const char* when)
    {
        SCOPED_TRACE(when);
        const size_t quads = m_Expected.vertices.size();
        // The sizes are asserted before the loops, since these index the native arrays by the
        // expected count and would read past the end of a shorter one.
        ASSERT_EQ(4 * quads, m_Mesh->GetVertexCount());
        ASSERT_EQ(4 * quads, m_Mesh->GetUV().size());
        ASSERT_EQ(4 * quads, m_Mesh->GetColors().size());
        for (size_t q = 0; q < quads; ++q)
            for (int k = 0; k < 4; ++k)
            {
                const size_t v = 4 * q + k;
                const Vector3f at = m_Mesh->GetVertices()[v];
                // Positions get a tolerance because they come out of transform arithmetic. The uvs
                // are compared exactly, and the colours after conversion to the 8-bit form the
                // mesh stores.
                EXPECT_NEAR(m_Expected.vertices[q][k].x, at.x, 1e-5) << "quad " << q << " corner " << k;
                EXPECT_NEAR(m_Expected.vertices[q][k].y, at.y, 1e-5) << "quad " << q << " corner " << k;
                EXPECT_NEAR(m_Expected.vertices[q][k].z, at.z, 1e-5) << "quad " << q << " corner " << k;
                EXPECT_EQ(m_Expected.uvs[q][k].x, m_Mesh->GetUV()[v].x) << "quad " << q << " uv " << k;
                EXPECT_EQ(m_Expected.uvs[q][k].y, m_Mesh->GetUV()[v].y) << "quad " << q << " uv " << k;
                EXPECT_TRUE(ColorRGBAfToRGBA32(m_Expected.colours[q]) == m_Mesh->GetColors()[v]) << "quad " << q << " colour " << k;
            }
        Mesh::IndexList triangles;
        m_Mesh->GetTriangles(triangles);
        EXPECT_EQ(m_Expected.Triangles(), triangles);
        std::vector<double> order;
        for (int q : m_Expected.order)
            order.push_back(q);
        // The script's own order list is checked as well as the triangles, so a move that updates
        // one and not the other fails. The copy to doubles just matches the type of the probe's
        // answer.
        EXPECT_EQ(order, Call("DrawOrder"));
    }

    // Overwrites the native vertices, uvs and colours with marks, so that a
    // frame's uploads show which arrays it handed over.
    void MarkMesh()
    {
        const size_t n = m_Mesh->GetVertexCount();
        // The marks are values that the quads in these tests do not produce. The vertex count
        // stays the same and the indices are left alone, so the mesh remains consistent when the
        // batch hands over just some of its arrays.
        std::vector<Vector3f> v(n, Vector3f(-99, -99, -99));
        std::vector<Vector2f> uv(n, Vector2f(-7, -7));
        std::vector<ColorRGBAf> c(n, ColorRGBAf(0, 0, 0, 0));
        ASSERT_TRUE(m_Mesh->SetVertices(v.data(), n));
        ASSERT_TRUE(m_Mesh->SetUV(uv.data(), n));
        ASSERT_TRUE(m_Mesh->SetColors(c.data(), n));
        AABB marked(Vector3f(500, 500, 500), Vector3f(1, 1, 1));
        m_Mesh->SetBounds(marked);
    }
    struct Uploads
    {
        bool vertices, uvs, colours, bounds;
    };
    Uploads Uploaded()
    {
        // One element per array is enough, because an array is handed over whole. Quad 0 must
        // therefore stay clear of the marks: no vertex at x = -99, no u of -7 and no colour with
        // zero alpha. The bounds are judged by the x of their centre.
        return { m_Mesh->GetVertices()[0].x != -99, m_Mesh->GetUV()[0].x != -7, m_Mesh->GetColors()[0].a != 0,
                 m_Mesh->GetBounds().GetCenter().x != 500 };
    }

    GameObject* m_Driver = nullptr;
    MonoBehaviour* m_Probe = nullptr;
    Mesh* m_Mesh = nullptr;
    Expected m_Expected;
    int m_Plane = 0;
    std::vector<Transform*> m_Clients;
    // The corners before the client's transform, by quad number, kept so that PlaceExpected can
    // work them out again after the client has moved.
    std::vector<Corners> m_Corners;
    std::vector<int> m_QuadClient;
};

// ---------------------------------------------------------------- growth

TEST_F(QuadBatchTest, TheFirstGrowthMakesExactlyTheBlockAndEachFurtherOneABlockMore)
{
    for (int block : { 1, 4 })
        for (bool reversed : { false, true })
        {
            SCOPED_TRACE("block " + std::to_string(block) + (reversed ? " reversed" : " normal"));
            MakeBatch(block, 0, reversed);
            EXPECT_EQ(std::vector<double>({ (double)block, (double)block, 0, 0, 0 }), Call("Counts"));
            // No quad has been added yet, so the model is grown by hand here; later AddQuad does
            // it.
            m_Expected.Grow(block);
            RunFrame();
            ExpectMesh("at start: free quads of zero size, white");
            const int client = NewClient(Vector3f(1, 2, 3));
            // The bound is inclusive, so this adds one quad more than the block holds. With a
            // block of 4 the fifth quad raises the capacity to 8 and leaves three free quads,
            // which ExpectMesh still checks.
            for (int i = 0; i <= block; ++i)
                AddQuad(client, 1, 1, Vector2f(0, 0), Vector2f(0.5f, 0.5f));
            EXPECT_EQ(2 * block, Capacity()) << "one block more for the quad past the first block";
            RunFrame();
            ExpectMesh("after the growth");
        }
}

TEST_F(QuadBatchTest, ABlockSizeBelowOneIsTakenAsOneWithOneErrorLine)
{
    for (int block : { 0, -3 })
    {
        SCOPED_TRACE(block);
        // The capture must exist before the batch is made, since the line is logged while Make
        // runs. A new one for each block size keeps the count at one.
        LogCapture log;
        MakeBatch(block);
        EXPECT_EQ(1u, log.CountContaining("growth block size of " + std::to_string(block) + " is taken as 1"));
        EXPECT_EQ(1, Capacity());
        const int client = NewClient(Vector3f(0, 0, 0));
        // The first quad fills the only slot and the second forces a growth, so the corrected size
        // is seen to hold for later growths as well as for the first.
        AddQuad(client, 1, 2, Vector2f(0, 0), Vector2f(1, 1));
        AddQuad(client, 1, 2, Vector2f(0, 0), Vector2f(1, 1));
        EXPECT_EQ(2, Capacity());
        RunFrame();
        ExpectMesh("two quads");
    }
}

// ---------------------------------------------------------------- adding and placing

TEST_F(QuadBatchTest, AQuadsCornersAreItsPlanesCornersThroughTheClientInBothWindings)
{
    // Plane 7 behaves as XY.
    for (int plane : { 0, 1, 2, 7 })
        for (bool reversed : { false, true })
        {
            SCOPED_TRACE("plane " + std::to_string(plane) + (reversed ? " reversed" : " normal"));
            MakeBatch(4, plane, reversed);
            // Turned about three axes and scaled by 2, so a mistake in the order of scaling,
            // turning and moving shows up in the corners. The fourth slot of the block stays free
            // and must keep its zeros beside the three quads.
            const int turned = NewClient(Vector3f(1, 2, 3), Vector3f(10, 90, -30), 2);
            const int plain = NewClient(Vector3f(-4, 0, 0.5f));
            AddQuad(turned, 2, 1, Vector2f(0.25f, 0.5f), Vector2f(0.25f, 0.125f));
            AddQuad(plain, 3, 0.5f, Vector2f(0, 0.75f), Vector2f(0.5f, 0.25f));
            AddQuad(turned, 0.5f, 4, Vector2f(0.5f, 0), Vector2f(0.125f, 1));
            RunFrame();
            ExpectMesh("three quads");
        }
    // The worked corners of a 2 x 1 quad in XZ.
    const Corners xz = PlaneCorners(1, 2, 1);
    // PlaneCorners and QuadIndices supply the expected values of the other tests, so they are
    // themselves held against numbers written out by hand.
    EXPECT_EQ(Vector3f(-1, 0, 0.5f), xz[0]);
    EXPECT_EQ(Vector3f(1, 0, -0.5f), xz[2]);
    EXPECT_EQ((std::array<uint32_t, 6>{ 8, 9, 11, 11, 9, 10 }), QuadIndices(2, false));
    EXPECT_EQ((std::array<uint32_t, 6>{ 8, 11, 9, 11, 10, 9 }), QuadIndices(2, true));
}

TEST_F(QuadBatchTest, RemovingHidingShowingAndReusingQuadsKeepTheArraysAndListsInStep)
{
    // Three quads in blocks of two leave a table of four with quad 3 free, which is the spare that
    // is handed out first further down.
    MakeBatch(2);
    const int a = NewClient(Vector3f(1, 0, 0)), b = NewClient(Vector3f(0, 3, -1), Vector3f(0, 0, 45));
    const int q0 = AddQuad(a, 1, 1, Vector2f(0, 0), Vector2f(0.5f, 0.5f));
    const int q1 = AddQuad(b, 2, 1, Vector2f(0.5f, 0), Vector2f(0.5f, 0.5f));
    const int q2 = AddQuad(a, 1, 3, Vector2f(0, 0.5f), Vector2f(0.25f, 0.5f));
    RunFrame();
    ExpectMesh("three quads");

    Call("Remove", { (double)q1 });
    ZeroExpected(q1);
    RunFrame();
    ExpectMesh("the middle quad removed");
    // As the cases in these tests show, State answers in this order: exists, hidden, camera-facing
    // flag, on the plain list, on the camera list, free, then, at index 7, has a client.
    EXPECT_EQ(std::vector<double>({ 1, 0, 0, 0, 0, 1, 0, 0, 0 }), Call("State", { (double)q1 })) << "free, no client";

    Call("SetHidden", { (double)q2, 1 });
    ZeroExpected(q2);
    RunFrame();
    ExpectMesh("the last quad hidden");
    EXPECT_EQ(std::vector<double>({ 1, 1, 0, 0, 0, 0, 0, 1, 0 }), Call("State", { (double)q2 })) << "hidden on no list";
    Call("SetHidden", { (double)q2, 1 });
    EXPECT_EQ(std::vector<double>({ 1, 1, 0, 0, 0, 0, 0, 1, 0 }), Call("State", { (double)q2 })) << "hidden again changes nothing";

    // The client moves while q2 is hidden, so showing it has to work out the corners afresh;
    // restoring the old ones would fail.
    Call("MoveClient", { (double)a, 5, 5, 5, 0, 0, 0, 1 });
    Call("SetHidden", { (double)q2, 0 });
    // Only q2 is placed anew. q0 hangs on the same client, but this batch does not follow its
    // clients, so q0 is still expected at the old position.
    PlaceExpected(q2);
    RunFrame();
    ExpectMesh("shown at the client's new place");
    EXPECT_EQ(std::vector<double>({ 1, 0, 0, 1, 0, 0, 0, 1, 0 }), Call("State", { (double)q2 }));

    // Free quads come back in the order they became free: the growth's
    // spare first, then the removed one, with the new colour written to its
    // four corners.
    EXPECT_EQ(3, AddQuad(a, 0.5f, 0.5f, Vector2f(0, 0), Vector2f(1, 1)));
    // The free quads were 3 and then q1. The add before this one took 3, so q1 is next.
    const int again = AddQuad(b, 1, 1, Vector2f(0.75f, 0.75f), Vector2f(0.25f, 0.25f));
    EXPECT_EQ(q1, again);
    Call("SetColor", { (double)again, 1, 0, 0.5, 1 });
    m_Expected.colours[again] = ColorRGBAf(1, 0, 0.5f, 1);
    RunFrame();
    ExpectMesh("the freed slot reused and coloured");
    EXPECT_EQ(4, Capacity()) << "no growth while a quad is free";
    (void)q0;
}

TEST_F(QuadBatchTest, ARemovedHiddenQuadComesBackLikeAFreshOne)
{
    // With a single slot the next add must return the same quad, so any state left over from its
    // former use would show.
    MakeBatch(1);
    const int a = NewClient(Vector3f(2, 0, 0));
    const int q = AddQuad(a, 1, 1, Vector2f(0, 0), Vector2f(1, 1));
    Call("SetHidden", { (double)q, 1 });
    Call("Remove", { (double)q });
    EXPECT_EQ(std::vector<double>({ 1, 0, 0, 0, 0, 1, 0, 0, 0 }), Call("State", { (double)q })) << "the hidden flag cleared";
    const int back = AddQuad(a, 1, 1, Vector2f(0, 0), Vector2f(1, 1));
    ASSERT_EQ(q, back);
    Call("SetHidden", { (double)q, 1 });
    EXPECT_EQ(std::vector<double>({ 1, 1, 0, 0, 0, 0, 0, 1, 0 }), Call("State", { (double)q })) << "it can be hidden again";
    // Hiding and showing must leave one entry on the plain list. A second entry would survive the
    // removal below and point at a quad without a client.
    Call("SetHidden", { (double)q, 0 });
    EXPECT_EQ(std::vector<double>({ 1, 0, 0, 1, 0, 0, 0, 1, 0 }), Call("State", { (double)q }));
    EXPECT_EQ(1, Call("Counts")[2]) << "listed once";
    Call("Remove", { (double)q });
    EXPECT_EQ(std::vector<double>({ 1, 0, 0, 0, 0, 1, 0, 0, 0 }), Call("State", { (double)q }));
    EXPECT_EQ(0, Call("Counts")[2]) << "no client-less quad left on the plain list";
    ZeroExpected(q);
    RunFrame();
    ExpectMesh("removed");
}

// A plain quad turned to the camera takes the flag with the list, so that
// hiding and removing it take it off the list it is on.
TEST_F(QuadBatchTest, AQuadTurnedToTheCameraLeavesTheCameraListWhenHiddenOrRemoved)
{
    MakeBatch(2);
    const int client = NewClient(Vector3f(1, 1, 1));
    const int q = AddQuad(client, 1, 1, Vector2f(0, 0), Vector2f(1, 1));
    Call("SetCameraFacing", { (double)q });
    EXPECT_EQ(std::vector<double>({ 1, 0, 1, 0, 1, 0, 0, 1, 0 }), Call("State", { (double)q })) << "flagged and listed";
    Call("SetHidden", { (double)q, 1 });
    EXPECT_EQ(std::vector<double>({ 1, 1, 1, 0, 0, 0, 0, 1, 0 }), Call("State", { (double)q })) << "hidden: on no list";
    Call("SetHidden", { (double)q, 0 });
    EXPECT_EQ(std::vector<double>({ 1, 0, 1, 0, 1, 0, 0, 1, 0 }), Call("State", { (double)q })) << "back on the camera list";
    Call("Remove", { (double)q });
    EXPECT_EQ(std::vector<double>({ 1, 0, 0, 0, 0, 1, 0, 0, 0 }), Call("State", { (double)q }));
    EXPECT_EQ(std::vector<double>({ 2, 2, 0, 0, 0 }), Call("Counts")) << "no client-less quad left on a list";
}

TEST_F(QuadBatchTest, ShowingAQuadWithoutAClientChangesNothing)
{
    MakeBatch(2);
    const int q = AddQuad(NewClient(Vector3f(1, 1, 1)), 1, 1, Vector2f(0, 0), Vector2f(1, 1));
    Call("Remove", { (double)q });
    Call("SetHidden", { (double)q, 0 });
    EXPECT_EQ(std::vector<double>({ 1, 0, 0, 0, 0, 1, 0, 0, 0 }), Call("State", { (double)q }));
}

TEST_F(QuadBatchTest, CameraFacingQuadsTakeTheMainCamerasAxesAroundTheClientPosition)
{
    for (bool tracking : { false, true })
    {
        SCOPED_TRACE(tracking ? "tracking batch" : "base batch");
        MakeBatch(2, 0, false, false, tracking);
        const std::vector<double> camera = Call("Camera", { 0, 5, -10, 30, 20, 10 });
        Transform& cameraTransform = *ByID<GameObject>(camera[0])->QueryComponent<Transform>();
        const int client = NewClient(Vector3f(1, 2, 3), Vector3f(0, 90, 0), 3);
        const int q = AddQuad(client, 2, 1, Vector2f(0, 0), Vector2f(1, 1), true);
        EXPECT_EQ(std::vector<double>({ 1, 0, 1, 0, 1, 0, 0, 1, 0 }), Call("State", { (double)q }));
        // The base batch places a facing quad when asked to. The tracking batch gets no such call:
        // its client is moved and the frame has to place the quad by itself.
        if (!tracking)
            Call("PlaceFacingCamera", { (double)q });
        else
            Call("MoveClient", { (double)client, -2, 0, 4, 0, 0, 0, 1 });
        // The client gives only its position, while the camera's axes turn the corners. The
        // client's own turn of 90 degrees and scale of 3 must not enter, so the quad keeps its
        // size of 2 x 1. This replaces what AddQuad recorded.
        for (int k = 0; k < 4; ++k)
            m_Expected.vertices[q][k] = ClientTransform(client).GetPosition() + cameraTransform.TransformDirection(m_Corners[q][k]);
        RunFrame();
        ExpectMesh("facing the camera");
    }
}

TEST_F(QuadBatchTest, GetQuadAnswersNoneAtAndPastTheTable)
{
    MakeBatch(3);
    // The table has quads 0 to 2, so 3 is the first number past it.
    const struct
    {
        int index;
        double exists;
    } cases[] = { { 0, 1 }, { 2, 1 }, { 3, 0 }, { 100, 0 }, { -1, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ(c.exists, Call("State", { (double)c.index })[0]) << c.index;
}

TEST_F(QuadBatchTest, PixelRectanglesBecomeUVsFromTheTopOfTheMainTexture)
{
    MakeBatch(1, 0, false, false, false, 256, 128);
    const int client = NewClient(Vector3f(0, 0, 0));
    // v is measured from the top: for the first case u = 64 / 256 = 0.25, v = 1 - 32 / 128 = 0.75,
    // and the size is 32 / 256 by 16 / 128, both 0.125. The texture's sides are powers of two, so
    // these values are exact in a float and can be compared with EXPECT_EQ.
    const struct
    {
        int left, bottom, width, height;
        float u, v, su, sv;
    } cases[] = {
        { 64, 32, 32, 16, 0.25f, 0.75f, 0.125f, 0.125f },
        { 0, 0, 256, 128, 0, 1, 1, 1 },
        { 255, 127, 1, 1, 255.0f / 256, 1 - 127.0f / 128, 1.0f / 256, 1.0f / 128 },
    };
    for (const auto& c : cases)
    {
        const std::vector<double> got = Call("AddPixels", { (double)client, 1, 1, (double)c.left, (double)c.bottom, (double)c.width, (double)c.height });
        ASSERT_EQ(5u, got.size());
        EXPECT_EQ(c.u, (float)got[1]) << c.left;
        EXPECT_EQ(c.v, (float)got[2]) << c.bottom;
        EXPECT_EQ(c.su, (float)got[3]) << c.width;
        EXPECT_EQ(c.sv, (float)got[4]) << c.height;
    }
}

// ---------------------------------------------------------------- draw order

TEST_F(QuadBatchTest, TheFourMovesShiftTheOthersByOneAndLeaveAbsentOrWrongSidedReferencesAlone)
{
    // Quads 0..4 in table order; each case moves quad `q` relative to `ref`.
    enum Move { Front, Back, InFront, Behind };
    // The front is the end of the list, which is drawn last. Moving 1 in front of 3 takes it out,
    // giving 0, 2, 3, 4, and puts it back after 3: 0, 2, 3, 1, 4. A quad already on the wanted
    // side of its reference stays put. The ref of the Front and Back rows is not used.
    const struct
    {
        const char* what;
        Move move;
        int q, ref;
        std::vector<int> order;
    } cases[] = {
        { "to the front", Front, 1, 0, { 0, 2, 3, 4, 1 } },
        { "the last to the front", Front, 4, 0, { 0, 1, 2, 3, 4 } },
        { "to the back", Back, 3, 0, { 3, 0, 1, 2, 4 } },
        { "in front of a later one", InFront, 1, 3, { 0, 2, 3, 1, 4 } },
        { "in front of itself", InFront, 2, 2, { 0, 1, 2, 3, 4 } },
        { "in front of an earlier one", InFront, 3, 1, { 0, 1, 2, 3, 4 } },
        { "in front of an absent one", InFront, 3, -1, { 0, 1, 2, 3, 4 } },
        { "behind an earlier one", Behind, 4, 1, { 0, 4, 1, 2, 3 } },
        { "behind itself", Behind, 2, 2, { 0, 1, 2, 3, 4 } },
        { "behind a later one", Behind, 1, 3, { 0, 1, 2, 3, 4 } },
        { "behind an absent one", Behind, 3, -1, { 0, 1, 2, 3, 4 } },
    };
    for (bool reversed : { false, true })
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(c.what) + (reversed ? " reversed" : ""));
            MakeBatch(5, 0, reversed);
            const int client = NewClient(Vector3f(0, 0, 1));
            // Each quad has its own width, so vertices that moved along with the draw order would
            // be noticed.
            for (int i = 0; i < 5; ++i)
                AddQuad(client, 1.0f + i, 1, Vector2f(0, 0), Vector2f(1, 1));
            // The mesh has the original order before the move, so the second frame has to hand
            // over the new indices because of the move alone.
            RunFrame();
            if (c.move == Front)
                Call("MoveToFront", { (double)c.q });
            else if (c.move == Back)
                Call("MoveToBack", { (double)c.q });
            else
                Call("MoveRelative", { (double)c.q, (double)c.ref, c.move == Behind ? 1.0 : 0.0 });
            m_Expected.order = c.order;
            RunFrame();
            ExpectMesh("after the move");
        }
}

TEST_F(QuadBatchTest, SortingDrawsLowerLayersFirstAndEachLayerSetSorts)
{
    MakeBatch(6);
    const int client = NewClient(Vector3f(0, 0, 0));
    for (int i = 0; i < 6; ++i)
        AddQuad(client, 1, 1, Vector2f(0, 0), Vector2f(1, 1));
    // The numbers repeat and are out of order: quads 1 and 4 must come first, then 2 and 5, then 0
    // and 3. The order within a pair is left open, so the checks compare neighbouring layers and
    // not a fixed list.
    const int layers[6] = { 3, -1, 0, 3, -1, 0 };
    for (int i = 0; i < 6; ++i)
        Call("SetLayer", { (double)i, (double)layers[i] });
    const std::vector<double> order = Call("DrawOrder");
    ASSERT_EQ(6u, order.size());
    for (size_t j = 1; j < order.size(); ++j)
        EXPECT_LE(layers[(int)order[j - 1]], layers[(int)order[j]]) << "place " << j;
    // The model takes over the script's order, because either order of equal layers is accepted.
    // ExpectMesh then checks that the triangles follow it.
    m_Expected.order.assign(order.begin(), order.end());
    RunFrame();
    ExpectMesh("sorted");
    // One call to the batch's sort after moves puts the layers back in order.
    Call("MoveToBack", { order[5] });
    // The quad just sent to the back was the last in the list and so has layer 3; drawn first, it
    // breaks the layer order until this call.
    Call("Sort");
    const std::vector<double> again = Call("DrawOrder");
    for (size_t j = 1; j < again.size(); ++j)
        EXPECT_LE(layers[(int)again[j - 1]], layers[(int)again[j]]) << "place " << j;
}

// ---------------------------------------------------------------- uploads

TEST_F(QuadBatchTest, EachFrameHandsTheMeshOnlyTheArraysThatChanged)
{
    for (bool automaticBounds : { false, true })
    {
        SCOPED_TRACE(automaticBounds ? "automatic bounds" : "bounds on request");
        MakeBatch(3, 0, false, automaticBounds);
        const int client = NewClient(Vector3f(1, 1, 1));
        const int q = AddQuad(client, 1, 1, Vector2f(0, 0), Vector2f(0.5f, 0.5f));
        // This frame hands over everything from the batch's start, so that it does not count as an
        // upload of the first case.
        RunFrame();
        const struct
        {
            const char* what;
            std::function<void()> change;
            bool vertices, uvs, colours, bounds;
        } cases[] = {
            { "nothing", [] {}, false, false, false, false },
            { "a colour",
              [&] {
                  Call("SetColor", { (double)q, 0, 1, 0, 1 });
                  m_Expected.colours[q] = ColorRGBAf(0, 1, 0, 1);
              },
              false, false, true, false },
            { "a uv corner",
              [&] {
                  Call("SetLowerLeft", { (double)q, 0.5, 0.5 });
                  m_Expected.SetUV(q, Vector2f(0.5f, 0.5f), Vector2f(0.5f, 0.5f));
              },
              false, true, false, false },
            { "a placement", [&] { Call("PlaceQuad", { (double)q }); }, true, false, false, automaticBounds },
            { "a bounds request", [&] { Call("RequestBounds"); }, false, false, false, true },
            { "a new quad", [&] { AddQuad(client, 2, 2, Vector2f(0, 0), Vector2f(1, 1)); }, true, true, false, automaticBounds },
        };
        // The cases run one after another on the same batch, and the marks go on before each
        // change so that just this frame's uploads show. The new quad expects no colour upload: it
        // is white, and the free slot it takes was white already.
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.what);
            MarkMesh();
            c.change();
            RunFrame();
            const Uploads up = Uploaded();
            EXPECT_EQ(c.vertices, up.vertices);
            EXPECT_EQ(c.uvs, up.uvs);
            EXPECT_EQ(c.colours, up.colours);
            EXPECT_EQ(c.bounds, up.bounds);
        }
        // A count or order change clears the mesh and hands it everything.
        for (const char* what : { "growth", "move" })
        {
            SCOPED_TRACE(what);
            MarkMesh();
            if (std::string(what) == "growth")
            {
                // Two of the three slots are in use by now. The first add takes the last free one
                // and the second makes the table grow to six.
                AddQuad(client, 1, 1, Vector2f(0, 0), Vector2f(1, 1));
                AddQuad(client, 1, 1, Vector2f(0, 0), Vector2f(1, 1));
            }
            else
            {
                Call("MoveToBack", { 2 });
                // Rotating the first three places turns 0, 1, 2, 3, 4, 5 into 2, 0, 1, 3, 4, 5,
                // which is the effect of sending quad 2 to the back.
                std::rotate(m_Expected.order.begin(), m_Expected.order.begin() + 2, m_Expected.order.begin() + 3);
            }
            RunFrame();
            const Uploads up = Uploaded();
            EXPECT_TRUE(up.vertices && up.uvs && up.colours);
            // The full comparison is possible here because every marked array has been replaced.
            // After the single changes above, the marks are still in the arrays that were not
            // handed over.
            ExpectMesh("after everything went");
        }
    }
}

TEST_F(QuadBatchTest, TheTrackingBatchHandsVerticesEveryFrameAndFollowsAutomaticBounds)
{
    for (bool automaticBounds : { false, true })
    {
        SCOPED_TRACE(automaticBounds ? "automatic bounds" : "bounds on request");
        MakeBatch(2, 0, false, automaticBounds, true);
        const int client = NewClient(Vector3f(1, 1, 1));
        const int q = AddQuad(client, 1, 1, Vector2f(0, 0), Vector2f(0.5f, 0.5f));
        RunFrame();
        ExpectMesh("first frame");
        for (int frame = 0; frame < 4; ++frame)
        {
            MarkMesh();
            Call("MoveClient", { (double)client, (double)frame, -1.0 * frame, 2, 0, 15.0 * frame, 0, 1 });
            PlaceExpected(q);
            RunFrame();
            const Uploads up = Uploaded();
            EXPECT_TRUE(up.vertices);
            EXPECT_FALSE(up.uvs);
            EXPECT_FALSE(up.colours);
            EXPECT_EQ(automaticBounds, up.bounds);
            if (automaticBounds)
            {
                // Every vertex, the free quad's zeros too.
                Vector3f low(0, 0, 0), high(0, 0, 0);
                // The range starts at zero because the free second quad has its corners at the
                // origin. In frame 0 the client stands at z = 2, so z runs from 0 to 2 and the
                // centre is at 1, not at 2.
                for (const Corners& corners : m_Expected.vertices)
                    for (const Vector3f& v : corners)
                        for (int axis = 0; axis < 3; ++axis)
                        {
                            low[axis] = std::min(low[axis], v[axis]);
                            high[axis] = std::max(high[axis], v[axis]);
                        }
                for (int axis = 0; axis < 3; ++axis)
                    EXPECT_NEAR((low[axis] + high[axis]) / 2, m_Mesh->GetBounds().GetCenter()[axis], 1e-5) << "axis " << axis;
            }
            // Bring back the uvs and colours the marks replaced before comparing.
            Call("SetColor", { (double)q, 1, 1, 1, 1 });
            Call("SetLowerLeft", { (double)q, 0, 0 });
            // The client has not moved since PlaceExpected, so the vertices this frame hands over
            // again still match the model.
            RunFrame();
            ExpectMesh("the client moved");
        }
    }
}

TEST_F(QuadBatchTest, TheBoundsTimerRequestsARecalculationEveryPeriodUntilCancelled)
{
    MakeBatch(1);
    AddQuad(NewClient(Vector3f(3, 0, 0)), 1, 1, Vector2f(0, 0), Vector2f(1, 1));
    RunFrame();
    Call("ScheduleBounds", { 0.25 });
    int recalculated = 0;
    // 32 frames a second: four periods in one second.
    for (int frame = 0; frame < 32; ++frame)
    {
        MarkMesh();
        RunFrame();
        recalculated += Uploaded().bounds ? 1 : 0;
    }
    EXPECT_EQ(4, recalculated);
    Call("CancelBounds");
    recalculated = 0;
    // Runs as long as the first loop, in which an active timer would have fired four times.
    for (int frame = 0; frame < 32; ++frame)
    {
        MarkMesh();
        RunFrame();
        recalculated += Uploaded().bounds ? 1 : 0;
    }
    EXPECT_EQ(0, recalculated);
}
} // namespace

// ---------------------------------------------------------------- animation

namespace
{
TEST(QuadAnimationTest, GridsRunLeftToRightThenDownAndStopAtTheCellCount)
{
    EXPECT_EQ("", CallGameScript("QuadAnimationTests", "GridsRunLeftToRightThenDownAndStopAtTheCellCount"));
}

TEST(QuadAnimationTest, NextFrameRunsTheLoopsOfPlainAndPingPongAnimationsAndNeverIndexesOutside)
{
    // The checks are in the C# method named by this string, whose name is shorter than the test's.
    // Renaming it in C# means changing the string here too.
    EXPECT_EQ("", CallGameScript("QuadAnimationTests", "NextFrameRunsTheLoopsOfPlainAndPingPongAnimations"));
}

TEST(QuadAnimationTest, StepsAdvanceWholeFramesAndDropTheRest)
{
    EXPECT_EQ("", CallGameScript("QuadAnimationTests", "StepsAdvanceWholeFramesAndDropTheRest"));
}

TEST(QuadAnimationTest, PlaysPausesEndsAndResetsFollowTheQuadsAnimationState)
{
    EXPECT_EQ("", CallGameScript("QuadAnimationTests", "PlaysPausesEndsAndResetsFollowTheQuadsAnimationState"));
}

// The batch steps its animating quads once a frame with the frame's time; a
// quad whose animation ends leaves the list, and the quad that moves into
// its place waits until the next frame.
TEST_F(QuadBatchTest, TheFramePassStepsEachAnimatingQuadAndAnEndDelaysTheNextEntryByAFrame)
{
    MakeBatch(3);
    const int client = NewClient(Vector3f(0, 0, 0));
    const int ending = AddQuad(client, 1, 1, Vector2f(0, 0), Vector2f(0.25f, 0.25f));
    const int endless = AddQuad(client, 1, 1, Vector2f(0, 0), Vector2f(0.25f, 0.25f));
    const int last = AddQuad(client, 1, 1, Vector2f(0, 0), Vector2f(0.25f, 0.25f));
    // One frame per frame step (32 a second), four cells in a row.
    const double rate = 1 / kFrameStep;
    EXPECT_EQ(std::vector<double>({ 0.5, 0, 1 }), Call("Play", { (double)ending, rate, 0, 0, 2, 1, 2, 0, 1 }));
    EXPECT_EQ(std::vector<double>({ 0.25, 0.75, 1 }), Call("Play", { (double)endless, rate, -1, 0, 4, 4, 16, 0, 2 }));
    EXPECT_EQ(std::vector<double>({ 0.25, 0.75, 1 }), Call("Play", { (double)last, rate, -1, 0, 4, 4, 16, 0, 3 }));
    // The list is ending, endless, last. The pass finds ending finished at place 0 and takes it
    // off, so endless slides into place 0 while the pass goes on to place 1, which is now last.
    // Endless therefore stays one cell behind from here on.
    RunFrame();
    EXPECT_EQ(1, Call("Completions")[0]) << "the two-frame animation ended";
    EXPECT_EQ(std::vector<double>({ 0.25, 0.75 }), Call("Corner", { (double)endless })) << "moved into the ended one's place: not stepped";
    EXPECT_EQ(std::vector<double>({ 0.5, 0.75 }), Call("Corner", { (double)last }));
    // The two animations still running; the ended one has left the list.
    EXPECT_EQ(2, Call("Counts")[4]);
    RunFrame();
    EXPECT_EQ(std::vector<double>({ 0.5, 0.75 }), Call("Corner", { (double)endless }));
    EXPECT_EQ(std::vector<double>({ 0.75, 0.75 }), Call("Corner", { (double)last }));
    // Still one: an animation that has ended is not reported a second time.
    EXPECT_EQ(1, Call("Completions")[0]);
    // The frame hands the stepped uvs to the mesh.
    m_Expected.SetUV(endless, Vector2f(0.5f, 0.75f), Vector2f(0.25f, 0.25f));
    m_Expected.SetUV(last, Vector2f(0.75f, 0.75f), Vector2f(0.25f, 0.25f));
    m_Expected.SetUV(ending, Vector2f(0.5f, 0), Vector2f(0.25f, 0.25f));
    ExpectMesh("after two frames");
}
} // namespace

// ---------------------------------------------------------------- scroll list and spawner

namespace
{
TEST(AnimatedQuadSpawnerTest, TheSpawnerGivesACopyAtThePositionAQuadPlayingTheSheetForEver)
{
    // The C# method has a different name from this test, so the string has to follow the C# side
    // when either is renamed.
    EXPECT_EQ("", CallGameScript("ScrollListSpawnerTests", "TheSpawnerGivesACopyAtTheOriginAnEndlessSheetQuad"));
}
} // namespace
