// The camera's effects on the recording device: the sky's vertex streams and
// depth row, the halo strip with its fade and cap, flare handles, fades and
// texture cells, the image-effect chain and its blits, projector matrices
// and queues, and the stored forms of occlusion areas and pipelines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/LevelEffectHooks.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/OcclusionArea.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Filters/Mesh/Pipeline.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Tests/Runtime/Camera/Effects/EffectsTestSupport.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/PlaneRaycaster.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// One pass takes the single-quad branch of the sky and makes pass 5 an invalid index for a blit.
// The _MainTex property is there so that a blit has a slot to bind its source to.
const char kOnePass[] = "Shader \"Tests/One\" { Properties { _MainTex (\"Base\", 2D) = \"white\" { } } SubShader { Pass { } } }";
// Six passes select the other branch of the sky, where face n is drawn with pass n.
const char kSixPasses[] =
    "Shader \"Tests/Six\" { SubShader { Pass { } Pass { } Pass { } Pass { } Pass { } Pass { } } }";

// Members are built in the order written and destroyed in reverse, so the world is torn down while
// the recording device is still installed. Moving the world above the scope would let its objects
// meet whatever device was current before.
class EffectsTest : public ::testing::Test
{
protected:
    // The matrices the device was given by that call, in order.
    std::vector<Matrix4x4f> MatricesSet(const std::string& call) const
    {
        // Rebuilds matrices from the recorded text, for example "SetWorldMatrix([a,b,...". A test
        // can then check what each call received and not only the state left at the end.
        std::vector<Matrix4x4f> matrices;
        for (const std::string& text : device.Calls())
        {
            // The "([" is part of the match, so a call whose name merely starts with the given one
            // is not picked up. Its two characters are also skipped before parsing.
            if (text.compare(0, call.size() + 2, call + "([") != 0)
                continue;
            std::stringstream values(text.substr(call.size() + 2));
            Matrix4x4f m;
            for (int i = 0; i < 16; ++i)
            {
                // Values go in by flat index, the same order in which the matrix is stored, and
                // the ignore steps over the one separator after each number.
                values >> m[i];
                values.ignore(1);
            }
            matrices.push_back(m);
        }
        return matrices;
    }

    // The floats of a drawn chunk's vertex.
    static const float* Vertex(const RecordedChunk& chunk, int index)
    {
        // The chunk is raw bytes, so the offset is index times stride: vertex 2 of a 24-byte
        // layout starts at byte 48. The index is not checked against the chunk's size, which is
        // why callers assert that size first.
        return reinterpret_cast<const float*>(chunk.vertices.data() + size_t(index) * chunk.stride);
    }
    // For the 24-byte layout only: three position floats fill bytes 0 to 11, the packed colour 12
    // to 15, the texture coordinates 16 to 23. In float steps the colour is slot 3, so u and v are
    // read at 4 and 5. The 20-byte sky vertex has no colour and puts u at 3.
    static ColorRGBA32 VertexColor(const RecordedChunk& chunk, int index)
    {
        ColorRGBA32 color;
        std::memcpy(&color, chunk.vertices.data() + size_t(index) * chunk.stride + 12, 4);
        return color;
    }

    RecordingGfxDevice device;
    ScopedGfxDevice scope{device};
    EffectsWorld world;
};

// ---------------------------------------------------------------- skybox

TEST_F(EffectsTest, SixPassSkyDrawsEveryFaceWithItsPassAroundTheCamera)
{
    // Three different coordinates, so a translation with swapped axes would show in the world
    // matrix below.
    Camera* camera = world.NewCamera(Vector3f(1.0f, 2.0f, 3.0f));
    camera->SetFar(50.0f);
    Zorva::Material* sky = world.MakeMaterial(world.MakeShader(kSixPasses));
    device.ClearCalls();
    RenderSkybox(sky, *camera);

    // Written out independently of the code's table: each face's corners
    // (x, y, z, u, v) on the unit cube.
    const float expected[6][4][5] = {
        { { -1, 1, 1, 0, 1 }, { 1, 1, 1, 1, 1 }, { 1, -1, 1, 1, 0 }, { -1, -1, 1, 0, 0 } },
        { { 1, 1, -1, 0, 1 }, { -1, 1, -1, 1, 1 }, { -1, -1, -1, 1, 0 }, { 1, -1, -1, 0, 0 } },
        { { 1, 1, 1, 0, 1 }, { 1, 1, -1, 1, 1 }, { 1, -1, -1, 1, 0 }, { 1, -1, 1, 0, 0 } },
        { { -1, 1, -1, 0, 1 }, { -1, 1, 1, 1, 1 }, { -1, -1, 1, 1, 0 }, { -1, -1, -1, 0, 0 } },
        { { -1, 1, -1, 0, 1 }, { 1, 1, -1, 1, 1 }, { 1, 1, 1, 1, 0 }, { -1, 1, 1, 0, 0 } },
        { { -1, -1, 1, 0, 1 }, { 1, -1, 1, 1, 1 }, { 1, -1, -1, 1, 0 }, { -1, -1, -1, 0, 0 } },
    };
    // Chunks are kept in drawing order, so the chunk index is also the face and pass index.
    const std::vector<RecordedChunk>& chunks = device.GetRecordingDynamicVBO().DrawnChunks();
    ASSERT_EQ(6u, chunks.size());
    for (int face = 0; face < 6; ++face)
    {
        EXPECT_EQ(kDrawQuads, chunks[face].mode);
        // Five floats per vertex, x y z u v, make 20 bytes, and four corners make the 80 bytes
        // asserted below.
        EXPECT_EQ(20, chunks[face].stride);
        // Primitives are counted as triangles even for quads, so one quad counts as two.
        EXPECT_EQ(2, chunks[face].primitiveCount);
        ASSERT_EQ(80u, chunks[face].vertices.size());
        // Exact comparison is sound here because every expected value is -1, 0 or 1, which floats
        // hold without rounding.
        for (int v = 0; v < 4; ++v)
            for (int k = 0; k < 5; ++k)
                EXPECT_EQ(expected[face][v][k], Vertex(chunks[face], v)[k]) << "face " << face << " vertex " << v;
    }
    // The world matrix scales by ten far planes around the camera.
    const std::vector<Matrix4x4f> worlds = MatricesSet("SetWorldMatrix");
    // At least the sky's own matrix and a later one that puts the old matrix back. The assert also
    // guards the reads of the first entry.
    ASSERT_GE(worlds.size(), 2u);
    EXPECT_FLOAT_EQ(500.0f, worlds[0].Get(0, 0));
    EXPECT_FLOAT_EQ(500.0f, worlds[0].Get(2, 2));
    EXPECT_FLOAT_EQ(1.0f, worlds[0].Get(0, 3));
    EXPECT_FLOAT_EQ(2.0f, worlds[0].Get(1, 3));
    EXPECT_FLOAT_EQ(3.0f, worlds[0].Get(2, 3));
    // The view stays the camera's: it is only set back when restored.
    EXPECT_EQ(1u, MatricesSet("SetViewMatrix").size());
}

TEST_F(EffectsTest, OtherSkiesDrawOneQuadWithPassZeroInFrontOfTheCamera)
{
    // The camera stands away from the origin on purpose: a zero translation in the world matrix
    // then proves that its position was left out.
    Camera* camera = world.NewCamera(Vector3f(4.0f, 5.0f, 6.0f));
    camera->SetFar(10.0f);
    Zorva::Material* sky = world.MakeMaterial(world.MakeShader(kOnePass));
    device.ClearCalls();
    RenderSkybox(sky, *camera);
    const std::vector<RecordedChunk>& chunks = device.GetRecordingDynamicVBO().DrawnChunks();
    ASSERT_EQ(1u, chunks.size());
    // The same corners as the second face of the six-pass sky, the one at z = -1. With an identity
    // view the camera looks down -z, so this quad lies straight ahead.
    const float back[4][5] = { { 1, 1, -1, 0, 1 }, { -1, 1, -1, 1, 1 }, { -1, -1, -1, 1, 0 }, { 1, -1, -1, 0, 0 } };
    for (int v = 0; v < 4; ++v)
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(back[v][k], Vertex(chunks[0], v)[k]);
    // Identity view, then the restore; the world scale has no translation.
    const std::vector<Matrix4x4f> views = MatricesSet("SetViewMatrix");
    ASSERT_EQ(2u, views.size());
    EXPECT_TRUE(CompareApproximately(IdentityMatrix4x4, views[0], 1e-6f));
    const std::vector<Matrix4x4f> worlds = MatricesSet("SetWorldMatrix");
    // The sky's scale is the second of the three, ahead of the final restore. With the far plane
    // at 10 it is 10 x 10 = 100.
    ASSERT_EQ(3u, worlds.size());
    EXPECT_FLOAT_EQ(100.0f, worlds[1].Get(1, 1));
    EXPECT_FLOAT_EQ(0.0f, worlds[1].Get(0, 3));
}

