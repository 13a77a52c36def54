// The effects' draws that reach the screen, on the ES 2.0 device over Mesa:
// a six-face sky shows each face's colour in its view direction behind the
// geometry, a halo and a flare add their colours, and an inverting image
// effect turns the camera's image over into the screen. Expected colours are
// worked out here from the inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "External/vorlex/Library/ShaderLibrary.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/Runtime/Camera/Effects/EffectsTestSupport.h"
#include "Tests/Runtime/GfxDevice/GLES20/GLES20TestSupport.h"
#include "Tests/Support/FakeRenderer.h"

namespace
{
const int kSize = 32;
const char kSolid[] = "Shader \"Tests/Solid\" { SubShader { Pass { Cull Off Color (1, 0, 1, 1) } } }";
const char kInvert[] =
    "Shader \"Tests/Invert\" { Properties { _MainTex (\"Base\", 2D) = \"white\" { } }\n"
    "SubShader { Pass { ZTest Always Cull Off ZWrite Off SetTexture [_MainTex] { combine one - texture } } } }";

RGBA gFill;

void FillSolid(Texture2D*, uint8_t* pixel, int, int, int, int)
{
    pixel[0] = uint8_t(gFill.r);
    pixel[1] = uint8_t(gFill.g);
    pixel[2] = uint8_t(gFill.b);
    pixel[3] = uint8_t(gFill.a);
}

RGBA Inverse(RGBA c)
{
    return RGBA{ 255 - c.r, 255 - c.g, 255 - c.b, 255 };
}

float ToUnit(int byte)
{
    return byte / 255.0f;
}

class EffectsOnGLES20 : public GLES20DeviceFixture
{
protected:
    void SetUp() override
    {
        GLES20DeviceFixture::SetUp();
        if (m_Device == nullptr)
            return;
        world.reset(new EffectsWorld(false, kSize));
        ResetToPlainState(Device(), kSize, kSize);
    }
    void TearDown() override
    {
        for (Texture2D* texture : m_Textures)
            DestroySingleObject(texture);
        world.reset();
        GLES20DeviceFixture::TearDown();
    }

    Texture2D* SolidTexture(RGBA color)
    {
        gFill = color;
        Texture2D* texture = CreateBuiltinTexture2D(4, 4, kTexFormatRGBA32, &FillSolid, false);
        m_Textures.push_back(texture);
        return texture;
    }

    // A camera at the origin with a 90 degree view over the square surface.
    Camera* NewCamera(const Quaternionf& rotation = Quaternionf::identity)
    {
        Camera* camera = world->NewCamera(Vector3f(0.0f, 0.0f, 0.0f), rotation);
        camera->SetFov(90.0f);
        camera->SetNear(0.3f);
        camera->SetFar(100.0f);
        world->manager.SetCurrentCamera(camera);
        camera->SetupRender(0);
        Device().SetWorldMatrix(IdentityMatrix4x4.GetPtr());
        return camera;
    }

    void Clear(float r = 0, float g = 0, float b = 0)
    {
        const float color[4] = { r, g, b, 1 };
        Device().Clear(kGfxClearColor | kGfxClearDepth, color, 1.0f, 0);
    }

    RGBA Pixel(int x, int y) const { return m_Surface->Pixel(x, y); }

