// A text mesh drawn by its game object's mesh renderer with the built-in
// font's material, as the data builder writes them, on both ES devices
// over Mesa: glyph pixels inside each glyph's projected quad (worked out
// here from the shared layout and the font's own metrics), the clear colour
// everywhere else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "External/vorlex/Library/ShaderLibrary.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextLayout.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/GfxDevice/GLES20/ShaderGeneratorGLES20.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Support/GLDeviceTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Tools/DataBuilder/DataBuilderTestSupport.h"
#include "Tests/Tools/DataBuilder/GLESDeviceKinds.h"

namespace
{
const int kWidth = 128, kHeight = 64;
// The built-in font's objects in the default resources.
const int kFontID = 10102, kTextureID = 10103, kMaterialID = 10100, kShaderID = 10101;
const char* const kText = "Zv\ng";
// Where the label stands, and the orthographic view over x -8..8, y -4..4.
const Vector3f kPosition(-3.0f, 1.0f, 0.0f);
const float kHalfWidth = 8.0f, kHalfHeight = 4.0f;


// A glyph's quad in pixels from the bottom left, both ends inclusive.
struct PixelBox
{
    int x0, y0, x1, y1;
};

template<class DeviceKind>
class TextMeshOnGLES : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Surface.reset(new GLTestSurface(DeviceKind::kAPI, kWidth, kHeight));
        if (!m_Surface->Available())
            GTEST_SKIP() << "the system offers no such OpenGL ES context";
        {
            LogCapture quiet;  // the probe's banner lines
            m_Device = DeviceKind::Create();
        }
        SetGfxDevice(m_Device);
        InitializeShaderLibrary();
        ResetToPlainState(*m_Device, kWidth, kHeight);
        m_Resources.reset(new DefaultResources());
        ASSERT_EQ("", m_Resources->Error());
        // The main thread's part of loading: the shader parses, the atlas uploads.
        m_Font = m_Resources->template Get<Font>(kFontID);
        m_Material = m_Resources->template Get<Zorva::Material>(kMaterialID);
        Shader* shader = m_Resources->template Get<Shader>(kShaderID);
        Texture2D* texture = m_Resources->template Get<Texture2D>(kTextureID);
        ASSERT_NE(nullptr, m_Font);
        ASSERT_NE(nullptr, m_Material);
        ASSERT_NE(nullptr, shader);
        ASSERT_NE(nullptr, texture);
        shader->PostLoad(0);
        texture->PostLoad(0);
        m_Material->PostLoad(0);
        m_Font->PostLoad(0);
        ASSERT_TRUE(shader->IsSupported());
        // What the player runs once its device is up (the builder never
        // does): the classes' start-up calls, among them the renderers'
        // hook that text meshes hand their meshes through.
        Object::CallInitializeClassCallbacks();
        GetMessageHandler().BuildHandlerTables();
    }

    void TearDown() override
    {
        if (m_Label != nullptr)
            DestroyGameObjectHierarchy(*m_Label);
        m_Resources.reset();
        if (m_Device != nullptr)
        {
            Shader::CleanupShaders();
            DeviceKind::Destroyed();
            SetGfxDevice(nullptr);
            delete m_Device;
        }
        m_Surface.reset();
    }

    // The label: a transform, a mesh renderer with the font's material and
    // a text mesh in the built-in font, centred on its position.
    TextMesh& MakeLabel()
    {
        m_Label = &CreateGameObject("Label", "Transform", "MeshRenderer", "TextMesh", nullptr);
        m_Label->QueryComponent<Transform>()->SetPosition(kPosition);
        MeshRenderer& renderer = *m_Label->QueryComponent<MeshRenderer>();
        renderer.SetMaterialCount(1);
        renderer.SetMaterialAt(PPtr<Zorva::Material>(m_Material), 0);
        TextMesh& text = *m_Label->QueryComponent<TextMesh>();
        text.SetFont(PPtr<Font>(m_Font));
        text.SetAnchor(4);
        text.SetAlignment(1);
        text.SetText(kText);
        return text;
    }

    // What the renderer draws, through its own material's passes.
    void DrawLabel()
    {
        const float black[4] = { 0, 0, 0, 0 };
        m_Device->Clear(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);
        Matrix4x4f projection, identity;
        projection.SetOrtho(-kHalfWidth, kHalfWidth, -kHalfHeight, kHalfHeight, -10.0f, 10.0f);
        identity.SetIdentity();
        m_Device->SetProjectionMatrix(projection.GetPtr());
        m_Device->SetViewMatrix(identity.GetPtr());
        MeshRenderer& renderer = *m_Label->QueryComponent<MeshRenderer>();
        const Matrix4x4f world = m_Label->QueryComponent<Transform>()->GetLocalToWorldMatrix();
        for (int pass = 0; pass < m_Material->GetPassCount(); ++pass)
        {
            const ChannelAssigns* channels = m_Material->SetPass(pass);
            ASSERT_NE(nullptr, channels);
            m_Device->SetWorldMatrix(world.GetPtr());
            renderer.Render(0, *channels);
        }
    }

    // The glyph quads of the text laid out here, as the text mesh lays out
    // a bitmap font (a tenth of a unit a pixel), through the projection.
    std::vector<PixelBox> ExpectedGlyphBoxes()
    {
        TextLayout layout;
        layout.SetFont(m_Font);
        layout.SetText(kText);
        layout.anchor = 4;
        layout.alignment = 1;
        layout.scale = 0.1f;
        layout.lineSpacing = 1.0f;
        const size_t units = layout.GetText().size();
        std::vector<TextVertex> vertices(4 * units);
        std::vector<uint16_t> indices(6 * units);
        int vertexCount = 0, indexCount = 0;
        AABB bounds;
        layout.Generate(vertices.data(), indices.data(), vertexCount, indexCount, bounds);
        std::vector<PixelBox> boxes;
        for (int quad = 0; quad + 3 < vertexCount; quad += 4)
        {
            float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
            for (int k = 0; k < 4; ++k)
            {
                const Vector3f& p = vertices[quad + k].position;
                const float x = (p.x + kPosition.x + kHalfWidth) * kWidth / (2 * kHalfWidth);
                const float y = (p.y + kPosition.y + kHalfHeight) * kHeight / (2 * kHalfHeight);
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
            // Line feeds are four vertices at one point.
            if (maxX - minX < 1.0f || maxY - minY < 1.0f)
                continue;
            boxes.push_back({ (int)std::ceil(minX - 0.5f), (int)std::ceil(minY - 0.5f), (int)std::floor(maxX - 0.5f),
                              (int)std::floor(maxY - 0.5f) });
        }
        return boxes;
    }

    std::unique_ptr<GLTestSurface> m_Surface;
    GfxDevice* m_Device = nullptr;
    std::unique_ptr<DefaultResources> m_Resources;
    Font* m_Font = nullptr;
    Zorva::Material* m_Material = nullptr;
    GameObject* m_Label = nullptr;
};