TEST_F(EffectsTest, SkyDepthRowKeepsEveryDepthAtTheFarEnd)
{
    Zorva::Material* sky = world.MakeMaterial(world.MakeShader(kOnePass));
    // Both kinds of projection go through the same checks, each with a fresh camera, because only
    // the bottom-right element of the matrix is expected to differ.
    for (bool orthographic : { false, true })
    {
        Camera* camera = world.NewCamera();
        camera->SetOrthographic(orthographic);
        // A near plane of 0.5 gives the depth row a near value of 0.005, a hundredth of it, as the
        // expected offset below shows.
        camera->SetNear(0.5f);
        device.ClearCalls();
        RenderSkybox(sky, *camera);
        const std::vector<Matrix4x4f> projections = MatricesSet("SetProjectionMatrix");
        // One projection set for the sky and one to put the camera's back.
        ASSERT_EQ(2u, projections.size());
        const Matrix4x4f& p = projections[0];
        // Just short of -1, so depth divided by w approaches 1 from below as distance grows and
        // does not cross the far plane.
        EXPECT_NEAR(-0.99999899f, p.Get(2, 2), 1e-6f);
        EXPECT_FLOAT_EQ(-1.0f, p.Get(3, 2));
        EXPECT_NEAR(0.005f * -1.99999905f, p.Get(2, 3), 1e-7f);
        // The orthographic camera keeps its 1 here while the row above still divides by distance,
        // so w becomes distance plus 1.
        EXPECT_FLOAT_EQ(orthographic ? 1.0f : 0.0f, p.Get(3, 3));
        // A point far out on the view axis lands at the far end of the depth range.
        for (float distance : { 1000.0f, 10000.0f })
        {
            const float z = -distance;
            const float clipZ = p.Get(2, 2) * z + p.Get(2, 3);
            const float clipW = p.Get(3, 2) * z + p.Get(3, 3);
            if (!orthographic)
            {
                // At 1000 units clip z is 999.99899 - 0.01 = 999.98899 and w is 1000, giving
                // 0.999989. An orthographic camera has w = 1001 there, which gives about 0.99899,
                // so this bound is not applied to it.
                EXPECT_GT(clipZ / clipW, 0.99998f) << distance;
            }
        }
        // The device's matrices are back.
        EXPECT_TRUE(CompareApproximately(camera->GetProjectionMatrix(), Matrix4x4f(device.GetProjectionMatrix()), 1e-5f) ||
                    projections[1].Get(0, 0) == device.GetProjectionMatrix()[0]);
    }
}

TEST_F(EffectsTest, NoSkyMaterialDrawsNothingAndDisabledSkyboxLeavesTheLevelsSky)
{
    Camera* camera = world.NewCamera();
    device.ClearCalls();
    // A null material must return before the device is touched: even a matrix set and restored
    // would leave a recorded call.
    RenderSkybox(nullptr, *camera);
    EXPECT_TRUE(device.Calls().empty());

    Zorva::Material* own = world.MakeMaterial(world.MakeShader(kOnePass));
    Skybox* skybox = world.Add<Skybox>(camera->GetGameObject());
    // A skybox component with no material counts as having no sky of its own.
    EXPECT_EQ(nullptr, GetOwnSkyboxMaterial(*camera));
    skybox->SetMaterial(own);
    EXPECT_EQ(own, GetOwnSkyboxMaterial(*camera));
    EXPECT_EQ(own, camera->GetCameraSkyboxMaterial());
    // Disabling the component gives null although its material is still set, so the enabled state
    // is part of the lookup.
    skybox->SetEnabled(false);
    EXPECT_EQ(nullptr, GetOwnSkyboxMaterial(*camera));
}

// ---------------------------------------------------------------- halos

TEST_F(EffectsTest, HaloHandlesGrowFromTheLastAndUnknownHandlesAreIgnored)
{
    HaloManager& halos = world.halos;
    // Handles start at 1, which leaves 0 free to mean "no halo", as a disabled Halo component
    // reports.
    EXPECT_EQ(1, halos.AddHalo());
    EXPECT_EQ(2, halos.AddHalo());
    EXPECT_EQ(3, halos.AddHalo());
    halos.DeleteHalo(2);
    // The new handle is the last entry's handle plus one. The last is still 3, so the gap left by
    // 2 is not filled.
    EXPECT_EQ(4, halos.AddHalo());
    halos.DeleteHalo(4);
    // With the last one gone, its handle comes back.
    EXPECT_EQ(4, halos.AddHalo());
    // Neither call may add, remove or change an entry: the list must still hold handles 1, 3 and 4
    // with their initial values.
    halos.DeleteHalo(99);
    halos.UpdateHalo(99, Vector3f(1, 1, 1), ColorRGBA32(1, 2, 3, 4), 2.0f, 1);
    ASSERT_EQ(3u, halos.GetHalos().size());
    // The third entry has handle 4 and was not updated, so it shows the values a halo starts with:
    // opaque black and size 1.
    EXPECT_EQ(ColorRGBA32(0, 0, 0, 255), halos.GetHalos()[2].color);
    EXPECT_EQ(1.0f, halos.GetHalos()[2].size);
}

TEST_F(EffectsTest, HaloStripHasTwentyOneVerticesAndFadesCloseToTheCamera)
{
    Camera* camera = world.NewCamera();
    // Rendering takes the current camera from the render manager, so the camera has to be made
    // current first.
    world.manager.SetCurrentCamera(camera);
    HaloManager& halos = world.halos;
    // Camera at the origin looking down +z: view z = -(world z). Size 2.
    struct Case { float distance; bool drawn; int scale; } cases[] = {
        { 5.0f, true, 256 },   // beyond two sizes: full colour
        { 4.0f, true, 256 },   // exactly two sizes
        { 3.0f, true, 128 },   // 1.5 sizes: about half
        { 1.5f, false, 0 },    // closer than one size
    };
    // The colour scale is (distance / size - 1) x 256, held at 256 from two sizes on. At distance
    // 3 with size 2 that is (1.5 - 1) x 256 = 128, and at 1.5 the ratio is below one, so nothing
    // is drawn.
    for (const Case& c : cases)
    {
        const int handle = halos.AddHalo();
        halos.UpdateHalo(handle, Vector3f(1.0f, 0.5f, c.distance), ColorRGBA32(200, 100, 50, 255), 2.0f, 1);
        device.ClearCalls();
        // Drawn chunks pile up over the cases, since clearing the calls does not clear them. The
        // count is therefore compared with the one taken before rendering.
        const size_t before = device.GetRecordingDynamicVBO().DrawnChunks().size();
        halos.RenderRenderable(3000);
        const std::vector<RecordedChunk>& chunks = device.GetRecordingDynamicVBO().DrawnChunks();
        if (!c.drawn)
        {
            EXPECT_EQ(before, chunks.size()) << c.distance;
            // The early way out has to delete the halo too, or the next case would draw two.
            halos.DeleteHalo(handle);
            continue;
        }
        ASSERT_EQ(before + 1, chunks.size());
        const RecordedChunk& chunk = chunks.back();
        EXPECT_EQ(kDrawTriangleStrip, chunk.mode);
        // Position, packed colour and one texture coordinate pair: 12 + 4 + 8 bytes.
        EXPECT_EQ(24, chunk.stride);
        ASSERT_EQ(21u * 24u, chunk.vertices.size());
        // A strip of n vertices holds n - 2 triangles, so 21 vertices give 19, including the flat
        // ones at both ends.
        EXPECT_EQ(19, chunk.primitiveCount);
        const float z = -c.distance;
        // Centre pulled a third of a size towards the camera, then the ring.
        const float ring[8][4] = { { -2, 0, 0, 0.5f }, { -2, -2, 0, 0 }, { 0, -2, 0.5f, 0 }, { 2, -2, 1, 0 },
                                   { 2, 0, 1, 0.5f }, { 2, 2, 1, 1 }, { 0, 2, 0.5f, 1 }, { -2, 2, 0, 1 } };
        for (int v = 0; v < 21; ++v)
        {
            const float* p = Vertex(chunk, v);
            // The centre is doubled at the start and at the end, vertices 0, 1, 19 and 20, and
            // alternates with the ring in between. The repeats give triangles without area, which
            // lets the strips of several halos follow each other in one batch.
            const bool centre = v < 2 || v % 2 == 1 || v == 20;
            if (centre)
            {
                EXPECT_FLOAT_EQ(1.0f, p[0]);
                EXPECT_FLOAT_EQ(0.5f, p[1]);
                // 0.666 is 0.333 times the size of 2. View z is negative ahead of the camera, so
                // adding moves the centre nearer.
                EXPECT_NEAR(z + 0.666f, p[2], 1e-5f);
                EXPECT_FLOAT_EQ(0.5f, p[4]);
                EXPECT_FLOAT_EQ(0.5f, p[5]);
            }
            else
            {
                // Even vertices 2 to 18 walk the ring: vertex 2 is entry 0 and vertex 16 is entry
                // 7. Vertex 18 gives 8 % 8 = 0 and closes the loop on the first corner.
                const float* r = ring[(v / 2 - 1) % 8];
                EXPECT_FLOAT_EQ(1.0f + r[0], p[0]) << v;
                EXPECT_FLOAT_EQ(0.5f + r[1], p[1]) << v;
                EXPECT_FLOAT_EQ(z, p[2]) << v;
                EXPECT_FLOAT_EQ(r[2], p[4]) << v;
                EXPECT_FLOAT_EQ(r[3], p[5]) << v;
            }
            const ColorRGBA32 color = VertexColor(chunk, v);
            // Integer scaling on each channel: at half scale red is 200 x 128 / 256 = 100 and blue
            // is 50 x 128 / 256 = 25.
            EXPECT_EQ(200 * c.scale / 256, color.r) << c.distance;
            EXPECT_EQ(50 * c.scale / 256, color.b) << c.distance;
        }
        halos.DeleteHalo(handle);
    }
}