    std::unique_ptr<EffectsWorld> world;
    std::vector<Texture2D*> m_Textures;
};

TEST_F(EffectsOnGLES20, SixFaceSkyShowsEachFaceInItsDirectionBehindTheGeometry)
{
    const RGBA colors[6] = { { 255, 0, 0, 255 }, { 0, 255, 0, 255 }, { 0, 0, 255, 255 },
                             { 255, 255, 0, 255 }, { 0, 255, 255, 255 }, { 128, 64, 32, 255 } };
    const char* properties[6] = { "_SkyFront", "_SkyBack", "_SkyRight", "_SkyLeft", "_SkyUp", "_SkyDown" };
    Zorva::Material* sky = world->MakeMaterial(world->ContentShader("skybox.shader"));
    ASSERT_EQ(6, sky->GetPassCount());
    for (int face = 0; face < 6; ++face)
        sky->SetTexture(GetShaderPropertyID(properties[face]), SolidTexture(colors[face]));

    const float kQuarter = 1.5707964f;
    struct Direction { Quaternionf rotation; } directions[] = {
        { Quaternionf::identity },
        { AxisAngleToQuaternion(Vector3f(0, 1, 0), 2.0f * kQuarter) },
        { AxisAngleToQuaternion(Vector3f(0, 1, 0), kQuarter) },
        { AxisAngleToQuaternion(Vector3f(0, 1, 0), -kQuarter) },
        { AxisAngleToQuaternion(Vector3f(1, 0, 0), -kQuarter) },
        { AxisAngleToQuaternion(Vector3f(1, 0, 0), kQuarter) },
    };
    for (const Direction& direction : directions)
    {
        Camera* camera = NewCamera(direction.rotation);
        // The face the camera looks at, from its forward axis: +z, -z, +x, -x, +y, -y.
        const Vector3f forward = camera->QueryComponent<Transform>()->TransformDirection(Vector3f(0, 0, 1));
        int face;
        if (std::fabs(forward.z) > 0.9f)
            face = forward.z > 0 ? 0 : 1;
        else if (std::fabs(forward.x) > 0.9f)
            face = forward.x > 0 ? 2 : 3;
        else
            face = forward.y > 0 ? 4 : 5;
        Clear();
        RenderSkybox(sky, *camera);
        EXPECT_TRUE(PixelNear(Pixel(16, 16), colors[face])) << "face " << face;
        EXPECT_TRUE(PixelNear(Pixel(2, 29), colors[face])) << "face " << face;
    }

    // Geometry drawn first stays in front: a quad over the left half, five ahead.
    Camera* camera = NewCamera();
    Zorva::Material* solid = world->MakeMaterial(world->MakeShader(kSolid));
    Clear();
    ASSERT_NE(nullptr, solid->SetPass(0));
    Device().ImmediateBegin(kImmediateQuads);
    Device().ImmediateVertex(-10, -10, 5);
    Device().ImmediateVertex(0, -10, 5);
    Device().ImmediateVertex(0, 10, 5);
    Device().ImmediateVertex(-10, 10, 5);
    Device().ImmediateEnd();
    RenderSkybox(sky, *camera);
    // The camera's left is world -x: the quad's side.
    EXPECT_TRUE(PixelNear(Pixel(4, 16), RGBA{ 255, 0, 255, 255 }));
    EXPECT_TRUE(PixelNear(Pixel(28, 16), colors[0]));
}

TEST_F(EffectsOnGLES20, HaloAddsItsColourFadedCloseToTheCamera)
{
    NewCamera();
    HaloManager& halos = world->halos;
    const RGBA color = { 200, 100, 50, 255 };
    struct Case { float distance; int scale; } cases[] = { { 10.0f, 256 }, { 3.0f, 128 } };
    for (const Case& c : cases)
    {
        const int handle = halos.AddHalo();
        halos.UpdateHalo(handle, Vector3f(0, 0, c.distance), ColorRGBA32(200, 100, 50, 255), 2.0f, 1);
        Clear();
        halos.RenderRenderable(3000);
        // Added over black: the vertex colour, scaled by f / 256 inside two sizes.
        const RGBA expected = { color.r * c.scale / 256, color.g * c.scale / 256, color.b * c.scale / 256, 255 };
        EXPECT_TRUE(PixelNear(Pixel(16, 16), RGBA{ expected.r, expected.g, expected.b, Pixel(16, 16).a })) << c.distance;
        EXPECT_TRUE(PixelNear(Pixel(0, 0), RGBA{ 0, 0, 0, Pixel(0, 0).a })) << c.distance;
        halos.DeleteHalo(handle);
    }
}

TEST_F(EffectsOnGLES20, FlareAddsElementTimesLightColourAtItsPoint)
{
    Camera* camera = NewCamera();
    Flare* flare = Object::Produce<Flare>();
    world->Keep(flare);
    flare->Reset();
    flare->SetTexture(SolidTexture(RGBA{ 255, 255, 255, 255 }));
    FlareElement& element = flare->GetElements()[0];
    element.m_Size = 50.0f;
    element.m_Zoom = false;
    element.m_Color = ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f);
    FlareManager& manager = GetFlareManager();
    manager.AddCamera(*camera);
    const int handle = manager.AddFlare();
    // Ten ahead and a little up: the quad (half size 5) covers the middle.
    manager.UpdateFlare(handle, flare, Vector3f(0, 2, 10), false, 1.0f, ColorRGBAf(0.8f, 1.0f, 1.0f, 1.0f), 1, 6);
    SetWorldPlaying(false);
    Clear();
    manager.RenderFlares();
    SetWorldPlaying(true);
    const RGBA expected = { ToByte(1.0f * 0.8f), ToByte(0.5f), ToByte(0.25f), 255 };
    // (0, 2, 10) lands 3.2 pixels above the centre.
    EXPECT_TRUE(PixelNear(Pixel(16, 19), RGBA{ expected.r, expected.g, expected.b, Pixel(16, 19).a }));
    EXPECT_TRUE(PixelNear(Pixel(1, 1), RGBA{ 0, 0, 0, Pixel(1, 1).a }));
    manager.DeleteFlare(handle);
    manager.RemoveCamera(*camera);
}

