// Lit frames on Mesa: a flat textured face under a directional light and
// the level's ambient, drawn by the forward loop on the ES 2.0 device and by
// the vertex-lit loop on the ES 1.1 device; each pixel against the colour
// worked out here from the texel, the material colour, the light and the
// ambient, and against fog at the face's depth.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GLES20/ShaderGeneratorGLES20.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "External/vorlex/Library/ShaderLibrary.h"
#include "External/vorlex/Library/pass.h"
#include "Tests/Runtime/Camera/LightTestSupport.h"
#include "Tests/Support/GLDeviceTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const int kSize = 32;

// Both shaders: texel x colour x (twice the light's diffuse share + the ambient).
const char kForwardShader[] =
    "Shader \"Tests/ForwardFrame\" {\n"
    "Properties { _Color (\"Color\", Color) = (1, 1, 1, 1) _MainTex (\"Base\", 2D) = \"white\" {} }\n"
    "SubShader { Pass { Tags { \"LightMode\" = \"ForwardBase\" }\n"
    "Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n"
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\nattribute vec3 _glesNormal;\nattribute vec4 _glesMultiTexCoord0;\n"
    "uniform mat4 glstate_matrix_mvp;\nuniform mat4 _Object2World;\n"
    "uniform vec4 _WorldSpaceLightPos0;\nuniform vec4 _LightColor0;\n"
    "uniform vec4 zorva_SHAr;\nuniform vec4 zorva_SHAg;\nuniform vec4 zorva_SHAb;\n"
    "varying vec3 lighting;\nvarying vec2 uv;\n"
    "void main() {\n"
    "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"
    "  vec3 n = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);\n"
    "  lighting = 2.0 * _LightColor0.rgb * max(0.0, dot(n, _WorldSpaceLightPos0.xyz))\n"
    "      + vec3(zorva_SHAr.w, zorva_SHAg.w, zorva_SHAb.w);\n"
    "  uv = _glesMultiTexCoord0.xy;\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "precision mediump float;\nuniform sampler2D _MainTex;\nuniform vec4 _Color;\n"
    "varying vec3 lighting;\nvarying vec2 uv;\n"
    "void main() { gl_FragColor = vec4(texture2D(_MainTex, uv).rgb * _Color.rgb * lighting, 1.0); }\n"
    "#endif\n"
    "\" } } } } }\n";
// The device ambient is half the level's, so DOUBLE gives it back whole.
const char kVertexLitShader[] =
    "Shader \"Tests/VertexLitFrame\" {\n"
    "Properties { _Color (\"Color\", Color) = (1, 1, 1, 1) _MainTex (\"Base\", 2D) = \"white\" {} }\n"
    "SubShader { Pass { Tags { \"LightMode\" = \"Vertex\" }\n"
    "Lighting On Material { Diffuse [_Color] Ambient [_Color] }\n"
    "SetTexture [_MainTex] { combine texture * primary DOUBLE } } } }\n";

const float kTexel[3] = { 200.0f / 255.0f, 100.0f / 255.0f, 50.0f / 255.0f };
const ColorRGBAf kMaterialColor(0.8f, 0.6f, 1.0f, 1.0f);
const ColorRGBAf kLightColor(1.0f, 0.9f, 0.8f, 1.0f);
const float kIntensity = 0.5f;
const ColorRGBAf kAmbient(0.2f, 0.2f, 0.2f, 1.0f);
// The face looks at the camera (normal -z); the light comes in 60 degrees off it.
const Vector3f kLightTravel(0.0f, -0.8660254f, 0.5f);
const float kFaceDepth = 5.0f;

void FillTexel(Texture2D*, uint8_t* pixel, int, int, int, int)
{
    pixel[0] = 200;
    pixel[1] = 100;
    pixel[2] = 50;
    pixel[3] = 255;
}