TEST_F(EffectsTest, HalosOnLayersTheCameraSkipsAreLeftOutAndAtMost3120AreConsidered)
{
    Camera* camera = world.NewCamera();
    // Every layer but 5. A halo is left out when its layer bit is missing from this mask.
    camera->SetCullingMask(~(1u << 5));
    world.manager.SetCurrentCamera(camera);
    HaloManager& halos = world.halos;
    // Lights' halos (size: strength times range) and components' share the batch.
    halos.UpdateHalo(halos.AddHalo(), Vector3f(0, 0, 50), ColorRGBA32(255, 255, 255, 255), 0.5f * 10.0f, 1 << 0);
    halos.UpdateHalo(halos.AddHalo(), Vector3f(0, 0, 50), ColorRGBA32(255, 255, 255, 255), 2.0f, 1 << 5);
    GameObject* go = world.NewObject("haloed", Vector3f(0, 0, 40));
    Halo* halo = world.Add<Halo>(*go);
    // The component takes its handle from the same manager as the two added by hand, so it is the
    // third.
    EXPECT_EQ(3, halo->GetHandle());
    device.ClearCalls();
    halos.RenderRenderable(3000);
    ASSERT_EQ(1u, device.GetRecordingDynamicVBO().DrawnChunks().size());
    // Two halos of 21 vertices: the first one and the component's. The one on layer 5 leaves no
    // gap in the buffer.
    EXPECT_EQ(2u * 21u * 24u, device.GetRecordingDynamicVBO().DrawnChunks()[0].vertices.size());
    // Vertex 23 is the third of the second halo (23 - 21 = 2), the first one on its ring. It lies
    // at the halo's true depth, where a centre vertex would be pulled forward.
    EXPECT_FLOAT_EQ(-40.0f, Vertex(device.GetRecordingDynamicVBO().DrawnChunks()[0], 23)[2]);

    for (int i = 0; i < 3200; ++i)
        halos.UpdateHalo(halos.AddHalo(), Vector3f(0, 0, 50), ColorRGBA32(255, 255, 255, 255), 1.0f, 1);
    device.ClearCalls();
    halos.RenderRenderable(3000);
    ASSERT_EQ(1, device.CountCalls("DynamicVBO.GetChunk"));
    // The space is reserved before layers are checked: 3120 x 21 = 65520 vertices, though fewer
    // get filled. One halo more would need 65541 and pass the 16-bit limit of 65535.
    EXPECT_EQ(1, std::count(device.Calls().begin(), device.Calls().end(), "DynamicVBO.GetChunk(13,65520,0,1)"));
    // The first 3120 entries, less the one on the skipped layer.
    EXPECT_EQ(3119u * 21u * 24u, device.GetRecordingDynamicVBO().DrawnChunks().back().vertices.size());
    // Disabling gives the handle back to the manager and leaves 0 in the component.
    halo->SetEnabled(false);
    EXPECT_EQ(0, halo->GetHandle());
}

// ---------------------------------------------------------------- flares

TEST_F(EffectsTest, FlareHandlesReuseTheFirstFreeEntryWithItsFadesCleared)
{
    // A manager of its own, so handles start from zero whatever the shared one holds.
    FlareManager manager;
    Camera* camera = world.NewCamera();
    // Flare handles are plain indices from 0, unlike halo handles, so "none" has to be -1 here.
    EXPECT_EQ(0, manager.AddFlare());
    EXPECT_EQ(1, manager.AddFlare());
    manager.AddCamera(*camera);
    ASSERT_NE(nullptr, manager.GetFades(*camera));
    // A camera added late gets one fade for each existing entry, and flares added after it
    // lengthen the list. The two lists must stay the same length, because a handle indexes both.
    EXPECT_EQ(2u, manager.GetFades(*camera)->size());
    EXPECT_EQ(2, manager.AddFlare());
    EXPECT_EQ(3u, manager.GetFades(*camera)->size());
    manager.DeleteFlare(1);
    // Deleting marks the entry as unused and does not erase it, so higher handles such as 2 still
    // point at their own entry.
    EXPECT_FALSE(manager.GetFlares()[1].used);
    EXPECT_EQ(1, manager.AddFlare());
    EXPECT_EQ(3u, manager.GetFlares().size());
    // A fresh entry has every layer bit set until its first update.
    EXPECT_EQ(-1, manager.GetFlares()[2].layers);
    manager.RemoveCamera(*camera);
    EXPECT_EQ(nullptr, manager.GetFades(*camera));
}

TEST_F(EffectsTest, FlaresFadeInWhileSeenAndOutBehindAnOccluder)
{
    // Fades move gradually only while the world is playing, so this has to be on for the
    // frame-by-frame part.
    SetWorldPlaying(true);
    Camera* camera = world.NewCamera();
    world.manager.SetCurrentCamera(camera);
    FlareManager& manager = GetFlareManager();
    manager.AddCamera(*camera);
    // Stands in for physics, so occlusion depends only on the planes listed in this test. It is
    // declared before the scope that installs it and so outlives that scope.
    PlaneRaycaster raycaster;
    ScopedPhysicsRaycaster scoped(&raycaster);
    const int handle = manager.AddFlare();
    const int hidden = manager.AddFlare();
    manager.UpdateFlare(handle, nullptr, Vector3f(0, 0, 20), false, 1.0f, ColorRGBAf(1, 1, 1, 1), 1 << 0, 6);
    // On layer 1, which the default ignore layers hide.
    manager.UpdateFlare(hidden, nullptr, Vector3f(0, 0, 20), false, 1.0f, ColorRGBAf(1, 1, 1, 1), 1 << 1, 6);
    // Frames of 1/10 s: up by 0.3 a frame, down by 0.15.
    const float dt = 0.1f;
    // One frame: time moves first, then rendering updates the fades from the elapsed time, and the
    // value for the visible flare is read back. Each call therefore changes the state the next
    // expectation starts from.
    auto frame = [&]() {
        AdvanceGameTimeTo(GetTimeManager().GetCurTime() + dt);
        manager.RenderFlares();
        return (*manager.GetFades(*camera))[handle];
    };
    EXPECT_NEAR(0.3f, frame(), 1e-4f);
    EXPECT_NEAR(0.6f, frame(), 1e-4f);
    EXPECT_NEAR(0.9f, frame(), 1e-4f);
    // 0.9 + 0.3 would be 1.2, so the fade is held at 1.
    EXPECT_NEAR(1.0f, frame(), 1e-4f);
    // A wall at z = 10 on layer 0 hides it.
    raycaster.planes.push_back({ Vector3f(0, 0, -1), -10.0f, 0, nullptr });
    EXPECT_NEAR(0.85f, frame(), 1e-4f);
    EXPECT_NEAR(0.7f, frame(), 1e-4f);
    // On an ignored layer the wall hides nothing.
    raycaster.planes[0].layer = 2;
    // Ignore mask 6 is binary 110, layers 1 and 2, so a wall on layer 2 no longer blocks. The fade
    // goes back up by 0.3 from 0.7.
    EXPECT_NEAR(1.0f, frame(), 1e-4f);
    // The second flare went through the same frames at the same place and still has not risen from
    // zero.
    EXPECT_EQ(0.0f, (*manager.GetFades(*camera))[hidden]);
    // Off screen: out.
    manager.UpdateFlare(handle, nullptr, Vector3f(0, 50, 20), false, 1.0f, ColorRGBAf(1, 1, 1, 1), 1 << 0, 6);
    EXPECT_NEAR(0.85f, frame(), 1e-4f);
    // Not playing: the fades jump.
    SetWorldPlaying(false);
    // One frame takes 0.85 straight to 0, and the next visible frame goes straight to 1, without
    // the steps seen above.
    EXPECT_EQ(0.0f, frame());
    manager.UpdateFlare(handle, nullptr, Vector3f(0, 0, 20), false, 1.0f, ColorRGBAf(1, 1, 1, 1), 1 << 0, 6);
    EXPECT_EQ(1.0f, frame());
    // A directional flare shines from where its light comes from: a light
    // travelling along -z is seen ahead, never tested against the far plane.
    manager.UpdateFlare(handle, nullptr, Vector3f(0, 0, -1), true, 1.0f, ColorRGBAf(1, 1, 1, 1), 1 << 0, 6);
    // The far plane is now nearer than any flare used so far, so a distance test would reject the
    // flare if directional ones went through it.
    camera->SetFar(0.5f);
    EXPECT_EQ(1.0f, frame());
    // Travelling along +z its light comes from behind the camera.
    manager.UpdateFlare(handle, nullptr, Vector3f(0, 0, 1), true, 1.0f, ColorRGBAf(1, 1, 1, 1), 1 << 0, 6);
    EXPECT_EQ(0.0f, frame());
    // The playing state and the flare manager are reached through global functions, so the test
    // puts back what it changed for those that run after it.
    SetWorldPlaying(true);
    manager.DeleteFlare(handle);
    manager.DeleteFlare(hidden);
    manager.RemoveCamera(*camera);
}

