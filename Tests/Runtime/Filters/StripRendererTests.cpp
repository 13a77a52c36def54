// The line and trail renderers on the recording device: a camera at the
// origin looking along +z, the bands they write compared with positions,
// widths and colours worked out here, their bounds, visibility and stored
// fields, and the trail's recording, expiry and autodestruct on the game
// clock.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Filters/Misc/TrailRenderer.h"
#include "Runtime/Filters/Particles/ParticlePlayerHooks.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// These two lists run in parallel: entry i of one belongs to entry i of the other. They are
// globals because the hook is a plain function pointer with no way to reach the fixture, so SetUp
// has to empty them before each test.
std::vector<Object*> gDestroyRequests;
std::vector<float> gDestroyDelays;
// Only notes the request and destroys nothing. The object therefore stays valid after an
// autodestruct, a test can go on reading its trail, and TearDown is still the one place where it
// is destroyed.
void RecordDestroyRequest(Object* object, float delay)
{
    gDestroyRequests.push_back(object);
    gDestroyDelays.push_back(delay);
}

// Each test gets its own camera, a reset game clock and an empty destroy log. The current camera,
// the hooks and the renderer update queue outlive a single test, so SetUp and TearDown put them in
// order on both sides.
class StripRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Runs whatever updates are still queued from before, so that the first frame of this test
        // handles its own renderers only.
        Renderer::UpdateQueuedRenderers();
        m_Camera = world.NewCamera("camera");
        world.manager.SetCurrentCamera(m_Camera);
        // With the swap off, vertex colours can be compared directly with ColorRGBA32 values
        // whatever the graphics device would prefer.
        GetGraphicsCaps().needsVertexColorSwap = false;
        ResetVirtualTime();
        gDestroyRequests.clear();
        gDestroyDelays.clear();
        m_PreviousHooks = GetParticlePlayerHooks();
        // Starts from a copy of the current hooks, so only the delayed destroy is replaced and the
        // other hooks keep working as they did.
        ParticlePlayerHooks hooks = m_PreviousHooks;
        hooks.destroyObjectDelayed = &RecordDestroyRequest;
        SetParticlePlayerHooks(hooks);
    }
    void TearDown() override
    {
        // The hooks go back before the objects are destroyed, so the recording function is no
        // longer installed for anything that happens from here on.
        SetParticlePlayerHooks(m_PreviousHooks);
        world.manager.SetCurrentCamera(nullptr);
        for (GameObject* go : m_GameObjects)
            DestroyGameObjectAndComponents(go);
        // Comes after the objects are destroyed, so that the next test starts with nothing pending
        // in the queue.
        Renderer::UpdateQueuedRenderers();
    }

    // Builds an active game object with a Transform at the given position and then adds the
    // renderer. The Transform comes first and is already placed, so the renderer never sees the
    // object at another position. The fixture keeps the game object for TearDown; callers get a
    // reference they must not delete.
    template<class T> T& NewRenderer(const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject* go = NewGameObject("strip");
        m_GameObjects.push_back(go);
        std::string error;
        Transform* t = static_cast<Transform*>(ProduceAndAddComponent(*go, ClassID(Transform), nullptr, &error));
        t->SetPosition(position);
        go->Activate();
        T* renderer = static_cast<T*>(ProduceAndAddComponent(*go, T::kClassID, nullptr, &error));
        EXPECT_NE(nullptr, renderer) << error;
        return *renderer;
    }

    // Draws with the camera's view matrix on the device and returns the chunk's vertices.
    std::vector<LineStripVertex> Draw(Renderer& renderer)
    {
        // Set explicitly so that the check after Render has a known matrix to compare with.
        world.device.SetViewMatrix(m_Camera->GetWorldToCameraMatrix().GetPtr());
        RecordingDynamicVBO& vbo = static_cast<RecordingDynamicVBO&>(world.device.GetDynamicVBO());
        // Comparing the chunk count before and after tells a renderer that drew nothing from one
        // that drew. Without it, back() could return a chunk left by an earlier Draw in the same
        // test. An empty result therefore means that no chunk was written.
        const size_t before = vbo.DrawnChunks().size();
        renderer.Render(0, ChannelAssigns());
        std::vector<LineStripVertex> vertices;
        if (vbo.DrawnChunks().size() == before)
            return vertices;
        const RecordedChunk& chunk = vbo.DrawnChunks().back();
        EXPECT_EQ(kDrawTriangleStrip, chunk.mode);
        // 24 bytes a vertex: 12 for the position, 4 for the colour and 8 for the two texture
        // coordinates. The memcpy below relies on this layout matching LineStripVertex.
        EXPECT_EQ(24, chunk.stride);
        EXPECT_EQ(kChannelMaskVertex | kChannelMaskColor | kChannelMaskTexCoord0, chunk.channelMask);
        vertices.resize(chunk.vertices.size() / sizeof(LineStripVertex));
        std::memcpy(vertices.data(), chunk.vertices.data(), vertices.size() * sizeof(LineStripVertex));
        // A triangle strip of n vertices has n - 2 triangles: a two point line has 4 vertices and
        // 2 triangles.
        EXPECT_EQ(int(vertices.size()) - 2, chunk.primitiveCount);
        // Rendering must leave the device's view matrix as it was. 64 bytes are the sixteen floats
        // of the matrix, compared bit for bit.
        EXPECT_EQ(0, std::memcmp(world.device.GetViewMatrix(), m_Camera->GetWorldToCameraMatrix().GetPtr(), 64));
        return vertices;
    }

    // The strips are written in view space, so expected world positions go through this before
    // they are compared with vertices.
    Vector3f View(const Vector3f& p) const { return m_Camera->GetWorldToCameraMatrix().MultiplyPoint3(p); }

    static void ExpectNear(const Vector3f& want, const Vector3f& got, float tolerance = 1e-4f)
    {
        EXPECT_NEAR(want.x, got.x, tolerance);
        EXPECT_NEAR(want.y, got.y, tolerance);
        EXPECT_NEAR(want.z, got.z, tolerance);
    }

    // Turns each serialized field into "name type flags", so that a whole layout can be compared
    // as a list and a mismatch prints readably. Bit 0x2000 of the flags is masked out, so the
    // expected strings hold whether it is set or not.
    static std::vector<std::string> FieldsOf(Object& object)
    {
        std::vector<std::string> fields;
        for (const SerializedField& field : SerializedFields(object))
            fields.push_back(field.name + " " + field.type + " " + std::to_string(field.metaFlags & ~0x2000u));
        return fields;
    }

    // One game frame: the clock to t, then the queued renderer updates.
    void FrameAt(double t)
    {
        // The clock has to move first: the updates that follow stamp new points and expire old
        // ones by the current time.
        AdvanceGameTimeTo(t);
        Renderer::UpdateQueuedRenderers();
    }

    CameraWorld world;
    Camera* m_Camera = nullptr;
    // Every object made by NewRenderer, destroyed in TearDown even when an ASSERT ends the test
    // early.
    std::vector<GameObject*> m_GameObjects;
    ParticlePlayerHooks m_PreviousHooks = {};
};

