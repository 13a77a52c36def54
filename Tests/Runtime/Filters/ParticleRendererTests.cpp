// The particle renderer on the recording device: a camera at the origin
// looking along +z, particles placed by hand in the emitter's array, and the
// quads of every shape compared with corners worked out here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Filters/ParticleRenderer.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Mirrors the drawn vertex byte for byte, because Draw copies the recorded bytes straight into it:
// 12 for the position, 12 for the normal, 4 for the colour and 8 for u and v make 36. Reordering a
// member here breaks every comparison.
struct Corner
{
    Vector3f position;
    Vector3f normal;
    uint8_t color[4];
    float u, v;
};
static_assert(sizeof(Corner) == 36, "the renderer's vertex");

// Energy equals start energy, so the particle is at the start of its life. The four colour bytes
// differ from each other, so swapped channels would show.
Particle MakeParticle(const Vector3f& position, float size, float rotation = 0.0f,
                      const Vector3f& velocity = Vector3f(0, 0, 0))
{
    Particle p = {};
    p.position = position;
    p.velocity = velocity;
    p.size = size;
    p.rotation = rotation;
    p.energy = 1.0f;
    p.startEnergy = 1.0f;
    p.color = ColorRGBA32(10, 20, 30, 40);
    return p;
}

// NewSystem builds a renderer with its emitter, the test writes particles straight into the
// emitter's array, and Draw returns the corners the renderer put into the recording buffer. No
// simulation runs in between, so the particles are drawn as placed.
class ParticleRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The update queue is shared by all renderers, so it is emptied here and again in
        // TearDown; a renderer queued by one test is then not updated in the next.
        Renderer::UpdateQueuedRenderers();
        m_Camera = world.NewCamera("camera");
        world.manager.SetCurrentCamera(m_Camera);
        // Colour bytes are compared in red, green, blue, alpha order, so the swapped layout is
        // turned off. The caps are global, which is why each test sets this.
        GetGraphicsCaps().needsVertexColorSwap = false;
    }
    void TearDown() override
    {
        // The manager lets go of the camera before the objects and then the world go away.
        world.manager.SetCurrentCamera(nullptr);
        for (GameObject* go : m_GameObjects)
            DestroyGameObjectAndComponents(go);
        Renderer::UpdateQueuedRenderers();
    }

    // A game object with a transform, an ellipsoid emitter and a particle renderer.
    ParticleRenderer& NewSystem(const Vector3f& position = Vector3f(0, 0, 0), bool withEmitter = true)
    {
        GameObject* go = NewGameObject("particles");
        // Recorded so that TearDown destroys it; tests that call this several times keep every
        // earlier system until then.
        m_GameObjects.push_back(go);
        std::string error;
        Transform* t = static_cast<Transform*>(ProduceAndAddComponent(*go, ClassID(Transform), nullptr, &error));
        t->SetPosition(position);
        if (withEmitter)
        {
            // Overwrites the emitter of the previous system, so m_Emitter belongs to the latest
            // one made with an emitter. A call without one leaves it pointing at the older
            // emitter.
            m_Emitter = static_cast<ParticleEmitter*>(
                ProduceAndAddComponent(*go, ClassID(EllipsoidParticleEmitter), nullptr, &error));
            EXPECT_NE(nullptr, m_Emitter) << error;
            // The flag is held by the emitter and also by its info, so both are set here; a test
            // that changes the space has to change both.
            m_Emitter->SetUseWorldSpace(true);
            m_Emitter->GetInfo().useWorldSpace = true;
        }
        ParticleRenderer* renderer =
            static_cast<ParticleRenderer*>(ProduceAndAddComponent(*go, ClassID(ParticleRenderer), nullptr, &error));
        EXPECT_NE(nullptr, renderer) << error;
        return *renderer;
    }

    // Draws with the camera's view matrix on the device and returns the chunk's corners.
    std::vector<Corner> Draw(ParticleRenderer& renderer)
    {
        // Puts a known matrix on the device, against which the end of this method checks that the
        // renderer restored it.
        world.device.SetViewMatrix(m_Camera->GetWorldToCameraMatrix().GetPtr());
        RecordingDynamicVBO& vbo = static_cast<RecordingDynamicVBO&>(world.device.GetDynamicVBO());
        // Compared after rendering to tell a renderer that drew nothing from one that added a
        // chunk; without it, the last chunk of an earlier draw would be taken for this one's.
        const size_t before = vbo.DrawnChunks().size();
        renderer.Render(0, ChannelAssigns());
        std::vector<Corner> corners;
        if (vbo.DrawnChunks().size() == before)
            return corners;
        const RecordedChunk& chunk = vbo.DrawnChunks().back();
        EXPECT_EQ(kDrawQuads, chunk.mode);
        EXPECT_EQ(36, chunk.stride);
        EXPECT_EQ(kChannelMaskVertex | kChannelMaskNormal | kChannelMaskColor | kChannelMaskTexCoord0, chunk.channelMask);
        // A whole number of corners is expected from the stride checked above, so the copy below
        // fills the vector exactly.
        corners.resize(chunk.vertices.size() / sizeof(Corner));
        std::memcpy(corners.data(), chunk.vertices.data(), corners.size() * sizeof(Corner));
        // Each quad has four corners and counts as two triangles, so 12 corners mean 6 primitives.
        EXPECT_EQ(int(corners.size() / 2), chunk.primitiveCount);
        // The device's view matrix is back.
        EXPECT_EQ(0, std::memcmp(world.device.GetViewMatrix(), m_Camera->GetWorldToCameraMatrix().GetPtr(), 64));
        return corners;
    }

    // The recorded corners are in view space, so expected world points go through this first. The
    // camera looks down negative z there: a particle at world depth 10 has view z = -10.
    Vector3f View(const Vector3f& p) const { return m_Camera->GetWorldToCameraMatrix().MultiplyPoint3(p); }
    // The widest drawn size at view depth z under the perspective camera.
    float Limit(float z, float maxSize) const
    {
        // The limit shrinks in proportion to depth from its value at the far plane. View z is
        // negative in front of the camera, hence the minus. With far = 100, z = -10 and maxSize =
        // 0.25 it is 0.025 of the far plane length.
        return z * -(m_Camera->CalculateFarPlaneWorldSpaceLength() * maxSize) / m_Camera->GetFar();
    }

    // Compares want with the corners from index first on, which counts corners and not quads. The
    // assertion inside leaves only this function, so callers that index the corners themselves
    // check the size first.
    static void ExpectCorners(const std::vector<Vector3f>& want, const std::vector<Corner>& got, size_t first = 0)
    {
        ASSERT_GE(got.size(), first + want.size());
        for (size_t i = 0; i < want.size(); ++i)
        {
            SCOPED_TRACE(testing::Message() << "corner " << first + i);
            EXPECT_NEAR(want[i].x, got[first + i].position.x, 1e-4f);
            EXPECT_NEAR(want[i].y, got[first + i].position.y, 1e-4f);
            EXPECT_NEAR(want[i].z, got[first + i].position.z, 1e-4f);
        }
    }

    CameraWorld world;
    Camera* m_Camera = nullptr;
    // The emitter of the latest system built with one; its particle array is the tests' input.
    ParticleEmitter* m_Emitter = nullptr;
    std::vector<GameObject*> m_GameObjects;
};