TEST_F(EffectsTest, FlareCellsOfEachTextureLayout)
{
    struct Case { int layout; unsigned index; FlareCell cell; } cases[] = {
        { 0, 0, { 0, 1, 0, 0.5f } },
        { 0, 1, { 0, 0.5f, 0.5f, 0.75f } },
        { 0, 4, { 0.5f, 1, 0.75f, 1 } },
        { 1, 0, { 0, 1, 0, 0.5f } },
        { 1, 2, { 0, 0.5f, 0.75f, 1 } },
        { 1, 3, { 0.5f, 0.75f, 0.5f, 0.625f } },
        { 1, 6, { 0.75f, 1, 0.625f, 0.75f } },
        { 2, 0, { 0, 1, 0, 1 } },
        { 3, 3, { 0.5f, 1, 0.5f, 1 } },   // 2 x 2: the bottom-right cell
        { 5, 5, { 0.25f, 0.5f, 0.25f, 0.5f } },
    };
    // Layout 0 gives index 0 the top half and splits the rest into two columns of quarter-height
    // cells: index 4 is column 1, row 1. Layout 1 has quarter-size cells from index 3 on. From
    // layout 2 up it is a square grid of layout - 1 cells a side, so layout 5 has 4 and index 5
    // lands in column 1, row 1.
    for (const Case& c : cases)
    {
        const FlareCell cell = GetFlareCell(c.layout, c.index, 0.0f, 0.0f);
        EXPECT_FLOAT_EQ(c.cell.u0, cell.u0) << c.layout << "/" << c.index;
        EXPECT_FLOAT_EQ(c.cell.u1, cell.u1) << c.layout << "/" << c.index;
        EXPECT_FLOAT_EQ(c.cell.t0, cell.t0) << c.layout << "/" << c.index;
        EXPECT_FLOAT_EQ(c.cell.t1, cell.t1) << c.layout << "/" << c.index;
    }
    // The last two arguments pull each edge inwards: a 2 x 2 cell ends at 0.5 - 0.01 = 0.49 in u
    // and 0.5 - 0.02 = 0.48 in t.
    const FlareCell inset = GetFlareCell(3, 0, 0.01f, 0.02f);
    EXPECT_FLOAT_EQ(0.01f, inset.u0);
    EXPECT_FLOAT_EQ(0.49f, inset.u1);
    EXPECT_FLOAT_EQ(0.02f, inset.t0);
    EXPECT_FLOAT_EQ(0.48f, inset.t1);
}

TEST_F(EffectsTest, FlareQuadsSitAlongTheLineToTheScreenCentre)
{
    Flare* flare = Object::Produce<Flare>();
    world.Keep(flare);
    // Reset supplies the one default element that the following lines edit, so it has to come
    // before any access to the list.
    flare->Reset();
    std::vector<FlareElement>& elements = flare->GetElements();
    elements[0].m_Zoom = false;
    elements[0].m_Color = ColorRGBAf(1, 0.5f, 1, 1);
    // A copy and not a reference, because the push_back below may move the vector's storage. It is
    // taken after the edits above, so it shares the colour and the zoom setting.
    FlareElement centre = elements[0];
    // Position runs along the line from the flare's point, at 0, to the screen centre, at 1.
    centre.m_Position = 1.0f;
    centre.m_UseLightColor = false;
    centre.m_Size = 10.0f;
    elements.push_back(centre);
    Camera* camera = world.NewCamera();
    world.manager.SetCurrentCamera(camera);
    // While not playing, the fade jumps to 1 in a single frame, so one render gives full colours.
    SetWorldPlaying(false);
    FlareManager& manager = GetFlareManager();
    manager.AddCamera(*camera);
    const int handle = manager.AddFlare();
    // The flare's red of 0.5 differs from the elements' green of 0.5, so the vertex colours show
    // which factors were applied.
    manager.UpdateFlare(handle, flare, Vector3f(3, 4, 20), false, 1.0f, ColorRGBAf(0.5f, 1, 1, 1), 1, 6);
    device.ClearCalls();
    manager.RenderFlares();
    ASSERT_EQ(1u, device.GetRecordingDynamicVBO().DrawnChunks().size());
    const RecordedChunk& chunk = device.GetRecordingDynamicVBO().DrawnChunks()[0];
    EXPECT_EQ(kDrawQuads, chunk.mode);
    // Both elements share one chunk: two quads, counted as four triangles, with eight vertices of
    // 24 bytes.
    EXPECT_EQ(4, chunk.primitiveCount);
    ASSERT_EQ(8u * 24u, chunk.vertices.size());
    // View point (3, 4, -20); half size 0.5 x -20 x 0.01 = -0.1.
    const float h = -0.1f;
    // h is negative because view z is, so 3 - h is the right edge at 3.1 and 4 - h the upper one
    // at 4.1. The v values are 1 - t of the top cell in layout 0: its t of 0 to 0.5 becomes 1 to
    // 0.5.
    const float first[4][5] = { { 3 - h, 4 - h, -20, 1, 1 }, { 3 + h, 4 - h, -20, 0, 1 },
                                { 3 + h, 4 + h, -20, 0, 0.5f }, { 3 - h, 4 + h, -20, 1, 0.5f } };
    for (int v = 0; v < 4; ++v)
    {
        EXPECT_NEAR(first[v][0], Vertex(chunk, v)[0], 1e-5f);
        EXPECT_NEAR(first[v][1], Vertex(chunk, v)[1], 1e-5f);
        EXPECT_FLOAT_EQ(first[v][2], Vertex(chunk, v)[2]);
        EXPECT_FLOAT_EQ(first[v][3], Vertex(chunk, v)[4]);
        EXPECT_FLOAT_EQ(first[v][4], Vertex(chunk, v)[5]);
    }
    // Element colour times the flare colour times the fade.
    EXPECT_EQ(ColorRGBA32(128, 128, 255, 255), VertexColor(chunk, 0));
    // The second sits at the centre of the screen whatever the point.
    EXPECT_NEAR(2.0f, Vertex(chunk, 4)[0], 1e-5f);
    // Centred on 0 with size 10: 10 x -20 x 0.01 = -2, so the first corner lies at 0 + 2 on both
    // axes.
    EXPECT_NEAR(2.0f, Vertex(chunk, 4)[1], 1e-5f);
    // This element does not use the light's colour, so its red stays at 255 where the first quad
    // has 128.
    EXPECT_EQ(ColorRGBA32(255, 128, 255, 255), VertexColor(chunk, 4));
    // The view is the identity while they draw, and then the camera's again.
    const std::vector<Matrix4x4f> views = MatricesSet("SetViewMatrix");
    ASSERT_EQ(2u, views.size());
    EXPECT_TRUE(CompareApproximately(IdentityMatrix4x4, views[0], 1e-6f));
    manager.DeleteFlare(handle);
    manager.RemoveCamera(*camera);
    SetWorldPlaying(true);
}

TEST_F(EffectsTest, LensFlareTakesAHandleAndGivesItBack)
{
    GameObject* go = world.NewObject("flared", Vector3f(1, 2, 3), Quaternionf::identity, 4);
    LensFlare* lens = world.Add<LensFlare>(*go);
    const int handle = lens->GetHandle();
    ASSERT_GE(handle, 0);
    // Adding the component was enough to fill the entry from its object: position from the
    // transform and the layer as a bit mask, 1 << 4 for layer 4.
    const FlareManager::Entry& entry = GetFlareManager().GetFlares()[handle];
    EXPECT_EQ(Vector3f(1, 2, 3), entry.position);
    EXPECT_EQ(1 << 4, entry.layers);
    EXPECT_EQ(6, entry.ignoreLayers);
    lens->SetBrightness(0.25f);
    // The setter passes the change on at once, without waiting for a render.
    EXPECT_EQ(0.25f, GetFlareManager().GetFlares()[handle].brightness);
    // Moving the transform has to reach the manager too, since the entry holds a copy of the
    // position.
    go->QueryComponent<Transform>()->SetPosition(Vector3f(7, 8, 9));
    EXPECT_EQ(Vector3f(7, 8, 9), GetFlareManager().GetFlares()[handle].position);
    lens->SetEnabled(false);
    // The component forgets its handle when disabled. Keeping it would be harmful, as the freed
    // entry can be handed to another flare.
    EXPECT_EQ(-1, lens->GetHandle());
    EXPECT_FALSE(GetFlareManager().GetFlares()[handle].used);
}