// --- Line renderer

TEST_F(StripRendererTest, LineStoresItsFieldsAfterTheRenderersInOrder)
{
    LineRenderer& line = NewRenderer<LineRenderer>();
    const std::vector<std::string> fields = FieldsOf(line);
    // Guards the end() - 3 below, which would point before the start of a shorter list. Only the
    // last three fields are compared, so the fields ahead of them can change without breaking this
    // test.
    ASSERT_GE(fields.size(), 3u);
    EXPECT_EQ((std::vector<std::string>{ "m_Positions vector 2048", "m_Parameters LineParameters 2048", "m_UseWorldSpace bool 0" }),
              std::vector<std::string>(fields.end() - 3, fields.end()));
    std::vector<std::string> parameters;
    for (const SerializedField& field : SerializedFields(line, "m_Parameters"))
        parameters.push_back(field.name + " " + field.type + " " + std::to_string(field.metaFlags & ~0x2000u));
    EXPECT_EQ((std::vector<std::string>{ "startWidth float 2048", "endWidth float 2048", "m_StartColor ColorRGBA 2048",
                                         "m_EndColor ColorRGBA 2048" }),
              parameters);

    // Written and read back into a fresh renderer: points, widths, colours, space.
    line.SetVertexCount(3);
    // Sets only the last of the three points; the other two are compared as they are, so the round
    // trip covers set and untouched points alike.
    line.SetPosition(2, Vector3f(1, 2, 3));
    line.SetWidth(0.5f, 2.0f);
    line.SetColors(ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 0, 1, 0.5f));
    line.SetUseWorldSpace(false);
    LineRenderer& other = NewRenderer<LineRenderer>();
    ASSERT_TRUE(ReadObject(other, WriteObject(line)));
    other.PostLoad(0);
    EXPECT_EQ(line.GetPositions(), other.GetPositions());
    EXPECT_EQ(2.0f, other.GetParameters().endWidth);
    // Colours are given as floats but kept as bytes: an alpha of 0.5 becomes 127.5 and rounds to
    // 128.
    EXPECT_EQ(ColorRGBA32(0, 0, 255, 128), other.GetParameters().endColor);
    EXPECT_FALSE(other.GetUseWorldSpace());
    EXPECT_TRUE(other.HasContent());
}