Zorva::Material* gInvert = nullptr;

void InvertInto(Object*, RenderTexture* source, RenderTexture* destination)
{
    ImageFilters::Blit(source, destination, gInvert, -1);
}

TEST_F(EffectsOnGLES20, InvertingEffectTurnsTheCameraImageOverOntoTheScreen)
{
    gInvert = world->MakeMaterial(world->MakeShader(kInvert));
    const RGBA top = { 51, 102, 153, 255 };
    const RGBA bottom = { 230, 25, 76, 255 };
    for (bool upsideDown : { false, true })
    {
        ImageFilters chain;
        chain.AddImageFilter(ImageFilter{ nullptr, &InvertInto, nullptr });
        chain.Prepare(false);
        RenderTexture* image = chain.GetFirstTarget();
        ASSERT_NE(nullptr, image);
        ASSERT_EQ(kSize, image->GetWidth());
        // The camera's image: the top colour with the bottom half in the other.
        RenderTexture::SetActive(image);
        Clear(ToUnit(top.r), ToUnit(top.g), ToUnit(top.b));
        Device().SetScissorRect(0, 0, kSize, kSize / 2);
        Clear(ToUnit(bottom.r), ToUnit(bottom.g), ToUnit(bottom.b));
        Device().DisableScissor();
        if (upsideDown)
            image->SetTexelSize(Vector2f(image->GetTexelSize().x, -std::fabs(image->GetTexelSize().y)));
        chain.DoRender(nullptr, false);
        EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());
        const RGBA low = Pixel(16, 4), high = Pixel(16, 28);
        EXPECT_TRUE(PixelNear(RGBA{ low.r, low.g, low.b, 255 }, Inverse(upsideDown ? top : bottom))) << upsideDown;
        EXPECT_TRUE(PixelNear(RGBA{ high.r, high.g, high.b, 255 }, Inverse(upsideDown ? bottom : top))) << upsideDown;
    }
    // No effect, the copy to the target asked for: the image as it is.
    ImageFilters chain;
    chain.Prepare(true);
    RenderTexture::SetActive(chain.GetFirstTarget());
    Clear(ToUnit(top.r), ToUnit(top.g), ToUnit(top.b));
    RenderTexture::SetActive(nullptr);
    Clear();
    chain.DoRender(nullptr, true);
    const RGBA copied = Pixel(10, 10);
    EXPECT_TRUE(PixelNear(RGBA{ copied.r, copied.g, copied.b, 255 }, top));
}

// The quadrants of the projected picture, bottom row first.
const RGBA kQuadrants[2][2] = { { { 255, 0, 0, 255 }, { 0, 255, 0, 255 } }, { { 0, 0, 255, 255 }, { 255, 255, 255, 255 } } };