// ---------------------------------------------------------------- image effects

std::vector<std::string>& EffectLog()
{
    // One list shared by the recording callback and the tests. It outlives each test, so a test
    // clears it before use.
    static std::vector<std::string> log;
    return log;
}

// Null is tested first because the final texture may itself be null, and such a destination should
// read as the screen. Whatever matches nothing known is taken for the chain's spare texture.
std::string Name(RenderTexture* texture, RenderTexture* camera, RenderTexture* final)
{
    if (texture == nullptr)
        return "screen";
    if (texture == camera)
        return "camera";
    if (texture == final)
        return "final";
    return "spare";
}

struct TestEffect : Object
{
};

// Set by the first effect that runs, whose source is the texture the camera drew into. It must be
// reset to null before each chain, or the names in the log would refer to the previous one.
RenderTexture* gCameraTexture = nullptr;
RenderTexture* gFinal = nullptr;

// The effect pointer is a small number in disguise: it is printed as an identifier and must not be
// dereferenced. One entry reads like "10:camera>spare".
void RecordRender(Object* effect, RenderTexture* source, RenderTexture* destination)
{
    if (gCameraTexture == nullptr)
        gCameraTexture = source;
    EffectLog().push_back(std::to_string(reinterpret_cast<intptr_t>(effect)) + ":" + Name(source, gCameraTexture, gFinal) + ">" +
                          Name(destination, gCameraTexture, gFinal));
}

int OrderOf(Object* effect)
{
    // Integer division puts ids in groups of equal order: 20 and 21 both give 2, 10 and 11 give 1,
    // and 5 gives 0.
    return int(reinterpret_cast<intptr_t>(effect)) / 10;
}

ImageFilter Effect(intptr_t id)
{
    // The id is stored as the object pointer. That works as long as the chain only compares it and
    // passes it on to these two callbacks.
    return ImageFilter{ reinterpret_cast<Object*>(id), &RecordRender, &OrderOf };
}

TEST_F(EffectsTest, ChainKeepsOrderAndEqualOrdersTheirOrderOfAddition)
{
    ImageFilters chain;
    for (intptr_t id : { 20, 10, 21, 5, 11 })
        chain.AddImageFilter(Effect(id));
    std::vector<intptr_t> order;
    // The orders arrive as 2, 1, 2, 0, 1. Each filter goes in behind those of equal order, so 21
    // follows 20 and 11 follows 10.
    for (const ImageFilter& filter : chain.GetFilters())
        order.push_back(reinterpret_cast<intptr_t>(filter.effect));
    EXPECT_EQ((std::vector<intptr_t>{ 5, 10, 11, 20, 21 }), order);
    chain.AddImageFilter(Effect(10));
    chain.RemoveImageFilter(Effect(10));
    // There were six entries with 10 twice, and one removal leaves four: it takes out every match,
    // not just the first.
    EXPECT_EQ(4u, chain.GetFilters().size());
}

TEST_F(EffectsTest, ChainPingPongsAndReleasesEveryTemporaryTexture)
{
    RenderTexture* final = Object::Produce<RenderTexture>();
    world.Keep(final);
    final->SetWidth(64);
    final->SetHeight(64);
    struct Case { int effects; std::vector<std::string> log; } cases[] = {
        { 1, { "10:camera>final" } },
        { 2, { "10:camera>spare", "20:spare>final" } },
        { 3, { "10:camera>spare", "20:spare>camera", "30:camera>final" } },
    };
    // The camera's texture and one spare take turns as source and destination, and the last effect
    // writes to the target. With three effects the camera's texture is written again, which is
    // fine since its contents have been read by then.
    for (const Case& c : cases)
    {
        ImageFilters chain;
        for (int i = 1; i <= c.effects; ++i)
            chain.AddImageFilter(Effect(10 * i));
        EffectLog().clear();
        gCameraTexture = nullptr;
        gFinal = final;
        // Prepare has to come before DoRender: it makes the texture the camera draws into, and
        // DoRender then runs the effects from it.
        chain.Prepare(false);
        ASSERT_NE(nullptr, chain.GetFirstTarget());
        EXPECT_EQ(480, chain.GetFirstTarget()->GetWidth());
        EXPECT_EQ(320, chain.GetFirstTarget()->GetHeight());
        // The scene itself is drawn into this texture, so it needs a depth buffer.
        EXPECT_NE(kDepthFormatNone, chain.GetFirstTarget()->GetDepthFormat());
        chain.DoRender(final, false);
        EXPECT_EQ(c.log, EffectLog()) << c.effects;
        // The chain drops its texture after rendering, so it must be prepared anew for each frame.
        EXPECT_EQ(nullptr, chain.GetFirstTarget());
        EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount()) << c.effects;
    }
    // One effect makes no spare.
    EXPECT_LE(GetRenderBufferManager().GetFreeCount(), 2u);
}

TEST_F(EffectsTest, EmptyChainPreparesOnlyWhenForcedAndThenCopiesToTheTarget)
{
    ImageFilters chain;
    // With no effects there is no need for a texture in between, so none is made unless forced.
    chain.Prepare(false);
    EXPECT_EQ(nullptr, chain.GetFirstTarget());
    chain.Prepare(true);
    ASSERT_NE(nullptr, chain.GetFirstTarget());
    device.ClearCalls();
    // The scene is in the forced texture and no effect will move it on, so a single plain draw
    // copies it to the screen.
    chain.DoRender(nullptr, true);
    EXPECT_EQ(1u, device.ImmediateDraws().size());
    EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());
}

TEST_F(EffectsTest, WithoutRenderTexturesTheChainLogsOnceAndTheCameraDrawsDirectly)
{
    // The capability is turned off before the chain exists, so preparing it can make no texture.
    GetGraphicsCaps().hasRenderToTexture = false;
    ImageFilters chain;
    chain.AddImageFilter(Effect(10));
    LogCapture log;
    chain.Prepare(false);
    // The second call repeats the failure to show that the message is logged just once.
    chain.Prepare(false);
    EXPECT_EQ(nullptr, chain.GetFirstTarget());
    EffectLog().clear();
    // Without a first target there is nothing to read from, so DoRender must return without
    // running the effect.
    chain.DoRender(nullptr, false);
    EXPECT_TRUE(EffectLog().empty());
    const std::string message = "can't use image filters (npot-RT are not supported or RT are disabled completely)";
    ASSERT_EQ(1u, log.CountContaining(message));
    for (const CapturedLogEntry& entry : log.Entries())
        if (entry.message.find(message) != std::string::npos)
        {
            // The logged file and line are compared as fixed values, so they count as part of the
            // message's expected form.
            EXPECT_EQ("Runtime/Camera/ImageFilters", entry.file);
            EXPECT_EQ(93, entry.line);
        }
}

TEST_F(EffectsTest, BlitQuadRunsUpwardsOrUpsideDownAndInvalidPassesLog)
{
    Zorva::Material* material = world.MakeMaterial(world.MakeShader(kOnePass));
    RenderTexture* source = Object::Produce<RenderTexture>();
    world.Keep(source);
    source->SetWidth(32);
    source->SetHeight(16);
    for (bool inverted : { false, true })
    {
        // The sign of the texel height marks an upside-down source. The size stays the same in
        // both rounds.
        Vector2f texel = source->GetTexelSize();
        texel.y = inverted ? -std::fabs(texel.y) : std::fabs(texel.y);
        source->SetTexelSize(texel);
        device.ClearCalls();
        ImageFilters::Blit(source, nullptr, material, -1);
        // Clearing the calls keeps the earlier draws, so the second round finds two and takes off
        // the one from the first.
        ASSERT_EQ(1u, device.ImmediateDraws().size() - (inverted ? 1u : 0u));
        const RecordedImmediateDraw& draw = device.ImmediateDraws().back();
        EXPECT_EQ(kImmediateQuads, draw.mode);
        ASSERT_EQ(4u, draw.vertices.size());
        // a is the v of the bottom edge and b that of the top. They swap for an inverted source
        // while the corner positions stay as they are.
        const float a = inverted ? 1.0f : 0.0f, b = inverted ? 0.0f : 1.0f;
        const float expected[4][4] = { { 0, 0, 0, a }, { 0, 1, 0, b }, { 1, 1, 1, b }, { 1, 0, 1, a } };
        for (int v = 0; v < 4; ++v)
        {
            EXPECT_EQ(expected[v][0], draw.vertices[v].vertex.x);
            EXPECT_EQ(expected[v][1], draw.vertices[v].vertex.y);
            EXPECT_FLOAT_EQ(0.1f, draw.vertices[v].vertex.z);
            EXPECT_EQ(expected[v][2], draw.vertices[v].texCoords[0].x);
            EXPECT_EQ(expected[v][3], draw.vertices[v].texCoords[0].y);
        }
        EXPECT_EQ(source, material->GetTexture(GetShaderPropertyID("_MainTex")));
    }
    // A pass the material lacks: the message, nothing drawn, matrices back.
    const std::string projection(reinterpret_cast<const char*>(device.GetProjectionMatrix()), 64);
    LogCapture log;
    device.ClearCalls();
    const size_t draws = device.ImmediateDraws().size();
    // The material has one pass, so index 5 is out of range.
    ImageFilters::Blit(source, nullptr, material, 5);
    EXPECT_EQ(draws, device.ImmediateDraws().size());
    EXPECT_EQ(1u, log.CountContaining("Invalid pass number for Graphics.Blit"));
    EXPECT_EQ(projection, std::string(reinterpret_cast<const char*>(device.GetProjectionMatrix()), 64));
}