TEST_F(ParticleRendererTest, StoredFieldsAndBytesFollowTheRendererFields)
{
    ParticleRenderer& renderer = NewSystem();
    std::vector<std::string> fields;
    // Bit 0x2000 is masked out of the flags, so the comparison holds whether it is set or not.
    for (const SerializedField& field : SerializedFields(renderer))
        fields.push_back(field.name + " " + field.type + " " + std::to_string(field.metaFlags & ~0x2000u));
    ASSERT_GE(fields.size(), 6u);
    // Only the last six fields are compared; what precedes them in the list is left open.
    EXPECT_EQ((std::vector<std::string>{"m_CameraVelocityScale float 0", "m_StretchParticles int 2048",
                                        "m_LengthScale float 2048", "m_VelocityScale float 0",
                                        "m_MaxParticleSize float 0", "UV Animation UVAnimation 0"}),
              std::vector<std::string>(fields.end() - 6, fields.end()));
    std::vector<std::string> uv;
    for (const SerializedField& field : SerializedFields(renderer, "UV Animation"))
        uv.push_back(field.name + " " + field.type + " " + std::to_string(field.metaFlags & ~0x2000u));
    EXPECT_EQ((std::vector<std::string>{"x Tile int 2048", "y Tile int 2048", "cycles float 2048"}), uv);

    renderer.SetCameraVelocityScale(0.5f);
    renderer.SetRenderMode(kStretchBehind);
    renderer.SetLengthScale(3.0f);
    renderer.SetVelocityScale(0.25f);
    renderer.SetMaxParticleSize(0.75f);
    renderer.SetUVAnimationXTile(4);
    renderer.SetUVAnimationYTile(2);
    renderer.SetUVAnimationCycles(1.5f);
    const std::vector<uint8_t> bytes = WriteObject(renderer);
    // The end of the written bytes: eight four-byte members without padding, 32 bytes in all. It
    // relies on these fields being stored last and in this order.
    struct Tail
    {
        float cameraVelocityScale;
        int32_t mode;
        float lengthScale, velocityScale, maxSize;
        int32_t xTile, yTile;
        float cycles;
    } want = {0.5f, 3, 3.0f, 0.25f, 0.75f, 4, 2, 1.5f};
    // Checked first because the sizes are unsigned, and the subtraction below would wrap on a
    // shorter result.
    ASSERT_GE(bytes.size(), sizeof(want));
    EXPECT_EQ(0, std::memcmp(&want, &bytes[bytes.size() - sizeof(want)], sizeof(want)));

    // Read back into a fresh renderer: the frames are rebuilt, and an unknown
    // shape stored in a file is read as a billboard.
    std::vector<uint8_t> odd = bytes;
    const int32_t unknownMode = 9;
    // Offset 4 in Tail is the mode, right after the camera velocity scale, so only the shape
    // changes and the rest still reads back as before.
    std::memcpy(&odd[odd.size() - sizeof(want) + 4], &unknownMode, 4);
    ParticleRenderer& other = NewSystem();
    ASSERT_TRUE(ReadObject(other, bytes));
    other.PostLoad(0);
    EXPECT_EQ(kStretchBehind, other.GetRenderMode());
    // 4 x 2 tiles make 8 frames.
    EXPECT_EQ(8u, other.GetUVFrames().size());
    ASSERT_TRUE(ReadObject(other, odd));
    other.PostLoad(0);
    EXPECT_EQ(kBillboard, other.GetRenderMode());
    // The setter treats an unknown value as the load does: -1 is not kept.
    other.SetRenderMode(-1);
    EXPECT_EQ(kBillboard, other.GetRenderMode());
}

