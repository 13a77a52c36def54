// A GUI style with a nine-patch background and a label in the built-in
// font, drawn through the clip stack's repaint set-up and the clipping GUI
// shaders on both ES devices over Mesa, under an identity, a scaling and a
// rotating GUI matrix: the background's colour and the glyphs' pixels where
// the matrix puts them, nothing outside the pushed clip, and half alpha with
// the GUI disabled.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "External/vorlex/Library/ShaderLibrary.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GUI/GUIClipState.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/GfxDevice/GLES20/ShaderGeneratorGLES20.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Support/GLDeviceTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Tools/DataBuilder/DataBuilderTestSupport.h"
#include "Tests/Tools/DataBuilder/GLESDeviceKinds.h"

namespace
{
const int kWidth = 96, kHeight = 64;
// The built-in font's objects in the default resources.
const int kFontID = 10102, kFontTextureID = 10103;
// The pushed clip, in absolute GUI coordinates, and the style's rectangle in
// the clip's coordinates (reaching past the clip on the left and right).
const Rectf kClip(10, 8, 60, 40);
const Rectf kRect(-10, -5, 100, 30);


Shader* ShaderFromContent(const char* name)
{
    std::ifstream file(std::string(ZORVA_FIXTURES_DIR) + "/../../Content/Shaders/" + name);
    std::stringstream text;
    text << file.rdbuf();
    Zorva::Material* material = Zorva::Material::CreateFromShaderText(text.str(), 13);
    return material != nullptr ? material->GetShader() : nullptr;
}

void FillRed(Texture2D*, uint8_t* pixel, int, int, int, int)
{
    pixel[0] = 255;
    pixel[1] = 0;
    pixel[2] = 0;
    pixel[3] = 255;
}

template<class DeviceKind>
class GUIStyleOnGLES : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Surface.reset(new GLTestSurface(DeviceKind::kAPI, kWidth, kHeight));
        if (!m_Surface->Available())
            GTEST_SKIP() << "the system offers no such OpenGL ES context";
        {
            LogCapture quiet;
            m_Device = DeviceKind::Create();
        }
        SetGfxDevice(m_Device);
        InitializeShaderLibrary();
        ResetToPlainState(*m_Device, kWidth, kHeight);
        CreateScreenManager();
        SetScreenSize(kWidth, kHeight);
        SetGUIShaderLookup(&ShaderFromContent);
        SetGUIEnabled(true);
        m_Resources.reset(new DefaultResources());
        ASSERT_EQ("", m_Resources->Error());
        m_Font = m_Resources->template Get<Font>(kFontID);
        Texture2D* atlas = m_Resources->template Get<Texture2D>(kFontTextureID);
        ASSERT_NE(nullptr, m_Font);
        ASSERT_NE(nullptr, atlas);
        atlas->PostLoad(0);
        m_Font->PostLoad(0);
        ASSERT_NE(nullptr, GetGUIBlendMaterial());
        ASSERT_NE(nullptr, GetGUITextMaterial());
        // Made on this device (an earlier device's went with it).
        ASSERT_NE(nullptr, GetGUIClipTexture());
        m_Background = CreateBuiltinTexture2D(16, 16, kTexFormatRGBA32, &FillRed, false);

        m_Style.m_Font = PPtr<Font>(m_Font);
        m_Style.m_Normal.background = PPtr<Texture2D>(m_Background);
        m_Style.m_Normal.textColor = ColorRGBAf(1, 1, 1, 1);
        m_Style.m_Border = RectOffset(4, 4, 4, 4);
        m_Style.m_Alignment = 4;
    }

    void TearDown() override
    {
        TextMeshGenerator2::FlushCache();
        // The materials go with this device's shaders; the next test makes them anew.
        DestroySingleObject(GetGUIBlendMaterial());
        DestroySingleObject(GetGUITextMaterial());
        DestroySingleObject(m_Background);
        m_Resources.reset();
        if (m_Device != nullptr)
        {
            Shader::CleanupShaders();
            DeviceKind::Destroyed();
            DestroyScreenManager();
            SetGfxDevice(nullptr);
            delete m_Device;
        }
        m_Surface.reset();
    }

    void Draw(const Matrix4x4f& matrix)
    {
        const float black[4] = { 0, 0, 0, 0 };
        m_Device->Clear(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);
        GUIClipState clip;
        InputEvent repaint;
        repaint.type = InputEvent::kRepaint;
        clip.Begin(repaint, repaint.type);
        clip.SetMatrix(repaint, repaint.type, matrix);
        clip.Push(repaint, repaint.type, kClip, Vector2f(0, 0), Vector2f(0, 0), false);
        const uint16_t units[] = { 'W', 'W' };
        m_Style.Draw(kRect, UTF16String(units, 2), nullptr, false, false, false, false);
        clip.Pop(repaint, repaint.type);
        clip.End(repaint.type);
        m_Pixels = m_Surface->ReadPixels();
    }

    // The pixel under an absolute GUI point once the matrix moved it.
    const uint8_t* At(const Matrix4x4f& matrix, float x, float y) const
    {
        const Vector3f p = matrix.MultiplyPoint3(Vector3f(x, y, 0));
        const int column = (int)std::floor(p.x), row = kHeight - 1 - (int)std::floor(p.y);
        static const uint8_t outside[4] = { 1, 2, 3, 4 };
        if (column < 0 || column >= kWidth || row < 0 || row >= kHeight)
            return outside;
        return &m_Pixels[(size_t(row) * kWidth + column) * 4];
    }

    std::unique_ptr<GLTestSurface> m_Surface;
    GfxDevice* m_Device = nullptr;
    std::unique_ptr<DefaultResources> m_Resources;
    Font* m_Font = nullptr;
    Texture2D* m_Background = nullptr;
    GUIStyle m_Style;
    std::vector<uint8_t> m_Pixels;