TEST_F(StripRendererTest, LineHasSomethingToDrawWithMoreThanOnePoint)
{
    LineRenderer& line = NewRenderer<LineRenderer>();
    // A new line: two points, white, world space.
    EXPECT_EQ((std::vector<Vector3f>{ Vector3f(0, 0, 0), Vector3f(0, 0, 1) }), line.GetPositions());
    EXPECT_TRUE(line.GetUseWorldSpace());
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), line.GetParameters().startColor);
    EXPECT_EQ(1.0f, line.GetParameters().startWidth);
    EXPECT_TRUE(line.HasContent());
    struct Case
    {
        int count;
        bool hasContent;
    } cases[] = { { 0, false }, { 1, false }, { 2, true }, { 5, true } };
    // The cases run in order on the same line. The first one drops the two default points, so the
    // later counts are made up of new points. The lines drawn at 2 and 5 have no length, which
    // shows that drawing depends on the count and not on the points being apart.
    for (const Case& c : cases)
    {
        line.SetVertexCount(c.count);
        EXPECT_EQ(c.count, line.GetVertexCount());
        EXPECT_EQ(c.hasContent, line.HasContent()) << c.count;
        // Exactly one of the two must be true: either the draw came back empty or the line claims
        // content. This ties HasContent to what Render really does.
        EXPECT_TRUE(Draw(line).empty() != c.hasContent) << c.count;
    }
    // New points start at the origin.
    EXPECT_EQ(Vector3f(0, 0, 0), line.GetPositions()[4]);
}

TEST_F(StripRendererTest, LineRefusesANegativeCountAndAnIndexOutsideItsPoints)
{
    LineRenderer& line = NewRenderer<LineRenderer>();
    line.SetVertexCount(2);
    line.SetPosition(0, Vector3f(1, 1, 1));
    const std::vector<Vector3f> before = line.GetPositions();
    struct Case
    {
        // Just below the range, just past it (2 with two points) and far outside it.
        int index;
    } badIndices[] = { { -1 }, { 2 }, { 1000 } };
    for (const Case& c : badIndices)
    {
        // A new capture for each case, so the expected count of one belongs to this call alone.
        LogCapture log;
        line.SetPosition(c.index, Vector3f(5, 5, 5));
        EXPECT_EQ(1u, log.CountContaining("LineRenderer.SetPosition index out of bounds!")) << c.index;
        EXPECT_EQ(before, line.GetPositions()) << c.index;
    }
    // The second value is the smallest int, written as a subtraction because 2147483648 does not
    // fit in an int and so cannot simply be negated.
    for (int count : { -1, -2147483647 - 1 })
    {
        LogCapture log;
        line.SetVertexCount(count);
        EXPECT_EQ(1u, log.Count()) << count;
        EXPECT_EQ(kLogTypeError, log.Entries()[0].type) << count;
        // A refused count leaves the points alone; it is not clamped to zero, which would have
        // emptied the line.
        EXPECT_EQ(before, line.GetPositions()) << count;
        EXPECT_TRUE(line.HasContent()) << count;
    }
}