// A face of 20 x 20 units at the given depth, in its own space around the origin.
class FaceRenderer : public BaseRenderer
{
public:
    FaceRenderer(Zorva::Material* material, float depth) : BaseRenderer(kRendererMesh), m_Material(material)
    {
        const Vector3f center(0.0f, 0.0f, depth);
        m_SceneHandle.owner = this;
        m_SceneHandle.worldAABB = AABB(center, Vector3f(10.0f, 10.0f, 0.01f));
        node = SceneSlot();
        node.worldMatrix.SetTranslate(center);
        node.invScale = 1.0f;
        node.nodeAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(10.0f, 10.0f, 0.01f));
        node.handle = &m_SceneHandle;
    }

    void Render(int, const ChannelAssigns& channels) override
    {
        struct Vertex
        {
            float position[3];
            float normal[3];
            float uv[2];
        };
        const Vertex vertices[4] = {
            { { -10, -10, 0 }, { 0, 0, -1 }, { 0, 0 } },
            { { -10, 10, 0 }, { 0, 0, -1 }, { 0, 1 } },
            { { 10, 10, 0 }, { 0, 0, -1 }, { 1, 1 } },
            { { 10, -10, 0 }, { 0, 0, -1 }, { 1, 0 } },
        };
        DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
        void* write = nullptr;
        uint16_t* indices = nullptr;
        const uint32_t mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) | (1u << kShaderChannelTexCoord0);
        if (!vbo.GetChunk(mask, 4, 0, kDrawQuads, &write, &indices))
            return;
        std::memcpy(write, vertices, sizeof(vertices));
        vbo.ReleaseChunk(4, 0);
        vbo.DrawChunk(&channels, 2);
    }
    void GetWorldPositionAndRotation(Vector3f& position, Quaternionf& rotation) override
    {
        position = m_SceneHandle.worldAABB.GetCenter();
        rotation = Quaternionf::identity;
    }
    void GetWorldAndInverseMatrices(Matrix4x4f& world, Matrix4x4f& inverse) override
    {
        world = node.worldMatrix;
        InvertMatrix4x4(world, inverse);
    }
    Matrix4x4f GetWorldMatrix() override { return node.worldMatrix; }
    void GetWorldAABB(AABB& out) override { out = m_SceneHandle.worldAABB; }
    void GetLocalAABB(AABB& out) override { out = node.nodeAABB; }
    void UpdateTransformInfo(SceneSlot&, int) override {}
    void RendererBecameVisible() override {}
    void RendererBecameInvisible() override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 1; }
    PPtr<Zorva::Material> GetMaterial(int) const override { return PPtr<Zorva::Material>(m_Material); }
    int GetSubsetIndex(int) const override { return 0; }

    SceneSlot node;

private:
    Zorva::Material* m_Material;
};

// The colour of the face, worked out from the scene's values.
RGBA ExpectedFaceColor(float fogFactor, const ColorRGBAf& fogColor)
{
    const Vector3f normal(0.0f, 0.0f, -1.0f);
    const float diffuse = std::max(0.0f, Dot(normal, -kLightTravel));
    const float light[3] = { kLightColor.r, kLightColor.g, kLightColor.b };
    const float material[3] = { kMaterialColor.r, kMaterialColor.g, kMaterialColor.b };
    const float ambient[3] = { kAmbient.r, kAmbient.g, kAmbient.b };
    const float fog[3] = { fogColor.r, fogColor.g, fogColor.b };
    int out[3];
    for (int c = 0; c < 3; ++c)
    {
        const float lit = kTexel[c] * material[c] * (2.0f * light[c] * kIntensity * diffuse + ambient[c]);
        const float fogged = fogFactor * std::min(lit, 1.0f) + (1.0f - fogFactor) * fog[c];
        out[c] = int(std::lround(fogged * 255.0f));
    }
    return RGBA{ out[0], out[1], out[2], 255 };
}