TYPED_TEST_SUITE(TextMeshOnGLES, GLESDevices, GLESDeviceNames);

TYPED_TEST(TextMeshOnGLES, GlyphsShowInsideTheirProjectedQuadsAndNowhereElse)
{
    TextMesh& text = this->MakeLabel();
    ASSERT_NE(nullptr, text.GetMeshIfCreated());
    ASSERT_EQ(text.GetMeshIfCreated(), this->m_Label->template QueryComponent<MeshRenderer>()->GetSharedMesh().Dereference())
        << "the renderer draws the text's mesh";
    this->DrawLabel();
    const std::vector<PixelBox> boxes = this->ExpectedGlyphBoxes();
    ASSERT_EQ(3u, boxes.size());
    const std::vector<uint8_t> pixels = this->m_Surface->ReadPixels();
    // White glyphs over black: the largest of the colour channels.
    auto lit = [&pixels](int x, int y) {
        const uint8_t* p = &pixels[(size_t(y) * kWidth + x) * 4];
        return std::max(std::max(p[0], p[1]), p[2]);
    };
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        const PixelBox& b = boxes[i];
        ASSERT_TRUE(b.x0 >= 1 && b.y0 >= 1 && b.x1 < kWidth - 1 && b.y1 < kHeight - 1) << "glyph " << i << " on the surface";
        int brightest = 0;
        for (int y = b.y0; y <= b.y1; ++y)
            for (int x = b.x0; x <= b.x1; ++x)
                brightest = std::max(brightest, (int)lit(x, y));
        EXPECT_GT(brightest, 160) << "glyph " << i << " at " << b.x0 << ", " << b.y0 << " - " << b.x1 << ", " << b.y1;
    }
    int stray = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const bool inside = std::any_of(boxes.begin(), boxes.end(), [x, y](const PixelBox& b) {
                return x >= b.x0 - 1 && x <= b.x1 + 1 && y >= b.y0 - 1 && y <= b.y1 + 1;
            });
            if (!inside && lit(x, y) > 2 && stray++ == 0)
                firstX = x, firstY = y;
        }
    EXPECT_EQ(0, stray) << "first at " << firstX << ", " << firstY;

    // The text changed: its mesh is rebuilt, the second line's glyph goes
    // and the first line's stay (anchored at the middle, they move down
    // by half a line, so only their count is compared).
    text.SetText("Zv");
    this->DrawLabel();
    const std::vector<uint8_t> again = this->m_Surface->ReadPixels();
    auto litAgain = [&again](int x, int y) {
        const uint8_t* p = &again[(size_t(y) * kWidth + x) * 4];
        return std::max(std::max(p[0], p[1]), p[2]);
    };
    int before = 0, after = 0, inOldG = 0;
    const PixelBox& g = boxes[2];
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            before += lit(x, y) > 2 ? 1 : 0;
            after += litAgain(x, y) > 2 ? 1 : 0;
            inOldG += x >= g.x0 && x <= g.x1 && y >= g.y0 && y <= g.y1 && litAgain(x, y) > 2 ? 1 : 0;
        }
    EXPECT_GT(after, 0);
    EXPECT_LT(after, before);
    EXPECT_EQ(0, inOldG) << "nothing is left where the \"g\" was";
}
} // namespace