TEST_F(StripRendererTest, LineBandIsStartWidthAtTheFirstPointAndEndWidthAtTheLast)
{
    // Ten ahead, across the view: seen from the side.
    LineRenderer& line = NewRenderer<LineRenderer>();
    // Both points lie at the camera's height and the same depth, so the band runs along x in view
    // space and its width shows up in y alone. That makes the expected vertices simple to state.
    line.SetPosition(0, Vector3f(-4, 0, 10));
    line.SetPosition(1, Vector3f(4, 0, 10));
    line.SetWidth(1.0f, 3.0f);
    const std::vector<LineStripVertex> v = Draw(line);
    ASSERT_EQ(4u, v.size());
    const Vector3f ends[2] = { View(Vector3f(-4, 0, 10)), View(Vector3f(4, 0, 10)) };
    const float widths[2] = { 1.0f, 3.0f };
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        // Both vertices straddle the point, across the band, as far apart as the width.
        ExpectNear(ends[i], (v[2 * i].position + v[2 * i + 1].position) * 0.5f);
        EXPECT_NEAR(widths[i], Magnitude(v[2 * i].position - v[2 * i + 1].position), 1e-4f);
        // No difference in x means that the pair is spread at right angles to the line and not
        // slanted along it.
        EXPECT_NEAR(0.0f, v[2 * i].position.x - v[2 * i + 1].position.x, 1e-4f);
        // Along the line u runs from 0 at the first point to 1 at the last; across it v is 1 on
        // the first vertex of each pair and 0 on the second.
        EXPECT_EQ(float(i), v[2 * i].u);
        EXPECT_EQ(float(i), v[2 * i + 1].u);
        EXPECT_EQ(1.0f, v[2 * i].v);
        EXPECT_EQ(0.0f, v[2 * i + 1].v);
    }
    // The v = 1 edge is the same side at both ends.
    EXPECT_GT((v[0].position.y - v[1].position.y) * (v[2].position.y - v[3].position.y), 0.0f);
}

TEST_F(StripRendererTest, LineColoursBlendFromStartToEnd)
{
    LineRenderer& line = NewRenderer<LineRenderer>();
    line.SetVertexCount(3);
    line.SetPosition(0, Vector3f(-4, 0, 10));
    line.SetPosition(1, Vector3f(0, 0, 10));
    line.SetPosition(2, Vector3f(4, 0, 10));
    line.SetColors(ColorRGBAf(1, 1, 1, 1), ColorRGBAf(0, 0, 0, 0));
    const std::vector<LineStripVertex> v = Draw(line);
    ASSERT_EQ(6u, v.size());
    // Vertices come in pairs, so point i owns v[2 * i] and v[2 * i + 1]. The middle point is
    // halfway along: 255 * 0.5 = 127.5, which rounds to 128 in every channel, alpha included.
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), v[0].color);
    EXPECT_EQ(ColorRGBA32(128, 128, 128, 128), v[2].color);
    EXPECT_EQ(ColorRGBA32(128, 128, 128, 128), v[3].color);
    EXPECT_EQ(ColorRGBA32(0, 0, 0, 0), v[5].color);
}

TEST_F(StripRendererTest, LineInLocalSpaceFollowsItsTransform)
{
    LineRenderer& line = NewRenderer<LineRenderer>(Vector3f(1, 2, 10));
    Transform& transform = *line.QueryComponent<Transform>();
    transform.SetLocalScale(Vector3f(2, 2, 2));
    line.SetUseWorldSpace(false);
    line.SetPosition(0, Vector3f(-1, 0, 0));
    line.SetPosition(1, Vector3f(1, 0, 0));
    const std::vector<LineStripVertex> v = Draw(line);
    ASSERT_EQ(4u, v.size());
    // Scale first, then position: x = -1 becomes -1 * 2 + 1 = -1 and x = 1 becomes 1 * 2 + 1 = 3,
    // with y = 2 and z = 10 from the object's position.
    ExpectNear(View(Vector3f(-1, 2, 10)), (v[0].position + v[1].position) * 0.5f);
    ExpectNear(View(Vector3f(3, 2, 10)), (v[2].position + v[3].position) * 0.5f);

    // Bounds: the points alone, the width not added.
    AABB world, local;
    // Inside this test "world" is the box declared here and hides the fixture's CameraWorld of the
    // same name.
    line.GetWorldAABB(world);
    line.GetLocalAABB(local);
    ExpectNear(Vector3f(1, 2, 10), world.GetCenter());
    // The world box spans x from -1 to 3, so its half size is 2. The local box keeps the points as
    // stored, from -1 to 1, so its half size is 1.
    ExpectNear(Vector3f(2, 0, 0), world.GetExtent());
    ExpectNear(Vector3f(0, 0, 0), local.GetCenter());
    ExpectNear(Vector3f(1, 0, 0), local.GetExtent());
    // In world space the same points are where they are, and the local box undoes the transform.
    line.SetUseWorldSpace(true);
    line.GetWorldAABB(world);
    line.GetLocalAABB(local);
    ExpectNear(Vector3f(0, 0, 0), world.GetCenter());
    ExpectNear(Vector3f(1, 0, 0), world.GetExtent());
    // Undoing the transform subtracts (1, 2, 10) and halves the result: the centre goes from (0,
    // 0, 0) to (-0.5, -1, -5) and the half size from 1 to 0.5.
    ExpectNear(Vector3f(-0.5f, -1, -5), local.GetCenter());
    ExpectNear(Vector3f(0.5f, 0, 0), local.GetExtent());
}