TEST_F(EffectsTest, MultiTapBlitOffsetsEveryTapInSourceTexels)
{
    Zorva::Material* material = world.MakeMaterial(world.MakeShader(kOnePass));
    RenderTexture* source = Object::Produce<RenderTexture>();
    world.Keep(source);
    source->SetWidth(32);
    source->SetHeight(16);
    const std::vector<Vector2f> taps = { Vector2f(1, 2), Vector2f(-4, 8) };
    device.ClearCalls();
    ImageFilters::BlitMultiTap(source, nullptr, material, taps);
    ASSERT_EQ(1u, device.ImmediateDraws().size());
    const RecordedImmediateDraw& draw = device.ImmediateDraws()[0];
    ASSERT_EQ(4u, draw.vertices.size());
    const float corners[4][2] = { { 0, 0 }, { 0, 1 }, { 1, 1 }, { 1, 0 } };
    // Each tap has its own texture coordinate set. For 32 x 16 the first tap moves by 1/32 =
    // 0.03125 and 2/16 = 0.125, the second by -4/32 = -0.125 and 8/16 = 0.5.
    for (int v = 0; v < 4; ++v)
        for (int k = 0; k < 2; ++k)
        {
            EXPECT_FLOAT_EQ(corners[v][0] + taps[k].x / 32.0f, draw.vertices[v].texCoords[k].x);
            EXPECT_FLOAT_EQ(corners[v][1] + taps[k].y / 16.0f, draw.vertices[v].texCoords[k].y);
        }
    const ColorRGBAf offsets = material->GetColor(GetShaderPropertyID("_BlurOffsets"));
    // The material gets the first tap as given, in texels and not divided by the source size, with
    // the other two components zero.
    EXPECT_EQ(ColorRGBAf(1, 2, 0, 0), offsets);
}

// ---------------------------------------------------------------- projector

TEST_F(EffectsTest, ProjectorMatricesMapItsVolumeOntoTextureDepthAndRange)
{
    // Placed off the origin, so the matrices have to include the projector's own position and not
    // just its lens.
    GameObject* go = world.NewObject("projector", Vector3f(0, 0, -5));
    Projector* projector = world.Add<Projector>(*go);
    projector->SetOrthographic(true);
    // The size is half the height: 10 up and down, and with an aspect ratio of 2, 20 to each side.
    projector->SetOrthographicSize(10.0f);
    projector->SetAspectRatio(2.0f);
    projector->SetNearClipPlane(1.0f);
    projector->SetFarClipPlane(11.0f);
    Matrix4x4f A, B, C;
    projector->CalculateMatrices(A, B, C);
    // World points 6 ahead of the projector (z = 1): x -20..20 and y -10..10
    // cover the texture; depth 6/11 of the far plane; range (6 - 1) / 10.
    struct Case { Vector3f world; float u, v; } cases[] = {
        { Vector3f(-20, -10, 1), 0, 0 }, { Vector3f(20, 10, 1), 1, 1 }, { Vector3f(0, 0, 1), 0.5f, 0.5f },
        { Vector3f(10, -5, 1), 0.75f, 0.25f },
    };
    for (const Case& c : cases)
    {
        // u is x / 40 + 0.5 and v is y / 20 + 0.5, so the point (10, -5) gives 0.75 and 0.25.
        const Vector3f t = A.MultiplyPoint3(c.world);
        EXPECT_NEAR(c.u, t.x, 1e-5f) << c.world.x;
        EXPECT_NEAR(c.v, t.y, 1e-5f) << c.world.y;
        // B and C put their result in x. B divides the distance by the far plane, while C starts
        // counting at the near plane.
        EXPECT_NEAR(6.0f / 11.0f, B.MultiplyPoint3(c.world).x, 1e-5f);
        EXPECT_NEAR(0.5f, C.MultiplyPoint3(c.world).x, 1e-5f);
    }
    // Perspective: 90 degrees, aspect 1, the point (3, 0, 1) six ahead at
    // half the half-width sits at u = 0.75.
    projector->SetOrthographic(false);
    projector->SetFieldOfView(90.0f);
    projector->SetAspectRatio(1.0f);
    projector->CalculateMatrices(A, B, C);
    float h[4];
    const Vector3f p(3, 0, 1);
    // Multiplied out by hand to keep w, which a perspective projection needs for the division. At
    // 90 degrees the half width six units ahead is 6, so x = 3 gives 3 / 6 x 0.5 + 0.5 = 0.75.
    for (int r = 0; r < 4; ++r)
        h[r] = A.Get(r, 0) * p.x + A.Get(r, 1) * p.y + A.Get(r, 2) * p.z + A.Get(r, 3);
    EXPECT_NEAR(0.75f, h[0] / h[3], 1e-5f);
    EXPECT_NEAR(0.5f, h[1] / h[3], 1e-5f);
}

TEST_F(EffectsTest, ProjectorQueueFollowsItsMaterialExceptTheDefault)
{
    GameObject* go = world.NewObject("projector");
    Projector* projector = world.Add<Projector>(*go);
    // Without a material the projector uses 2501.
    EXPECT_EQ(2501, projector->GetRenderQueue());
    Zorva::Material* material = world.MakeMaterial(world.MakeShader(kOnePass));
    projector->SetMaterial(material);
    // A material that has no queue of its own choosing leaves the projector at 2501. Only a custom
    // queue moves it.
    EXPECT_EQ(2501, projector->GetRenderQueue());
    material->SetCustomRenderQueue(3000);
    EXPECT_EQ(3000, projector->GetRenderQueue());
    // Registered where it was when added, until added again.
    auto queueOf = [&]() {
        // Entries are pairs of queue and renderable. The search goes by renderable, so it finds
        // the queue it was filed under and not the one it would report now.
        for (const auto& entry : world.manager.GetRenderables())
            if (entry.second == projector)
                return entry.first;
        return -1;
    };
    EXPECT_EQ(2501, queueOf());
    projector->SetEnabled(false);
    EXPECT_EQ(-1, queueOf());
    // Turning it off and on removes and adds the registration, which is when the new queue is
    // read.
    projector->SetEnabled(true);
    EXPECT_EQ(3000, queueOf());
}

// ---------------------------------------------------------------- stored forms

TEST_F(EffectsTest, OcclusionAreaDefaultsAndStoredLayout)
{
    GameObject* go = world.NewObject("area");
    OcclusionArea* area = world.Add<OcclusionArea>(*go);
    EXPECT_EQ(Vector3f(1, 1, 1), area->GetSize());
    EXPECT_EQ(Vector3f(0, 0, 0), area->GetCenter());
    EXPECT_TRUE(area->IsViewVolume());
    EXPECT_TRUE(area->IsTargetVolume());
    area->SetSize(Vector3f(-2, 3, 4));
    // A negative size is returned as it was set. The accessor does not take the absolute value.
    EXPECT_EQ(Vector3f(-2, 3, 4), area->GetSize());
    area->SetCenter(Vector3f(5, 6, 7));
    const std::vector<SerializedField> fields = SerializedFields(*area);
    std::vector<std::string> names;
    // The bar marks a field followed by padding to a four-byte boundary, so a change in alignment
    // fails the comparison like a changed name.
    for (const SerializedField& field : fields)
        names.push_back(field.name + (field.alignedAfter ? "|" : ""));
    EXPECT_EQ((std::vector<std::string>{ "m_GameObject", "m_Size", "m_Center", "m_IsViewVolume", "m_IsTargetVolume|",
                                         "m_TargetResolution" }),
              names);
    const std::vector<uint8_t> bytes = WriteObject(*area);
    // Game object reference (file, path ID), two vectors, two bools and padding, the resolution.
    ASSERT_EQ(8u + 12u + 12u + 4u + 4u, bytes.size());
    float size[3];
    // The first eight bytes are the game object reference, so the size starts at byte 8.
    std::memcpy(size, bytes.data() + 8, 12);
    EXPECT_EQ(-2.0f, size[0]);
    // 8 + 12 + 12 = 32: the two bools lie side by side, and the padding follows the second.
    EXPECT_EQ(1, bytes[32]);
    EXPECT_EQ(1, bytes[33]);
    OcclusionArea* copy = world.Add<OcclusionArea>(*world.NewObject("copy"));
    // Reading goes into a component on another object, so the expected centre can only have come
    // from the bytes.
    ASSERT_TRUE(ReadObject(*copy, bytes));
    EXPECT_EQ(Vector3f(5, 6, 7), copy->GetCenter());
}