public:
    void ExpectDrawnWhereComputed();
};

TYPED_TEST_SUITE(GUIStyleOnGLES, GLESDevices, GLESDeviceNames);

std::string Describe(const uint8_t* p)
{
    return FormatString("(%d, %d, %d, %d)", p[0], p[1], p[2], p[3]);
}

// The three GUI matrices of the pixel tests.
struct MatrixCase
{
    const char* name;
    Matrix4x4f matrix;
};
std::vector<MatrixCase> GUIMatrices()
{
    Matrix4x4f scaled, rotated;
    scaled.SetScale(Vector3f(1.25f, 1.25f, 1.0f));
    rotated.SetTRS(Vector3f(6, -4, 0), AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.14f), Vector3f(1, 1, 1));
    return { { "identity", Matrix4x4f(IdentityMatrix4x4) }, { "scaled", scaled }, { "rotated", rotated } };
}

// The rectangle in absolute coordinates is (0, 3, 100, 30), the label in
// its middle: under each GUI matrix, the background and the glyphs where the
// matrix puts them and nothing outside the clip.
template<class DeviceKind>
void GUIStyleOnGLES<DeviceKind>::ExpectDrawnWhereComputed()
{
    for (const MatrixCase& c : GUIMatrices())
    {
        Draw(c.matrix);
        // Background inside the clip, away from the label.
        for (const Vector2f& p : { Vector2f(14, 12), Vector2f(66, 30), Vector2f(20, 28) })
        {
            const uint8_t* pixel = At(c.matrix, p.x, p.y);
            EXPECT_GT(pixel[0], 230) << c.name << " at " << p.x << ", " << p.y << ": " << Describe(pixel);
            EXPECT_LT(pixel[1], 20) << c.name << " at " << p.x << ", " << p.y << ": " << Describe(pixel);
        }
        // Outside the rectangle and the clip.
        for (const Vector2f& p : { Vector2f(40, 52), Vector2f(40, 0.5f) })
        {
            const uint8_t* pixel = At(c.matrix, p.x, p.y);
            EXPECT_LT(std::max(pixel[0], std::max(pixel[1], pixel[2])), 8)
                << c.name << " at " << p.x << ", " << p.y << ": " << Describe(pixel);
        }
        // Glyph pixels: white (not the red background) around the middle.
        int brightest = 0;
        for (float y = 12; y <= 26; y += 0.5f)
            for (float x = 36; x <= 64; x += 0.5f)
            {
                const uint8_t* pixel = At(c.matrix, x, y);
                brightest = std::max(brightest, (int)std::min(pixel[1], pixel[2]));
            }
        EXPECT_GT(brightest, 160) << c.name;

        // Inside the rectangle, left and right of the clip and above it.
        for (const Vector2f& p : { Vector2f(5, 20), Vector2f(76, 20), Vector2f(40, 5), Vector2f(2, 30) })
        {
            const uint8_t* pixel = At(c.matrix, p.x, p.y);
            EXPECT_LT(std::max(pixel[0], std::max(pixel[1], pixel[2])), 8)
                << c.name << " at " << p.x << ", " << p.y << ": " << Describe(pixel);
        }
        // Just inside the clip's edges.
        for (const Vector2f& p : { Vector2f(11.5f, 20), Vector2f(68.5f, 20), Vector2f(20, 9.5f) })
        {
            const uint8_t* pixel = At(c.matrix, p.x, p.y);
            EXPECT_GT(pixel[0], 200) << c.name << " at " << p.x << ", " << p.y << ": " << Describe(pixel);
        }
    }
}

TYPED_TEST(GUIStyleOnGLES, BackgroundAndGlyphsLandWhereTheMatrixPutsThemAndNothingOutsideTheClip)
{
    this->ExpectDrawnWhereComputed();
}

// A device numbers its textures from 1: what the first device of a process
// made (the clip texture, the built-in textures) goes with it, and a second
// device, made after the first is gone, draws and clips the same.
TYPED_TEST(GUIStyleOnGLES, ASecondDeviceInTheSameProcessDrawsAndClipsAsTheFirst)
{
    InitializeBuiltinTextures();
    this->ExpectDrawnWhereComputed();
    this->TearDown();
    this->SetUp();
    ASSERT_NE(nullptr, GetDefaultDeviceTexture());
    {
        SCOPED_TRACE("second device");
        this->ExpectDrawnWhereComputed();
    }
}

TYPED_TEST(GUIStyleOnGLES, WithTheGUIDisabledTheBackgroundDrawsAtHalfAlpha)
{
    SetGUIEnabled(false);
    this->Draw(Matrix4x4f(IdentityMatrix4x4));
    SetGUIEnabled(true);
    const uint8_t* pixel = this->At(Matrix4x4f(IdentityMatrix4x4), 14, 12);
    EXPECT_NEAR(128, pixel[0], 4) << Describe(pixel);
    EXPECT_LT(pixel[1], 8) << Describe(pixel);
}
} // namespace