TEST_F(StripRendererTest, LinePointChangesQueueTheRendererAndWidthsDoNot)
{
    LineRenderer& line = NewRenderer<LineRenderer>();
    // Creating the renderer may have queued it already. Emptying the queue here, and again after
    // each change below, makes sure that a true result comes from the call just before it.
    Renderer::UpdateQueuedRenderers();
    ASSERT_FALSE(line.IsInUpdateList());
    // Widths and colours play no part in the line's bounds, and changing them leaves the renderer
    // out of the queue.
    line.SetWidth(2.0f, 2.0f);
    EXPECT_FALSE(line.IsInUpdateList());
    line.SetColors(ColorRGBAf(1, 0, 0, 1), ColorRGBAf(1, 0, 0, 1));
    EXPECT_FALSE(line.IsInUpdateList());
    line.SetPosition(0, Vector3f(3, 0, 0));
    EXPECT_TRUE(line.IsInUpdateList());
    Renderer::UpdateQueuedRenderers();
    line.SetUseWorldSpace(false);
    EXPECT_TRUE(line.IsInUpdateList());
    Renderer::UpdateQueuedRenderers();
    line.SetVertexCount(4);
    EXPECT_TRUE(line.IsInUpdateList());
    Renderer::UpdateQueuedRenderers();
    // A refused index still queues: the flag comes first.
    LogCapture quiet;
    // The line has four points here, so 9 is refused with an error, which the capture takes.
    line.SetPosition(9, Vector3f(0, 0, 0));
    EXPECT_TRUE(line.IsInUpdateList());
}

TEST_F(StripRendererTest, StripsDrawNothingWithoutACamera)
{
    // A new line already has two points and so has content; the missing camera is the only reason
    // for nothing to be drawn.
    LineRenderer& line = NewRenderer<LineRenderer>();
    world.manager.SetCurrentCamera(nullptr);
    RecordingDynamicVBO& vbo = static_cast<RecordingDynamicVBO&>(world.device.GetDynamicVBO());
    const size_t before = vbo.DrawnChunks().size();
    line.Render(0, ChannelAssigns());
    EXPECT_EQ(before, vbo.DrawnChunks().size());
}

// --- Trail renderer

TEST_F(StripRendererTest, TrailStoresItsFieldsAndReadsAutodestructAsAState)
{
    TrailRenderer& trail = NewRenderer<TrailRenderer>();
    const std::vector<std::string> fields = FieldsOf(trail);
    // Guards the end() - 6 below in the same way as in the line's test.
    ASSERT_GE(fields.size(), 6u);
    EXPECT_EQ((std::vector<std::string>{ "m_Time float 2048", "m_StartWidth float 2048", "m_EndWidth float 2048",
                                         "m_Colors Gradient 2048", "m_MinVertexDistance float 0", "m_Autodestruct bool 0" }),
              std::vector<std::string>(fields.end() - 6, fields.end()));
    std::vector<std::string> colors;
    for (const SerializedField& field : SerializedFields(trail, "m_Colors"))
        colors.push_back(field.name + " " + field.type);
    EXPECT_EQ((std::vector<std::string>{ "m_Color[0] ColorRGBA", "m_Color[1] ColorRGBA", "m_Color[2] ColorRGBA",
                                         "m_Color[3] ColorRGBA", "m_Color[4] ColorRGBA" }),
              colors);

    // A new trail: five seconds, 0.1 apart, white fading out at the tail.
    EXPECT_EQ(5.0f, trail.GetTime());
    EXPECT_EQ(0.1f, trail.GetMinVertexDistance());
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), trail.GetColors()[3]);
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 0), trail.GetColors()[4]);
    EXPECT_FALSE(trail.GetAutodestruct());

    trail.SetTime(2.5f);
    trail.SetStartWidth(0.25f);
    trail.SetEndWidth(0.75f);
    trail.SetColor(2, ColorRGBA32(1, 2, 3, 4));
    trail.SetMinVertexDistance(0.5f);
    trail.SetAutodestruct(true);
    TrailRenderer& other = NewRenderer<TrailRenderer>();
    ASSERT_TRUE(ReadObject(other, WriteObject(trail)));
    EXPECT_EQ(2.5f, other.GetTime());
    EXPECT_EQ(0.25f, other.GetStartWidth());
    EXPECT_EQ(0.75f, other.GetEndWidth());
    EXPECT_EQ(ColorRGBA32(1, 2, 3, 4), other.GetColors()[2]);
    EXPECT_EQ(0.5f, other.GetMinVertexDistance());
    // The field is stored as a bool, so the file says only that autodestruct is on. A fresh reader
    // ends up on but not armed, and has to collect its own points before it can destroy anything.
    EXPECT_EQ(int(TrailRenderer::kAutodestructOn), other.GetAutodestructState());

    // Reading true keeps an armed state; reading false turns it off.
    struct Case
    {
        bool stored;
        int before, after;
    } cases[] = {
        { true, TrailRenderer::kAutodestructArmed, TrailRenderer::kAutodestructArmed },
        { true, TrailRenderer::kAutodestructOff, TrailRenderer::kAutodestructOn },
        { false, TrailRenderer::kAutodestructArmed, TrailRenderer::kAutodestructOff },
    };
    for (const Case& c : cases)
    {
        trail.SetAutodestruct(c.stored);
        const std::vector<uint8_t> bytes = WriteObject(trail);
        TrailRenderer& reader = NewRenderer<TrailRenderer>();
        // Only the armed state has to be built up. A new trail is off already, which is the
        // starting state the second case needs.
        if (c.before == TrailRenderer::kAutodestructArmed)
        {
            // Armed: autodestruct on, then an update with more than two points.
            reader.SetAutodestruct(true);
            // With a least distance of zero every move records a point, so three moves give the
            // three points that arming takes. UpdateRenderer is called directly, with no need to
            // advance the clock.
            reader.SetMinVertexDistance(0.0f);
            Transform& t = *reader.QueryComponent<Transform>();
            for (int i = 1; i <= 3; ++i)
            {
                t.SetPosition(Vector3f(float(i), 0, 0));
                reader.UpdateRenderer();
            }
            ASSERT_EQ(int(TrailRenderer::kAutodestructArmed), reader.GetAutodestructState());
        }
        ASSERT_TRUE(ReadObject(reader, bytes));
        EXPECT_EQ(c.after, reader.GetAutodestructState()) << c.stored << " " << c.before;
    }
}