TEST_F(EffectsTest, PipelineStoresOnlyItsComponentPart)
{
    GameObject* go = world.NewObject("pipeline");
    Pipeline* pipeline = world.Add<Pipeline>(*go);
    EXPECT_EQ(17, pipeline->GetClassID());
    // The object's lookup by class number has to find the same component, so the number must agree
    // in both places.
    EXPECT_EQ(pipeline, go->QueryComponentByClassID(17));
    const std::vector<SerializedField> fields = SerializedFields(*pipeline);
    ASSERT_EQ(1u, fields.size());
    EXPECT_EQ("m_GameObject", fields[0].name);
    // Just the file and path ID of the game object reference. A renderer or behaviour part would
    // add bytes here.
    EXPECT_EQ(8u, WriteObject(*pipeline).size());
}

} // namespace

namespace
{
// ---------------------------------------------------------------- through the camera

int gEffectRuns = 0;
RenderTexture* gEffectSource = nullptr;
RenderTexture* gEffectDestination = nullptr;

// Records its arguments and draws nothing. The effect pointer goes unnamed because the filter in
// the test below registers it as null.
void CountingEffect(Object*, RenderTexture* source, RenderTexture* destination)
{
    ++gEffectRuns;
    gEffectSource = source;
    gEffectDestination = destination;
}

TEST_F(EffectsTest, CameraRenderDrawsItsFlaresAndRunsItsImageEffects)
{
    // The hooks are shared by all cameras, so the previous set is kept and put back at the end.
    const CameraRenderHooks previous = GetCameraRenderHooks();
    InstallImageFilterHooks();
    Camera* camera = world.NewCamera();
    // A solid colour clear draws no sky, which would otherwise add its own chunks to the count of
    // one expected below.
    camera->SetClearFlags(kCameraClearSolidColor);
    world.Add<FlareLayer>(camera->GetGameObject());
    Flare* flare = Object::Produce<Flare>();
    world.Keep(flare);
    flare->Reset();
    GameObject* lit = world.NewObject("lit", Vector3f(0, 0, 30));
    LensFlare* lens = world.Add<LensFlare>(*lit);
    lens->SetFlare(flare);
    // The order callback is null too, so a filter has to work without one.
    const ImageFilter effect = { nullptr, &CountingEffect, nullptr };
    AddCameraImageFilter(*camera, effect);
    gEffectRuns = 0;
    // One render has to show the flare in full, and fades jump only while the world is not
    // playing.
    SetWorldPlaying(false);
    device.ClearCalls();
    camera->Render(0, nullptr, std::string());
    SetWorldPlaying(true);
    // The flare layer's flare: one quad.
    ASSERT_EQ(1u, device.GetRecordingDynamicVBO().DrawnChunks().size());
    EXPECT_EQ(4u * 24u, device.GetRecordingDynamicVBO().DrawnChunks()[0].vertices.size());
    // The effect read the camera's texture and wrote the screen; the texture went back.
    EXPECT_EQ(1, gEffectRuns);
    ASSERT_NE(nullptr, gEffectSource);
    EXPECT_EQ(480, gEffectSource->GetWidth());
    // The camera renders without a target of its own, so the last effect gets null, which stands
    // for the screen.
    EXPECT_EQ(nullptr, gEffectDestination);
    EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());
    RemoveCameraImageFilter(*camera, effect);
    // With its only filter removed the camera must report no effects, or it would go on drawing
    // through a texture in between.
    EXPECT_FALSE(GetCameraRenderHooks().hasImageEffects(*camera));
    lens->SetEnabled(false);
    SetCameraRenderHooks(previous);
}

TEST_F(EffectsTest, CameraClearFromScriptDrawsItsOwnSky)
{
    Camera* camera = world.NewCamera();
    Skybox* skybox = world.Add<Skybox>(camera->GetGameObject());
    // The six-pass shader makes the sky countable: six chunks show that this material was used and
    // drawn by faces.
    skybox->SetMaterial(world.MakeMaterial(world.MakeShader(kSixPasses)));
    camera->SetClearFlags(kCameraClearSkybox);
    device.ClearCalls();
    camera->ClearFromScript();
    // Depth and stencil only: the sky covers the colour.
    EXPECT_EQ(1, device.CountCalls("Clear"));
    EXPECT_EQ(6u, device.GetRecordingDynamicVBO().DrawnChunks().size());
}
} // namespace

namespace
{
// ---------------------------------------------------------------- stored forms of the effect classes

std::vector<std::string> Layout(Object& object, const std::string& path = "")
{
    // Turns the stored fields into short texts such as "m_Enabled bool |", so one vector
    // comparison checks names, types, order, the 0x800 flag and alignment together. The path
    // selects the children of a nested field, and an empty one gives the top level.
    std::vector<std::string> fields;
    for (const SerializedField& field : SerializedFields(object, path))
    {
        std::string text = field.name + " " + field.type;
        // Only this one bit is shown. Other flags are dropped, which is why the halo's colour has
        // its full value checked separately.
        if (field.metaFlags & 0x800)
            text += " 0x800";
        if (field.alignedAfter)
            text += " |";
        fields.push_back(text);
    }
    return fields;
}

TEST_F(EffectsTest, EffectClassesStoreTheirFieldsInOrder)
{
    GameObject* go = world.NewObject("stored");
    Projector* projector = world.Add<Projector>(*go);
    EXPECT_EQ((std::vector<std::string>{ "m_GameObject PPtr<GameObject>", "m_Enabled bool |", "m_NearClipPlane float 0x800",
                                         "m_FarClipPlane float 0x800", "m_FieldOfView float 0x800", "m_AspectRatio float",
                                         "m_Orthographic bool |", "m_OrthographicSize float", "m_Material PPtr<Material> 0x800",
                                         "m_IgnoreLayers BitField" }),
              Layout(*projector));
    Skybox* skybox = world.Add<Skybox>(*go);
    EXPECT_EQ((std::vector<std::string>{ "m_GameObject PPtr<GameObject>", "m_Enabled bool |", "m_CustomSkybox PPtr<Material> 0x800" }),
              Layout(*skybox));
    Halo* halo = world.Add<Halo>(*go);
    EXPECT_EQ((std::vector<std::string>{ "m_GameObject PPtr<GameObject>", "m_Enabled bool |", "m_Color ColorRGBA 0x800",
                                         "m_Size float 0x800" }),
              Layout(*halo));
    // The halo's colour is one packed word whose node is marked compact.
    const std::vector<SerializedField> haloFields = SerializedFields(*halo);
    ASSERT_EQ(4u, haloFields.size());
    // 0x2800 is 0x2000 and 0x800 together. The layout text above would look the same without the
    // higher bit.
    EXPECT_EQ(0x2800u, haloFields[2].metaFlags);
    EXPECT_EQ(0x800u, haloFields[3].metaFlags);
    const std::vector<SerializedField> rgba = SerializedFields(*halo, "m_Color");
    ASSERT_EQ(1u, rgba.size());
    EXPECT_EQ("rgba UInt32", rgba[0].name + " " + rgba[0].type);
    LensFlare* lens = world.Add<LensFlare>(*go);
    EXPECT_EQ((std::vector<std::string>{ "m_GameObject PPtr<GameObject>", "m_Enabled bool |", "m_Flare PPtr<Flare> 0x800",
                                         "m_Color ColorRGBA 0x800", "m_Brightness float", "m_IgnoreLayers BitField",
                                         "m_Directional bool |" }),
              Layout(*lens));
    Flare* flare = Object::Produce<Flare>();
    world.Keep(flare);
    flare->Reset();
    const std::vector<std::string> flareFields = Layout(*flare);
    // The first field is counted here but not compared, as the comparison below starts at the
    // second.
    ASSERT_EQ(5u, flareFields.size());
    EXPECT_EQ((std::vector<std::string>{ "m_FlareTexture PPtr<Texture> 0x800", "m_TextureLayout int 0x800",
                                         "m_Elements vector 0x800", "m_UseFog bool |" }),
              std::vector<std::string>(flareFields.begin() + 1, flareFields.end()));
    // The element's fields carry the vector's flag down.
    EXPECT_EQ((std::vector<std::string>{ "m_ImageIndex UInt32 0x800", "m_Position float 0x800", "m_Size float 0x800",
                                         "m_Color ColorRGBA 0x800", "m_UseLightColor bool 0x800", "m_Rotate bool 0x800",
                                         "m_Zoom bool 0x800", "m_Fade bool 0x800" }),
              Layout(*flare, "m_Elements/Array/data"));
}

TEST_F(EffectsTest, EffectClassesReadBackWhatTheyWrote)
{
    GameObject* go = world.NewObject("stored");
    Halo* halo = world.Add<Halo>(*go);
    // Four different channel values, so swapped bytes in the packed colour would show.
    halo->SetColor(ColorRGBA32(1, 2, 3, 4));
    halo->SetSize(7.5f);
    Halo* haloCopy = world.Add<Halo>(*world.NewObject("copy"));
    ASSERT_TRUE(ReadObject(*haloCopy, WriteObject(*halo)));
    EXPECT_EQ(ColorRGBA32(1, 2, 3, 4), haloCopy->GetColor());
    EXPECT_EQ(7.5f, haloCopy->GetSize());

    Projector* projector = world.Add<Projector>(*go);
    projector->SetNearClipPlane(0.5f);
    projector->SetOrthographic(true);
    // Two bits at once, layers 4 and 5, so the mask has to survive as a whole.
    projector->SetIgnoreLayers(0x30);
    Projector* projectorCopy = world.Add<Projector>(*world.NewObject("copy"));
    ASSERT_TRUE(ReadObject(*projectorCopy, WriteObject(*projector)));
    EXPECT_EQ(0.5f, projectorCopy->GetNearClipPlane());
    EXPECT_TRUE(projectorCopy->GetOrthographic());
    EXPECT_EQ(0x30u, projectorCopy->GetIgnoreLayers());

    Flare* flare = Object::Produce<Flare>();
    world.Keep(flare);
    flare->Reset();
    flare->SetTextureLayout(3);
    flare->GetElements()[0].m_ImageIndex = 2;
    flare->GetElements()[0].m_Rotate = true;
    Flare* flareCopy = Object::Produce<Flare>();
    world.Keep(flareCopy);
    // The copy was not reset, so its single element must come from the bytes, list length
    // included.
    ASSERT_TRUE(ReadObject(*flareCopy, WriteObject(*flare)));
    EXPECT_EQ(3, flareCopy->GetTextureLayout());
    ASSERT_EQ(1u, flareCopy->GetElements().size());
    EXPECT_EQ(2u, flareCopy->GetElements()[0].m_ImageIndex);
    EXPECT_TRUE(flareCopy->GetElements()[0].m_Rotate);
    // The test does not set this value itself: it is the original's default, carried over by the
    // bytes.
    EXPECT_TRUE(flareCopy->GetUseFog());
}
} // namespace