TEST_F(ParticleRendererTest, EachShapeGivesTheCornersWorkedOutByHand)
{
    const Vector3f p(1.0f, 2.0f, 10.0f);
    const Vector3f velocity(0.0f, 3.0f, 0.0f);
    const float s = 1.0f;
    const float h = s / 2;
    const Vector3f v = View(p);
    struct Case
    {
        int mode;
        std::vector<Vector3f> corners;
    };
    // Stretched: f = velocityScale + size x lengthScale / |v| = 0.5 + 2 / 3.
    const float f = 0.5f + s * 2.0f / 3.0f;
    // With speed 3 and f = 0.5 + 2/3 the stretch is 3.5 units long, so from y = 2 the tail ends at
    // -1.5 behind and 5.5 ahead.
    const Vector3f behindTail = View(p - velocity * f);
    const Vector3f aheadEnd = View(p + velocity * f);
    // Billboards list their corners from the upper left clockwise. Stretched shapes have corners 0
    // and 3 at the particle and 1 and 2 at the far end, and the two stretched modes start on
    // opposite sides.
    const Case cases[] = {
        {kBillboard, {{v.x - h, v.y + h, v.z}, {v.x + h, v.y + h, v.z}, {v.x + h, v.y - h, v.z}, {v.x - h, v.y - h, v.z}}},
        {kSortedBillboard,
         {{v.x - h, v.y + h, v.z}, {v.x + h, v.y + h, v.z}, {v.x + h, v.y - h, v.z}, {v.x - h, v.y - h, v.z}}},
        {kHorizontalBillboard,
         {View(p + Vector3f(-h, 0, h)), View(p + Vector3f(h, 0, h)), View(p + Vector3f(h, 0, -h)),
          View(p + Vector3f(-h, 0, -h))}},
        {kVerticalBillboard,
         {View(p + Vector3f(-h, h, 0)), View(p + Vector3f(h, h, 0)), View(p + Vector3f(h, -h, 0)),
          View(p + Vector3f(-h, -h, 0))}},
        {kStretchBehind,
         {{v.x + h, v.y, v.z}, {behindTail.x + h, behindTail.y, behindTail.z}, {behindTail.x - h, behindTail.y, behindTail.z},
          {v.x - h, v.y, v.z}}},
        {kStretchAhead,
         {{v.x - h, v.y, v.z}, {aheadEnd.x - h, aheadEnd.y, aheadEnd.z}, {aheadEnd.x + h, aheadEnd.y, aheadEnd.z},
          {v.x + h, v.y, v.z}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        // Every mode gets a fresh renderer and emitter, so no setting of the previous shape
        // carries over.
        ParticleRenderer& renderer = NewSystem();
        renderer.SetRenderMode(c.mode);
        // The length scale is not set, so the 2 in f above rests on its default.
        renderer.SetVelocityScale(0.5f);
        // Large enough that the viewport limit stays above the particle's size, so h remains half
        // of that size.
        renderer.SetMaxParticleSize(10.0f);
        m_Emitter->GetParticles().assign(1, MakeParticle(p, s, 0.0f, velocity));
        const std::vector<Corner> got = Draw(renderer);
        ASSERT_EQ(4u, got.size());
        ExpectCorners(c.corners, got);
        // u is 1 at corners 1 and 2, so on a stretched shape the texture runs from the particle to
        // the far end, and v runs across the width.
        const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ(Vector3f(0, 0, 1), got[k].normal);
            EXPECT_EQ(0, std::memcmp(got[k].color, "\x0a\x14\x1e\x28", 4));
            EXPECT_EQ(uv[k][0], got[k].u);
            EXPECT_EQ(uv[k][1], got[k].v);
        }
    }
}

// The stretched shapes are built several particles at a time: every
// particle of a run longer than one group, each with its own size, speed and
// colour (at rest, along the view axis, limited by the viewport), gets its
// own quad, frame and colour, as the formulas give them in double precision.
TEST_F(ParticleRendererTest, StretchedShapesOfAnyParticleCountFollowTheirFormulas)
{
    struct Moving
    {
        Vector3f position, velocity;
        float size;
    };
    // The third particle is at rest and the fourth moves straight along the view axis. The seventh
    // has speed 0.001, whose square, 0.000001, is under the threshold and so counts as rest.
    const Moving moving[] = {
        {{1, 2, 10}, {0, 3, 0}, 1.0f},      {{-3, 1, 12}, {2, -1, 0.5f}, 0.5f}, {{0, 0, 8}, {0, 0, 0}, 0.75f},
        {{2, -2, 15}, {0, 0, 4}, 1.5f},     {{-1, -1, 9}, {-0.5f, 0.25f, 1}, 3.0f},
        {{4, 3, 20}, {1, 1, 1}, 0.25f},     {{0.5f, -4, 11}, {0.001f, 0, 0}, 2.0f},
    };
    const int count = int(sizeof(moving) / sizeof(moving[0]));
    const double velocityScale = 0.5, lengthScale = 2.0;
    // Small enough that some of these particles hit the viewport limit and others do not, which
    // the end of the loop verifies.
    const float maxSize = 0.1f;
    // Transforms in double precision with the camera's own matrix, so the expected values do not
    // share the renderer's float rounding.
    auto view = [&](double x, double y, double z) {
        const Matrix4x4f& m = m_Camera->GetWorldToCameraMatrix();
        double out[3];
        for (int r = 0; r < 3; ++r)
            out[r] = m.Get(r, 0) * x + m.Get(r, 1) * y + m.Get(r, 2) * z + m.Get(r, 3);
        return std::vector<double>(out, out + 3);
    };
    for (const int mode : {kStretchBehind, kStretchAhead})
    {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        ParticleRenderer& renderer = NewSystem();
        renderer.SetRenderMode(mode);
        renderer.SetVelocityScale(float(velocityScale));
        renderer.SetLengthScale(float(lengthScale));
        renderer.SetMaxParticleSize(maxSize);
        ParticleArray& particles = m_Emitter->GetParticles();
        particles.clear();
        for (int i = 0; i < count; ++i)
        {
            particles.push_back(MakeParticle(moving[i].position, moving[i].size, 0.0f, moving[i].velocity));
            // The colour encodes the particle's index, so a quad that took another particle's
            // colour is caught. The largest value, 3 x 6 = 18, fits a byte.
            particles.back().color = ColorRGBA32(uint8_t(i), uint8_t(2 * i), uint8_t(3 * i), 255);
        }
        const std::vector<Corner> got = Draw(renderer);
        ASSERT_EQ(size_t(4 * count), got.size());
        int limited = 0;
        for (int i = 0; i < count; ++i)
        {
            SCOPED_TRACE(testing::Message() << "particle " << i);
            const Moving& m = moving[i];
            const double vx = m.velocity.x, vy = m.velocity.y, vz = m.velocity.z;
            const double speed2 = vx * vx + vy * vy + vz * vz;
            // The threshold avoids dividing by a speed near zero; such a particle gets f = 0, and
            // its far end falls onto its own position. For the first particle f = 0.5 + 1 x 2 / 3.
            const double f = speed2 > 0.00001 ? velocityScale + m.size * lengthScale / std::sqrt(speed2) : 0.0;
            const double sign = mode == kStretchBehind ? -1.0 : 1.0;
            const std::vector<double> a = view(m.position.x, m.position.y, m.position.z);
            // The far end of the stretch in view space, moved against the velocity in one mode and
            // along it in the other.
            const std::vector<double> b = view(m.position.x + sign * vx * f, m.position.y + sign * vy * f,
                                               m.position.z + sign * vz * f);
            // The limit is taken at the depth of the far end, not of the particle, and the
            // resulting width is used at both ends.
            const double limit = Limit(float(b[2]), maxSize);
            limited += limit < m.size;
            const double h = std::min<double>(m.size, limit) / 2;
            double ex, ey;
            if (mode == kStretchBehind)
            {
                // Behind: the side offset is the cross product of the view position and the
                // stretch, reduced to x and y and scaled to half the width. For a = (1, 2, -10)
                // and d = (0, 3.5, 0) it is (35, 0), which becomes (h, 0), as in the table of the
                // previous test.
                const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
                ex = a[1] * d[2] - a[2] * d[1];
                ey = a[2] * d[0] - a[0] * d[2];
                const double length = std::sqrt(ex * ex + ey * ey);
                // At rest the stretch is zero and so is the cross product; the offset then becomes
                // 0 instead of a division by zero, and the quad collapses to a point.
                ex = length > 0 ? ex * h / length : 0.0;
                ey = length > 0 ? ey * h / length : 0.0;
            }
            else
            {
                // Ahead: the offset is the stretch seen on screen, turned by a quarter. A
                // direction of (0, 3.5) gives (-h, 0), the opposite side to the other mode.
                double dx = b[0] - a[0], dy = b[1] - a[1], length = std::sqrt(dx * dx + dy * dy);
                // A stretch with no visible direction, from rest or from motion into the screen,
                // is taken as pointing along x, so the offset becomes (0, h) and the width is
                // kept.
                if (length * length < 0.00001)
                    dx = 1, dy = 0, length = 1;
                ex = -dy * h / length;
                ey = dx * h / length;
            }
            // The particle's end and the far end are both widened by the same offset, and z is
            // left alone.
            ExpectCorners({Vector3f(float(a[0] + ex), float(a[1] + ey), float(a[2])),
                           Vector3f(float(b[0] + ex), float(b[1] + ey), float(b[2])),
                           Vector3f(float(b[0] - ex), float(b[1] - ey), float(b[2])),
                           Vector3f(float(a[0] - ex), float(a[1] - ey), float(a[2]))},
                          got, 4 * i);
            for (int k = 0; k < 4; ++k)
            {
                const Corner& c = got[4 * i + k];
                EXPECT_EQ(Vector3f(0, 0, 1), c.normal);
                EXPECT_EQ(i, c.color[0]);
                EXPECT_EQ(2 * i, c.color[1]);
                EXPECT_EQ(3 * i, c.color[2]);
                EXPECT_EQ(255, c.color[3]);
                EXPECT_EQ(k == 1 || k == 2 ? 1.0f : 0.0f, c.u);
                EXPECT_EQ(k < 2 ? 1.0f : 0.0f, c.v);
            }
        }
        // Both sides of the size limit are covered.
        EXPECT_GT(limited, 0);
        EXPECT_LT(limited, count);
    }
}

TEST_F(ParticleRendererTest, RotationTurnsTheQuadAndTheRotatedFormHoldsForLaterParticles)
{
    const float r = 0.5f, c = std::cos(r), n = std::sin(r), h = 0.5f;
    const Vector3f p(0.0f, 0.0f, 10.0f);
    const Vector3f v = View(p);
    // Rotation turns the corner (x, y) to (xc + yn, yc - xn), clockwise on screen. For r = 0.5, hc
    // is about 0.439 and hn about 0.240, so the upper left corner moves from (-0.5, 0.5) to about
    // (-0.199, 0.678).
    const float hc = h * c, hn = h * n;
    // Billboard: the rotated particle, then an unrotated one drawn by the
    // rotated form, whose corners for rotation 0 are the plain ones.
    {
        ParticleRenderer& renderer = NewSystem();
        m_Emitter->GetParticles() = {MakeParticle(p, 1.0f, r), MakeParticle(p, 1.0f)};
        const std::vector<Corner> got = Draw(renderer);
        ExpectCorners({{v.x - hc + hn, v.y + hn + hc, v.z},
                       {v.x + hc + hn, v.y + hc - hn, v.z},
                       {v.x + hc - hn, v.y - hn - hc, v.z},
                       {v.x - hc - hn, v.y + hn - hc, v.z},
                       {v.x - h, v.y + h, v.z},
                       {v.x + h, v.y + h, v.z},
                       {v.x + h, v.y - h, v.z},
                       {v.x - h, v.y - h, v.z}},
                      got);
    }
    // Horizontal: after a rotated particle, rotation 0 is the 45-degree square.
    {
        ParticleRenderer& renderer = NewSystem();
        renderer.SetRenderMode(kHorizontalBillboard);
        m_Emitter->GetParticles() = {MakeParticle(p, 1.0f, r), MakeParticle(p, 1.0f)};
        const std::vector<Corner> got = Draw(renderer);
        // The axes of the horizontal plane. The rotated form puts its corners at distance h along
        // the turned axes, so at rotation 0 they lie on A and B themselves, 0.5 from the centre.
        // The unrotated form has sides of 1 instead.
        const Vector3f A(1, 0, 0), B(0, 0, 1);
        ExpectCorners({View(p + (A * c + B * n) * h), View(p + (B * c - A * n) * h), View(p - (A * c + B * n) * h),
                       View(p + (A * n - B * c) * h), View(p + A * h), View(p + B * h), View(p - A * h), View(p - B * h)},
                      got);
    }
}

TEST_F(ParticleRendererTest, SortedModeLeavesTheEmitterArrayBackToFront)
{
    ParticleRenderer& renderer = NewSystem();
    renderer.SetRenderMode(kSortedBillboard);
    // View depths -1, -5, -3.
    m_Emitter->GetParticles() = {MakeParticle(Vector3f(0, 0, 1), 0.1f), MakeParticle(Vector3f(1, 0, 5), 0.1f),
                                 MakeParticle(Vector3f(2, 0, 3), 0.1f)};
    // Drawing itself sorts the emitter's array in place, so the order has to be read after this
    // call.
    const std::vector<Corner> got = Draw(renderer);
    const ParticleArray& sorted = m_Emitter->GetParticles();
    ASSERT_EQ(3u, sorted.size());
    EXPECT_EQ(5.0f, sorted[0].position.z);
    EXPECT_EQ(3.0f, sorted[1].position.z);
    EXPECT_EQ(1.0f, sorted[2].position.z);
    ASSERT_EQ(12u, got.size());
    EXPECT_NEAR(View(Vector3f(1, 0, 5)).z, got[0].position.z, 1e-5f);
    // Corner 8 is the first of the third quad, so the nearest particle is drawn last.
    EXPECT_NEAR(View(Vector3f(0, 0, 1)).z, got[8].position.z, 1e-5f);
}

TEST_F(ParticleRendererTest, SpriteSheetFramesFollowTheLife)
{
    ParticleRenderer& renderer = NewSystem();
    renderer.SetUVAnimationXTile(2);
    renderer.SetUVAnimationYTile(2);
    // A copy, with frames numbered along the rows from the top: v = 0.5 is the upper row, so frame
    // 0 is the upper left tile.
    const std::vector<Rectf> frames = renderer.GetUVFrames();
    ASSERT_EQ(4u, frames.size());
    EXPECT_EQ(Rectf(0, 0.5f, 0.5f, 0.5f), frames[0]);
    EXPECT_EQ(Rectf(0.5f, 0.5f, 0.5f, 0.5f), frames[1]);
    EXPECT_EQ(Rectf(0, 0, 0.5f, 0.5f), frames[2]);
    EXPECT_EQ(Rectf(0.5f, 0, 0.5f, 0.5f), frames[3]);
    struct Case
    {
        float cycles;
        float life;
        int frame;
    };
    // The frame is the whole part of (1 - life) x cycles x 4, wrapped at 4. One cycle at life 0.6
    // gives 1.6, frame 1; two cycles at life 0.4 give 4.8, which wraps to 0. At life 0 the result
    // is exactly 4 and wraps to 0 too.
    const Case cases[] = {{1, 1.0f, 0}, {1, 0.6f, 1}, {1, 0.2f, 3}, {2, 0.6f, 3}, {2, 0.4f, 0}, {1, 0.0f, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "cycles " << c.cycles << " life " << c.life);
        renderer.SetUVAnimationCycles(c.cycles);
        Particle particle = MakeParticle(Vector3f(0, 0, 10), 1.0f);
        // Life is energy over start energy; a start other than 1 shows that the ratio counts and
        // not the energy alone.
        particle.energy = c.life * 5.0f;
        particle.startEnergy = 5.0f;
        m_Emitter->GetParticles().assign(1, particle);
        const std::vector<Corner> got = Draw(renderer);
        ASSERT_EQ(4u, got.size());
        const Rectf& want = frames[c.frame];
        // Corner 3 is the lower left and corner 1 the upper right, so the two of them fix the
        // whole rectangle.
        EXPECT_EQ(want.x, got[3].u);
        EXPECT_EQ(want.y, got[3].v);
        EXPECT_EQ(want.x + want.width, got[1].u);
        EXPECT_EQ(want.y + want.height, got[1].v);
    }
    // One tile: no frames; the counts below 1 are stored as 1.
    renderer.SetUVAnimationXTile(0);
    renderer.SetUVAnimationYTile(1);
    EXPECT_EQ(1, renderer.GetUVAnimationXTile());
    EXPECT_TRUE(renderer.GetUVFrames().empty());
    // A sheet too large to allocate is refused.
    LogCapture log;
    // The first call alone already asks for 70000 x 1 frames. With both set the product is 4.9
    // billion, more than 32 bits hold, and it has to be refused all the same.
    renderer.SetUVAnimationXTile(70000);
    renderer.SetUVAnimationYTile(70000);
    EXPECT_TRUE(renderer.GetUVFrames().empty());
    EXPECT_TRUE(log.Contains("more than 65536 sprite-sheet frames"));
    const Rectf given[2] = {Rectf(0, 0, 1, 1), Rectf(0.25f, 0.5f, 0.5f, 0.5f)};
    // Frames given directly replace the list whatever the tile counts say, so it holds two
    // although the sheet above was refused.
    renderer.SetUVTiles(given, 2);
    ASSERT_EQ(2u, renderer.GetUVFrames().size());
    EXPECT_EQ(given[1], renderer.GetUVFrames()[1]);
}

TEST_F(ParticleRendererTest, SizeIsLimitedByTheViewportUnderBothProjections)
{
    ParticleRenderer& renderer = NewSystem();
    m_Emitter->GetParticles().assign(1, MakeParticle(Vector3f(0, 0, 10), 100.0f));
    std::vector<Corner> got = Draw(renderer);
    ASSERT_EQ(4u, got.size());
    // 0.25 is the default maximum size, which this test does not set.
    const float perspective = Limit(View(Vector3f(0, 0, 10)).z, 0.25f);
    EXPECT_NEAR(perspective, got[1].position.x - got[0].position.x, 1e-3f);
    // Shows that the limit is in force and the particle's own size of 100 is not what was
    // measured.
    EXPECT_LT(perspective, 100.0f);

    m_Camera->SetOrthographic(true);
    m_Camera->SetOrthographicSize(2.0f);
    // Under an orthographic camera the width does not depend on depth, so the same value is
    // expected at z = 2 and z = 50.
    const float width = m_Camera->CalculateFarPlaneWorldSpaceLength() * 0.25f;
    for (float z : {2.0f, 50.0f})
    {
        m_Emitter->GetParticles().assign(1, MakeParticle(Vector3f(0, 0, z), 100.0f));
        got = Draw(renderer);
        ASSERT_EQ(4u, got.size());
        EXPECT_NEAR(width, got[1].position.x - got[0].position.x, 1e-3f) << z;
    }
}

TEST_F(ParticleRendererTest, BoundsHoldTheTailsAndThePadding)
{
    ParticleRenderer& renderer = NewSystem(Vector3f(5, 0, 0));
    ParticleSystemInfo& info = m_Emitter->GetInfo();
    // The box and the largest size are set by hand, so the results can be worked out without
    // running the emitter.
    info.aabb = MinMaxAABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    info.maxParticleSize = 2.0f;
    m_Emitter->GetParticles().assign(1, MakeParticle(Vector3f(1, 1, 1), 1.0f, 0.0f, Vector3f(0, 2, 0)));
    // Half the diagonal of a square of side 2, about 1.414: a particle of the largest size stays
    // inside however it is turned.
    const float pad = 2.0f * 0.70710677f;
    AABB box;
    renderer.GetWorldAABB(box);
    // The particles are in world space, so the object's x of 5 does not move the box.
    EXPECT_NEAR(0.5f, box.GetCenter().y, 1e-5f);
    EXPECT_NEAR(0.5f + pad, box.GetExtent().y, 1e-5f);

    // Stretched behind: tail = p - v (velocityScale 0 + lengthScale 2 x size 1 / 2) = (1, -1, 1).
    renderer.SetRenderMode(kStretchBehind);
    renderer.GetWorldAABB(box);
    EXPECT_NEAR(-1.0f - pad, box.GetMin().y, 1e-5f);
    // The top is unchanged from the plain shape; the tail only extends the box downwards, to -1 -
    // pad.
    EXPECT_NEAR(1.0f + pad, box.GetMax().y, 1e-5f);
    EXPECT_NEAR(-pad, box.GetMin().x, 1e-5f);

    // In local space the world box is moved by the transform; the local box stays.
    m_Emitter->SetUseWorldSpace(false);
    info.useWorldSpace = false;
    renderer.GetWorldAABB(box);
    // With pad about 1.414 the world box starts at x = 3.586, while the local one below still
    // starts at -1.414.
    EXPECT_NEAR(5.0f - pad, box.GetMin().x, 1e-5f);
    renderer.GetLocalAABB(box);
    EXPECT_NEAR(-pad, box.GetMin().x, 1e-5f);

    // No emitter: an empty box at the origin, and nothing drawn.
    ParticleRenderer& lone = NewSystem(Vector3f(0, 0, 0), false);
    // m_Emitter still points to the first system's emitter here; the lone renderer has none on its
    // own object.
    lone.GetWorldAABB(box);
    EXPECT_EQ(Vector3f(0, 0, 0), box.GetExtent());
    EXPECT_TRUE(Draw(lone).empty());
}

TEST_F(ParticleRendererTest, VisibilityFollowsTheParticleCount)
{
    ParticleRenderer& renderer = NewSystem();
    EXPECT_FALSE(renderer.HasContent());
    m_Emitter->GetParticles().assign(1, MakeParticle(Vector3f(0, 0, 10), 1.0f));
    // Puts the renderer in the queue, and the update after it works out whether there is content.
    // Changing the particle array does not do so by itself, so the step is repeated after the
    // clear.
    renderer.SetInUpdateList(true);
    Renderer::UpdateQueuedRenderers();
    EXPECT_TRUE(renderer.HasContent());
    m_Emitter->GetParticles().clear();
    renderer.SetInUpdateList(true);
    Renderer::UpdateQueuedRenderers();
    EXPECT_FALSE(renderer.HasContent());
    EXPECT_TRUE(Draw(renderer).empty());
}
} // namespace