TEST_F(StripRendererTest, TrailRecordsAPointOnceTheObjectIsFartherThanTheLeastDistance)
{
    // 1.2 units a second at 30 frames a second: 0.04 a frame, a point every third frame.
    TrailRenderer& trail = NewRenderer<TrailRenderer>();
    Transform& transform = *trail.QueryComponent<Transform>();
    std::vector<int> recordedAt;
    // Points are detected by a change in the count. That works here because twelve frames last 0.4
    // seconds and nothing expires within the five second lifetime.
    size_t count = trail.GetPoints().size();
    double t = 0.0;
    for (int frame = 1; frame <= 12; ++frame)
    {
        // Worked out from the frame number and not added up, so rounding errors do not build up
        // over the 600 frames.
        t = frame / 30.0;
        transform.SetPosition(Vector3f(float(1.2 * t), 0, 10));
        FrameAt(t);
        if (trail.GetPoints().size() != count)
            recordedAt.push_back(frame);
        count = trail.GetPoints().size();
    }
    // Frame 1 records at x = 0.04. Frame 3 is only 0.08 farther, under the least distance of 0.1;
    // frame 4 is 0.12 farther and records. The distance is then measured from that point, which
    // gives every third frame.
    EXPECT_EQ((std::vector<int>{ 1, 4, 7, 10 }), recordedAt);
    EXPECT_EQ(trail.GetPoints().size(), trail.GetTimes().size());
    // Newest first.
    EXPECT_NEAR(float(1.2 * 10 / 30.0), trail.GetPoints().front().x, 1e-5f);
    EXPECT_NEAR(float(10 / 30.0), trail.GetTimes().front(), 1e-5f);

    // Over a long run the five seconds hold about fifty points.
    for (int frame = 13; frame <= 600; ++frame)
    {
        t = frame / 30.0;
        transform.SetPosition(Vector3f(float(1.2 * t), 0, 10));
        FrameAt(t);
    }
    // A point every third frame is one every 0.1 seconds, and 5 / 0.1 = 50. The tolerance of one
    // allows for a point right at the edge of its lifetime.
    EXPECT_NEAR(50.0, double(trail.GetPoints().size()), 1.0);
    EXPECT_TRUE(trail.HasContent());
}