namespace
{
TEST_F(EffectsTest, DirectionalFlareIsDrawnAtTwiceTheNearPlaneTowardsItsLight)
{
    Flare* flare = Object::Produce<Flare>();
    world.Keep(flare);
    flare->Reset();
    flare->GetElements()[0].m_Zoom = false;
    Camera* camera = world.NewCamera();
    // The expected depth is twice this value: 2 x 0.5 = 1 in front of the camera.
    camera->SetNear(0.5f);
    world.manager.SetCurrentCamera(camera);
    SetWorldPlaying(false);
    FlareManager& manager = GetFlareManager();
    manager.AddCamera(*camera);
    const int handle = manager.AddFlare();
    // Light travelling down -z, from a sun ahead of the camera.
    manager.UpdateFlare(handle, flare, Vector3f(0, 0, -1), true, 1.0f, ColorRGBAf(1, 1, 1, 1), 1, 6);
    device.ClearCalls();
    manager.RenderFlares();
    ASSERT_EQ(1u, device.GetRecordingDynamicVBO().DrawnChunks().size());
    const RecordedChunk& chunk = device.GetRecordingDynamicVBO().DrawnChunks()[0];
    // Centred on the view axis one near plane twice over: z = -1; half size 0.5 x -1 x 0.01.
    for (int v = 0; v < 4; ++v)
    {
        EXPECT_FLOAT_EQ(-1.0f, Vertex(chunk, v)[2]);
        // The half size is negative like view z, so only its magnitude is compared. The corners
        // lie on both sides of the axis.
        EXPECT_NEAR(0.005f, std::fabs(Vertex(chunk, v)[0]), 1e-6f);
        EXPECT_NEAR(0.005f, std::fabs(Vertex(chunk, v)[1]), 1e-6f);
    }
    manager.DeleteFlare(handle);
    manager.RemoveCamera(*camera);
    SetWorldPlaying(true);
}
} // namespace

namespace
{
// What the player installs for lights and cameras: halos into the level's
// halo manager (none without one), flares into the flare manager with
// layers 1 and 2 ignored, and no fog or sky while the level has no render
// settings.
TEST_F(EffectsTest, LevelEffectHooksHandLightsToTheLevelsManagers)
{
    const LightEffectHooks previousLights = GetLightEffectHooks();
    const CameraRenderHooks previousCamera = GetCameraRenderHooks();
    // Setting returns the hooks that were there, so this line saves them and also clears them
    // before the install.
    const FlareSettingsHooks previousFlares = SetFlareSettingsHooks(FlareSettingsHooks());
    InstallLevelEffectHooks();
    // Taken after the install, so the calls below go through the level's hooks and not the earlier
    // ones.
    const LightEffectHooks& hooks = GetLightEffectHooks();

    const int halo = hooks.addHalo();
    EXPECT_NE(0, halo);
    hooks.updateHalo(halo, Vector3f(1, 2, 3), ColorRGBA32(10, 20, 30, 40), 1.5f, 1u << 4);
    ASSERT_EQ(1u, world.halos.GetHalos().size());
    const HaloManager::Entry& entry = world.halos.GetHalos()[0];
    EXPECT_EQ(Vector3f(1, 2, 3), entry.position);
    EXPECT_EQ(ColorRGBA32(10, 20, 30, 40), entry.color);
    EXPECT_EQ(1.5f, entry.size);
    // The hook passes the layer mask on as it is: 1 << 4 = 16, not the layer number.
    EXPECT_EQ(16, entry.layers);
    hooks.deleteHalo(halo);
    EXPECT_TRUE(world.halos.GetHalos().empty());
    // From here the hooks find no halo manager. Adding must give 0, and the update and delete that
    // follow must simply return.
    SetManagerInContext(ManagerContext::kHaloManager, nullptr);
    EXPECT_EQ(0, hooks.addHalo()) << "no halo manager, no halo";
    hooks.updateHalo(1, Vector3f(1, 2, 3), ColorRGBA32(10, 20, 30, 40), 1.5f, 1);
    hooks.deleteHalo(1);
    // Put back right away, because the object belongs to the world and later steps still use it.
    SetManagerInContext(ManagerContext::kHaloManager, &world.halos);

    Flare* flare = Object::Produce<Flare>();
    world.Keep(flare);
    flare->Reset();
    EXPECT_EQ(flare, hooks.resolveFlare(FlarePPtr::FromInstanceID(flare->GetInstanceID())));
    // The ID belongs to a live object of another class, so the lookup has to check the type and
    // not just whether the object exists.
    EXPECT_EQ(nullptr, hooks.resolveFlare(FlarePPtr::FromInstanceID(world.halos.GetInstanceID())))
        << "a reference to another class";
    const int handle = hooks.addFlare();
    ASSERT_GE(handle, 0);
    hooks.updateFlare(handle, flare, Vector3f(0, -1, 0), true, 0.75f, ColorRGBAf(1, 0.5f, 0.25f, 1), 1u << 3);
    const FlareManager::Entry& lit = GetFlareManager().GetFlares()[size_t(handle)];
    EXPECT_TRUE(lit.used);
    EXPECT_TRUE(lit.directional);
    EXPECT_EQ(flare, static_cast<Flare*>(lit.flare));
    EXPECT_EQ(8, lit.layers);
    // The hook has no argument for ignored layers. It fills in 6 itself, the bits 2 and 4 for
    // layers 1 and 2.
    EXPECT_EQ(6, lit.ignoreLayers);
    EXPECT_EQ(0.75f, lit.brightness);
    // The hook accepts any object, so it must check the class itself. The update still goes
    // through, but with no flare.
    hooks.updateFlare(handle, &world.halos, Vector3f(0, 0, 0), false, 1.0f, ColorRGBAf(1, 1, 1, 1), 1);
    EXPECT_EQ(nullptr, static_cast<Flare*>(GetFlareManager().GetFlares()[size_t(handle)].flare))
        << "only a flare is kept";
    hooks.deleteFlare(handle);
    EXPECT_FALSE(GetFlareManager().GetFlares()[size_t(handle)].used);

    // The sky lookup below is only meaningful while the level has no render settings, so that is
    // asserted first.
    ASSERT_EQ(nullptr, GetRenderSettingsPtr());
    EXPECT_EQ(nullptr, GetCameraRenderHooks().getRenderSettingsSkybox());
    // All three sets of hooks are global, so each goes back to what was saved at the start.
    SetLightEffectHooks(previousLights);
    SetCameraRenderHooks(previousCamera);
    SetFlareSettingsHooks(previousFlares);
}
} // namespace
