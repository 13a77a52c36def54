// A particle's quad, a line's band and a trail on the ES 2.0 device over
// Mesa, drawn by their renderers after a material pass under a camera: each
// shows its vertex colour where its positions and the camera put it, and
// the clear colour around it.
#include <gtest/gtest.h>

#include <memory>

#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Filters/Misc/TrailRenderer.h"
#include "Runtime/Filters/ParticleRenderer.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Tests/Runtime/Camera/Effects/EffectsTestSupport.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/GfxDevice/GLES20/GLES20TestSupport.h"

namespace
{
const int kSize = 32;
// The vertex colour as it is.
const char kVertexColour[] =
    "Shader \"Tests/VertexColour\" { SubShader { Pass { Cull Off Lighting Off ZWrite Off\n"
    "BindChannels { Bind \"Color\", color Bind \"Vertex\", vertex } } } }";
const RGBA kBlack = { 0, 0, 0, 255 };

class StripsOnGLES20 : public GLES20DeviceFixture
{
protected:
    void SetUp() override
    {
        GLES20DeviceFixture::SetUp();
        if (m_Device == nullptr)
            return;
        world.reset(new EffectsWorld(false, kSize));
        ResetToPlainState(Device(), kSize, kSize);
        // At the origin looking along +z with a 90 degree view: at depth 10
        // the square surface spans -10..10, 1.6 pixels a unit.
        m_Camera = world->NewCamera();
        m_Camera->SetFov(90.0f);
        m_Camera->SetNear(0.3f);
        m_Camera->SetFar(100.0f);
        world->manager.SetCurrentCamera(m_Camera);
        m_Camera->SetupRender(0);
        m_Material = world->MakeMaterial(world->MakeShader(kVertexColour));
        const float black[4] = { 0, 0, 0, 1 };
        Device().Clear(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);
    }
    void TearDown() override
    {
        world.reset();
        GLES20DeviceFixture::TearDown();
    }

    // What a render loop does for one renderer: its object matrix, the pass, the draw.
    void Draw(Renderer& renderer)
    {
        Device().SetWorldMatrix(renderer.GetLocalToWorldMatrix().GetPtr());
        const ChannelAssigns* channels = m_Material->SetPass(0);
        ASSERT_NE(nullptr, channels);
        renderer.Render(0, *channels);
    }

    // The pixel at a world point of depth 10, rows from the bottom.
    RGBA PixelAtWorld(float x, float y) const { return m_Surface->Pixel(int(16.0f + 1.6f * x), int(16.0f + 1.6f * y)); }

    std::unique_ptr<EffectsWorld> world;
    Camera* m_Camera = nullptr;
    Zorva::Material* m_Material = nullptr;
};

TEST_F(StripsOnGLES20, ParticleQuadCoversItsSizeAroundItsPosition)
{
    GameObject* go = world->NewObject("particles");
    ParticleEmitter* emitter = world->Add<EllipsoidParticleEmitter>(*go);
    ParticleRenderer* renderer = world->Add<ParticleRenderer>(*go);
    emitter->SetUseWorldSpace(true);
    emitter->GetInfo().useWorldSpace = true;
    Particle p = {};
    p.position = Vector3f(-4, 3, 10);
    p.size = 4.0f;
    p.energy = p.startEnergy = 1.0f;
    p.color = ColorRGBA32(255, 0, 0, 255);
    emitter->GetParticles().push_back(p);
    Draw(*renderer);
    // A square of side 4 about (-4, 3): inside at its middle and one unit in, outside beyond its edges.
    EXPECT_TRUE(PixelNear(PixelAtWorld(-4, 3), RGBA{ 255, 0, 0, 255 }));
    EXPECT_TRUE(PixelNear(PixelAtWorld(-5.5f, 1.5f), RGBA{ 255, 0, 0, 255 }));
    EXPECT_TRUE(PixelNear(PixelAtWorld(-7, 3), kBlack));
    EXPECT_TRUE(PixelNear(PixelAtWorld(-4, 6), kBlack));
    EXPECT_TRUE(PixelNear(PixelAtWorld(4, -3), kBlack));
}

TEST_F(StripsOnGLES20, LineBandLiesAlongItsPointsWithItsWidth)
{
    GameObject* go = world->NewObject("line");
    LineRenderer* line = world->Add<LineRenderer>(*go);
    line->SetPosition(0, Vector3f(-6, -4, 10));
    line->SetPosition(1, Vector3f(6, -4, 10));
    line->SetWidth(2.0f, 2.0f);
    line->SetColors(ColorRGBAf(0, 1, 0, 1), ColorRGBAf(0, 1, 0, 1));
    Draw(*line);
    for (float x : { -5.0f, 0.0f, 5.0f })
    {
        EXPECT_TRUE(PixelNear(PixelAtWorld(x, -4), RGBA{ 0, 255, 0, 255 })) << x;
        EXPECT_TRUE(PixelNear(PixelAtWorld(x, -1.5f), kBlack)) << x;
        EXPECT_TRUE(PixelNear(PixelAtWorld(x, -6.5f), kBlack)) << x;
    }
    EXPECT_TRUE(PixelNear(PixelAtWorld(-8, -4), kBlack));
    EXPECT_TRUE(PixelNear(PixelAtWorld(8, -4), kBlack));
}

TEST_F(StripsOnGLES20, TrailRunsFromTheObjectBackAlongItsPath)
{
    ResetVirtualTime();
    GameObject* go = world->NewObject("trail", Vector3f(-6, 5, 10));
    TrailRenderer* trail = world->Add<TrailRenderer>(*go);
    trail->SetStartWidth(2.0f);
    trail->SetEndWidth(2.0f);
    for (int key = 0; key < 5; ++key)
        trail->SetColor(key, ColorRGBA32(0, 0, 255, 255));
    Transform& transform = *go->QueryComponent<Transform>();
    double t = 0.0;
    for (float x : { -6.0f, -3.0f, 0.0f, 2.0f })
    {
        transform.SetPosition(Vector3f(x, 5, 10));
        t += 0.1;
        AdvanceGameTimeTo(t);
        Renderer::UpdateQueuedRenderers();
    }
    ASSERT_EQ(4u, trail->GetPoints().size());
    Draw(*trail);
    for (float x : { -5.0f, -1.0f, 1.5f })
        EXPECT_TRUE(PixelNear(PixelAtWorld(x, 5), RGBA{ 0, 0, 255, 255 })) << x;
    // Not ahead of the object, nor behind the oldest point.
    EXPECT_TRUE(PixelNear(PixelAtWorld(4, 5), kBlack));
    EXPECT_TRUE(PixelNear(PixelAtWorld(-8, 5), kBlack));
    EXPECT_TRUE(PixelNear(PixelAtWorld(0, 7.5f), kBlack));
}
} // namespace