TEST_F(StripRendererTest, TrailRecordsOnlyStrictlyFartherAndOnlyAfterAMove)
{
    TrailRenderer& trail = NewRenderer<TrailRenderer>();
    trail.SetMinVertexDistance(0.5f);
    Transform& transform = *trail.QueryComponent<Transform>();
    struct Step
    {
        float x;
        // The distance counts from the newest recorded point, not from the last position. 0.5 is
        // exactly 0.5 from 0 and is not recorded; 0.75 is. 1.25 is again exactly 0.5 from 0.75 and
        // is left out, while 1.5 is 0.75 away and recorded. All these values are exact in binary,
        // so the equal cases really are equal.
        size_t points;
    } steps[] = { { 0.0f, 1 }, { 0.5f, 1 }, { 0.75f, 2 }, { 1.25f, 2 }, { 1.5f, 3 } };
    double t = 0.0;
    for (const Step& s : steps)
    {
        transform.SetPosition(Vector3f(s.x, 0, 0));
        t += 0.1;
        FrameAt(t);
        EXPECT_EQ(s.points, trail.GetPoints().size()) << s.x;
    }
    // At rest nothing is recorded, however far the newest point: no move, no point.
    trail.SetMinVertexDistance(0.0f);
    FrameAt(t + 0.1);
    EXPECT_EQ(3u, trail.GetPoints().size());
}

TEST_F(StripRendererTest, TrailPointsExpireAfterTheirTime)
{
    TrailRenderer& trail = NewRenderer<TrailRenderer>();
    Transform& transform = *trail.QueryComponent<Transform>();
    FrameAt(0.25);
    FrameAt(0.5);
    FrameAt(0.75);
    // The count is taken after the frames at rest, so the test does not depend on how many points
    // they left behind.
    const size_t before = trail.GetPoints().size();
    transform.SetPosition(Vector3f(3, 0, 0));
    FrameAt(1.0);
    ASSERT_EQ(before + 1, trail.GetPoints().size());
    ASSERT_EQ(1.0f, trail.GetTimes().front());
    // Time moves on in steps the time manager takes as they come.
    for (double t = 1.25; t <= 6.0; t += 0.25)
        FrameAt(t);
    // The point from 1.0 is exactly five seconds old and survives, so a point expires only when it
    // is older than the trail's time. Anything recorded earlier is gone by now. At 6.05 its age is
    // 5.05 and it goes too.
    EXPECT_EQ(1u, trail.GetPoints().size()) << "still there at 6.0";
    FrameAt(6.05);
    EXPECT_TRUE(trail.GetPoints().empty());
    // Points and times are removed together; entry i of one list belongs to entry i of the other.
    EXPECT_TRUE(trail.GetTimes().empty());
    EXPECT_FALSE(trail.HasContent());
}

TEST_F(StripRendererTest, TrailDrawsFromTheObjectToTheOldestPointThroughItsGradient)
{
    TrailRenderer& trail = NewRenderer<TrailRenderer>(Vector3f(0, 0, 10));
    trail.SetStartWidth(1.0f);
    trail.SetEndWidth(0.0f);
    Transform& transform = *trail.QueryComponent<Transform>();
    double t = 0.0;
    for (float x : { 0.0f, 1.0f, 2.0f, 3.0f })
    {
        transform.SetPosition(Vector3f(x, 0, 10));
        t += 0.1;
        FrameAt(t);
    }
    ASSERT_EQ(4u, trail.GetPoints().size());
    EXPECT_TRUE(trail.HasContent());
    // A small move since the newest point: not recorded, but the head follows.
    transform.SetPosition(Vector3f(3.05f, 0, 10));
    const std::vector<LineStripVertex> v = Draw(trail);
    // Four pairs for four recorded points: the object's current position at 3.05 leads the strip
    // without adding a fifth pair. The move of 0.05 is under the default least distance of 0.1.
    ASSERT_EQ(8u, v.size());
    ExpectNear(View(Vector3f(3.05f, 0, 10)), (v[0].position + v[1].position) * 0.5f);
    ExpectNear(View(Vector3f(0, 0, 10)), (v[6].position + v[7].position) * 0.5f);
    EXPECT_NEAR(1.0f, Magnitude(v[0].position - v[1].position), 1e-4f);
    // The end width of 0 brings the last pair together in one point, so the band tapers from the
    // object to its oldest point.
    EXPECT_NEAR(0.0f, Magnitude(v[6].position - v[7].position), 1e-4f);
    // The default gradient: white, the tail faded right out.
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), v[0].color);
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), v[2].color);
    // The fade lies wholly between the last two gradient colours, alpha 255 at index 3 and 0 at
    // index 4, so the second pair is still fully opaque and the last one fully clear.
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 0), v[6].color);
    EXPECT_EQ(0.0f, v[0].u);
    EXPECT_EQ(1.0f, v[7].u);

    // The stored bounds: the drawn points, padded by the wider end on every axis.
    AABB bounds;
    trail.GetWorldAABB(bounds);
    // The points drawn span x from 0 to 3.05, which puts the centre at 1.525. The padding is the
    // whole of the wider width, max(1, 0) = 1, and not half of it, so y and z get a half size of 1
    // although the points have no extent there.
    ExpectNear(Vector3f(1.525f, 0, 10), bounds.GetCenter());
    ExpectNear(Vector3f(1.525f + 1.0f, 1.0f, 1.0f), bounds.GetExtent());
    AABB local;
    trail.GetLocalAABB(local);
    // The object itself is now at 3.05, so the same centre is 1.525 - 3.05 = -1.525 in its local
    // space.
    ExpectNear(Vector3f(1.525f - 3.05f, 0, 0), local.GetCenter());
}