namespace
{
// The order the sorted mode defines: adjacent swaps of strictly deeper pairs.
void ReferenceAdjacentSwapSort(std::vector<float>& depth, std::vector<int>& tag)
{
    size_t i = 0;
    // Written as i + 1 because the size is unsigned: size - 1 would wrap for an empty input.
    while (i + 1 < depth.size())
    {
        // Strictly greater, so equal depths keep their order. A comparison with a depth that is
        // not a number is false, so such an entry never moves and nothing passes it.
        if (depth[i] > depth[i + 1])
        {
            std::swap(depth[i], depth[i + 1]);
            std::swap(tag[i], tag[i + 1]);
            // After a swap the smaller value is compared with its new neighbour on the left; at
            // the front there is none, so the walk goes on. For 3, 1, 2 the steps give 1, 3, 2 and
            // then 1, 2, 3.
            i = i > 0 ? i - 1 : i + 1;
        }
        else
            ++i;
    }
}
} // namespace

TEST(ParticleDepthSort, GivesTheAdjacentSwapOrderForEveryShapeOfInput)
{
    // The depth function gets the index and a running seed by reference, so a case can be a
    // formula of the index, a pseudo-random sequence or both.
    struct Case
    {
        const char* name;
        int count;
        std::function<float(int, unsigned&)> depth;
    };
    const float nan = std::nanf("");
    const std::vector<Case> cases = {
        {"empty", 0, [](int, unsigned&) { return 0.0f; }},
        {"one", 1, [](int, unsigned&) { return 3.0f; }},
        {"sorted", 500, [](int i, unsigned&) { return float(i); }},
        {"reversed", 3000, [](int i, unsigned&) { return float(-i); }},
        {"all equal", 2000, [](int, unsigned&) { return 1.5f; }},
        {"shuffled with many ties", 16250,
         [](int, unsigned& seed) {
             // Unsigned arithmetic wraps by definition, so the sequence is the same everywhere.
             // With 97 possible values for 16250 particles, each depth occurs many times and the
             // order of ties is really tested.
             seed = seed * 1664525u + 1013904223u;
             return float((seed >> 8) % 97);
         }},
        {"nearly sorted", 16250,
         [](int i, unsigned& seed) {
             seed = seed * 1664525u + 1013904223u;
             // About one entry in seven is lowered by 3, so it belongs only a few places further
             // forward.
             return float(i) + ((seed >> 8) % 7 == 0 ? -3.0f : 0.0f);
         }},
        {"with depths that are not numbers", 3000,
         [nan](int i, unsigned& seed) {
             seed = seed * 1664525u + 1013904223u;
             // Indices 7, 48, 89 and so on get no number, which splits the input into stretches
             // that are sorted separately.
             return i % 41 == 7 ? nan : float((seed >> 8) % 50);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Restarted for every case, so a case's input does not depend on those before it.
        unsigned seed = 12345u;
        std::vector<float> depths(c.count), expectedDepths;
        std::vector<int> expectedTags(c.count);
        ParticleArray particles(c.count);
        for (int i = 0; i < c.count; ++i)
        {
            depths[i] = c.depth(i, seed);
            particles[i] = Particle{};
            // A float holds whole numbers of this range exactly, so the index survives the trip
            // through the size.
            particles[i].size = float(i); // the particle's own tag
            expectedTags[i] = i;
        }
        expectedDepths = depths;
        ReferenceAdjacentSwapSort(expectedDepths, expectedTags);
        // Reorders the depths together with the particles, which is why the reference works on a
        // copy taken before.
        SortParticlesByDepth(particles, depths.data());
        int mismatches = 0;
        for (int i = 0; i < c.count; ++i)
        {
            // A value that is not a number is unequal even to itself, so both sides are tested for
            // it instead of compared.
            const bool sameDepth = std::isnan(expectedDepths[i]) ? std::isnan(depths[i]) : expectedDepths[i] == depths[i];
            // The tags catch what equal depths hide: two tied particles in the wrong order.
            if (!sameDepth || int(particles[i].size) != expectedTags[i])
                ++mismatches;
        }
        // One check per case on the count, so a wrong order reports a single number and not
        // thousands of failures.
        EXPECT_EQ(0, mismatches);
    }
}