// The level, the lit face, a camera at the origin looking along +z, on the
// device the test makes current.
class LitFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ReleaseScene();
        m_World.reset(new LightWorld());
        SetBatchRendererHooks(BatchRendererHooks{
            [](const BaseRenderer* renderer) { return renderer->GetRendererType() == kRendererMesh; },
            [](BaseRenderer* renderer, int subMesh, Vorlex::Pass* pass) { renderer->Render(subMesh, pass->channels); },
            [](const Matrix4x4f& matrix, int transformType) { ApplyObjectTransformToDevice(matrix, transformType); },
            nullptr });
    }

    void TearDown() override { ReleaseScene(); }

    // What the scene made, shaders included, while its device is current;
    // the level last (its recording device's scope ends with it).
    void ReleaseScene()
    {
        if (m_Loop != nullptr)
            DeleteRenderLoop(m_Loop);
        m_Loop = nullptr;
        m_Face.reset();
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroySingleObject(*it);
        m_Objects.clear();
        Shader::CleanupShaders();
        SetBatchRendererHooks(BatchRendererHooks{ nullptr, nullptr, nullptr, nullptr });
        m_World.reset();
    }

    // Everything made on the current device.
    void MakeScene(const char* shaderText)
    {
        Texture2D* texture = CreateBuiltinTexture2D(2, 2, kTexFormatRGBA32, &FillTexel, false);
        m_Objects.push_back(texture);
        Zorva::Material* material = Zorva::Material::CreateFromShaderText(shaderText, 0);
        m_Objects.push_back(material->GetShader());
        m_Objects.push_back(material);
        material->SetTexture(GetShaderPropertyID("_MainTex"), texture);
        material->SetColor(GetShaderPropertyID("_Color"), kMaterialColor);
        m_Face.reset(new FaceRenderer(material, kFaceDepth));
        m_World->NewLight(kLightDirectional, Vector3f(0, 0, 0), kLightTravel, kIntensity, kLightColor);
        m_World->settings.SetAmbientLight(kAmbient);
        m_Camera = m_World->NewCamera("camera");
        m_Camera->SetAspect(1.0f);
        m_Loop = CreateRenderLoop(*m_Camera);
    }

    RGBA DrawAndReadCenter(GfxDevice& device, GLTestSurface& surface, int renderingPath)
    {
        ResetToPlainState(device, kSize, kSize);
        GfxDepthState depth;
        device.SetDepthState(device.CreateDepthState(depth));
        device.SetProjectionMatrix(m_Camera->GetProjectionMatrix().GetPtr());
        VisibleNodes nodes = { &m_Face->node };
        m_World->manager.SetCurrentCamera(m_Camera);
        DoRenderLoop(*m_Camera, *m_Loop, renderingPath, nodes, false);
        m_World->manager.SetCurrentCamera(nullptr);
        return surface.Pixel(kSize / 2, kSize / 2);
    }

    std::unique_ptr<LightWorld> m_World;
    std::vector<Object*> m_Objects;
    std::unique_ptr<FaceRenderer> m_Face;
    Camera* m_Camera = nullptr;
    RenderLoop* m_Loop = nullptr;
};
} // namespace

TEST_F(LitFrameTest, TheForwardLoopLightsAFaceOnES20WithEitherShader)
{
    // The forward base program, and the vertex-lit fallback the forward loop
    // draws with the device's fixed-function lights.
    for (const char* shader : { kForwardShader, kVertexLitShader })
    {
        GLTestSurface surface(kGLContextAPIOpenGLES2, kSize, kSize);
        if (!surface.Available())
            GTEST_SKIP() << "the system offers no OpenGL ES 2.0 context";
        GfxDevice* device = nullptr;
        {
            LogCapture quiet;  // the probe's banner lines
            device = CreateGfxDeviceGLES20();
        }
        ASSERT_NE(nullptr, device);
        // A fresh level, made while its own recording device is current.
        SetUp();
        {
            // Not scoped: releasing the scene ends the level's recording
            // device, which a scope would make current again.
            SetGfxDevice(device);
            MakeScene(shader);
            EXPECT_TRUE(PixelNear(DrawAndReadCenter(*device, surface, kRenderPathForward), ExpectedFaceColor(1.0f, kAmbient), 3))
                << shader;
            ReleaseScene();
            ClearFFPrograms();
        }
        delete device;
        SetGfxDevice(nullptr);
    }
}

TEST_F(LitFrameTest, TheVertexLitLoopLightsAndFogsAFaceOnES11)
{
    GLTestSurface surface(kGLContextAPIOpenGLES1, kSize, kSize);
    if (!surface.Available())
        GTEST_SKIP() << "the system offers no OpenGL ES 1.1 context";
    GfxDevice* device = nullptr;
    {
        LogCapture quiet;
        device = CreateGfxDeviceGLES();
    }
    ASSERT_NE(nullptr, device);
    {
        // Not scoped: releasing the scene ends the level's recording device,
        // which a scope would make current again.
        SetGfxDevice(device);
        MakeScene(kVertexLitShader);
        EXPECT_TRUE(PixelNear(DrawAndReadCenter(*device, surface, kRenderPathVertex), ExpectedFaceColor(1.0f, kAmbient), 3));

        // Linear fog from 0 to 10: the face at depth 5 is half fogged.
        const ColorRGBAf fogColor(0.0f, 0.25f, 1.0f, 1.0f);
        m_World->settings.SetFogMode(kFogLinear);
        m_World->settings.SetLinearFogStart(0.0f);
        m_World->settings.SetLinearFogEnd(10.0f);
        m_World->settings.SetFogColor(fogColor);
        m_World->settings.SetUseFog(true);
        EXPECT_TRUE(PixelNear(DrawAndReadCenter(*device, surface, kRenderPathVertex), ExpectedFaceColor(0.5f, fogColor), 3));
        m_World->settings.SetUseFog(false);
        ReleaseScene();
    }
    delete device;
    SetGfxDevice(nullptr);
}