void FillQuadrants(Texture2D*, uint8_t* pixel, int x, int y, int, int)
{
    const RGBA& c = kQuadrants[y][x];
    pixel[0] = uint8_t(c.r);
    pixel[1] = uint8_t(c.g);
    pixel[2] = uint8_t(c.b);
    pixel[3] = uint8_t(c.a);
}

// A square of half size 4 in its own space, drawn where the device's world matrix puts it.
class SquareRenderer : public FakeRenderer
{
public:
    SquareRenderer(const Vector3f& centre, Zorva::Material* material)
        : FakeRenderer("square", AABB(centre, Vector3f(4, 4, 0.1f))), position(centre), slot(material) {}
    void Render(int, const ChannelAssigns&) override
    {
        GfxDevice& device = GetGfxDevice();
        // Texture coordinates are the object-space position, as a projector's
        // shaders generate them: the texture matrix does the rest.
        const float corners[4][2] = { { -4, -4 }, { 4, -4 }, { 4, 4 }, { -4, 4 } };
        device.ImmediateBegin(kImmediateQuads);
        for (const float* corner : corners)
        {
            device.ImmediateTexCoord(0, corner[0], corner[1], 0);
            device.ImmediateVertex(corner[0], corner[1], 0);
        }
        device.ImmediateEnd();
    }
    void UpdateTransformInfo(SceneSlot& node, int flags) override
    {
        FakeRenderer::UpdateTransformInfo(node, flags);
        node.worldMatrix.SetTranslate(position);
        node.transformType = 0;
    }
    int GetMaterialCount() const override { return 1; }
    PPtr<Zorva::Material> GetMaterial(int) const override { return slot; }

    Vector3f position;
    Zorva::Material* slot;
};

TEST_F(EffectsOnGLES20, ProjectedPictureLandsWhereItsMatricesSay)
{
    NewCamera();
    Texture2D* cookie = CreateBuiltinTexture2D(2, 2, kTexFormatRGBA32, &FillQuadrants, false);
    m_Textures.push_back(cookie);
    cookie->GetSettings().m_FilterMode = 0;
    cookie->GetSettings().m_WrapMode = 1;
    cookie->ApplySettings();
    Zorva::Material* material = world->MakeMaterial(world->MakeShader(
        "Shader \"Tests/Cookie\" { Properties { _Cookie (\"Cookie\", 2D) = \"white\" { } }\n"
        "SubShader { Pass { ZTest Always Cull Off ZWrite Off SetTexture [_Cookie] { Matrix [_Projector] combine texture } } } }"));
    material->SetTexture(GetShaderPropertyID("_Cookie"), cookie);
    // An orthographic projector at the camera, 2 units each way, onto a square five ahead.
    GameObject* go = world->NewObject("projector");
    Projector* projector = world->Add<Projector>(*go);
    projector->SetOrthographic(true);
    projector->SetOrthographicSize(2.0f);
    projector->SetAspectRatio(1.0f);
    projector->SetMaterial(material);
    SquareRenderer square(Vector3f(0, 0, 5), nullptr);
    world->scene.AddRenderer(&square);
    Clear();
    projector->RenderRenderable(3000);
    world->scene.RemoveRenderer(square.GetSceneHandle());
    // Pixel centres at world x, y = ((p + 0.5) / 32 x 2 - 1) x 5 on the square;
    // the picture spans -2..2: u, v = x / 4 + 0.5.
    for (int py : { 11, 13, 18, 20 })
        for (int px : { 11, 13, 18, 20 })
        {
            const float x = ((px + 0.5f) / 32.0f * 2.0f - 1.0f) * 5.0f;
            const float y = ((py + 0.5f) / 32.0f * 2.0f - 1.0f) * 5.0f;
            const int column = x / 4.0f + 0.5f < 0.5f ? 0 : 1;
            const int row = y / 4.0f + 0.5f < 0.5f ? 0 : 1;
            const RGBA got = Pixel(px, py);
            EXPECT_TRUE(PixelNear(RGBA{ got.r, got.g, got.b, 255 }, kQuadrants[row][column])) << px << "," << py;
        }
}
} // namespace