TEST_F(StripRendererTest, TrailBoundsGrowWithEveryRecordedPoint)
{
    TrailRenderer& trail = NewRenderer<TrailRenderer>();
    Transform& transform = *trail.QueryComponent<Transform>();
    // Both recorded points have x = 4, so a minimum of 0 in x can only come from the origin where
    // the box starts. Nothing is drawn in this test; the box comes from recording alone.
    transform.SetPosition(Vector3f(4, 0, 0));
    FrameAt(0.1);
    transform.SetPosition(Vector3f(4, 6, 0));
    FrameAt(0.2);
    AABB bounds;
    trail.GetWorldAABB(bounds);
    // The box starts at the origin with no size.
    ExpectNear(Vector3f(0, 0, 0), bounds.GetMin());
    ExpectNear(Vector3f(4, 6, 0), bounds.GetMax());
}

TEST_F(StripRendererTest, AutodestructDestroysTheObjectOnceTheTrailHasDiedOut)
{
    TrailRenderer& trail = NewRenderer<TrailRenderer>();
    trail.SetAutodestruct(true);
    trail.SetTime(1.0f);
    Transform& transform = *trail.QueryComponent<Transform>();
    double t = 0.0;
    for (float x : { 0.0f, 1.0f, 2.0f })
    {
        transform.SetPosition(Vector3f(x, 0, 0));
        t += 0.1;
        FrameAt(t);
        // Having fewer than three points at the start must not count as having died out, which is
        // why the trail has to be armed first.
        EXPECT_TRUE(gDestroyRequests.empty());
    }
    // Two points are not enough to arm it; the third arms it.
    EXPECT_EQ(int(TrailRenderer::kAutodestructArmed), trail.GetAutodestructState());
    // At rest, the points expire one by one; at two the object goes, once.
    while (trail.GetPoints().size() > 2)
    {
        t += 0.1;
        FrameAt(t);
    }
    ASSERT_EQ(1u, gDestroyRequests.size());
    EXPECT_EQ(&trail.GetGameObject(), gDestroyRequests[0]);
    EXPECT_EQ(-100.0f, gDestroyDelays[0]);

    // Not while the engine is stopped.
    TrailRenderer& stopped = NewRenderer<TrailRenderer>();
    // A second trail is brought to the armed state in the same way, while the engine is still
    // playing, so that only the stop can hold its request back.
    stopped.SetAutodestruct(true);
    stopped.SetMinVertexDistance(0.0f);
    stopped.SetTime(1.0f);
    Transform& st = *stopped.QueryComponent<Transform>();
    for (int i = 1; i <= 3; ++i)
    {
        st.SetPosition(Vector3f(float(i), 0, 0));
        stopped.UpdateRenderer();
    }
    SetWorldPlaying(false);
    // The first trail's object was never really destroyed, since the hook only records. Turning
    // its autodestruct off leaves the second trail as the only one that could add a request.
    trail.SetAutodestruct(false);
    // Forty steps of 0.1 move the time 4 seconds on, well past the second trail's lifetime of one
    // second.
    for (int i = 0; i < 40; ++i)
    {
        t += 0.1;
        FrameAt(t);
    }
    // The playing state is shared by all tests, so it is restored before the last check. The count
    // is still 1, the request made by the first trail.
    SetWorldPlaying(true);
    EXPECT_EQ(1u, gDestroyRequests.size());
}
} // namespace
