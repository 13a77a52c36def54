// The game skin the builder writes, drawn by the script side: inside a
// repaint clip pass set up natively on both ES devices over Mesa, the
// managed GUIStyle.Draw of the skin's button in each of its looks and of its
// label. The pixels show each look's own fill, the rim at the edge, the
// button's glyphs around its middle and the label's at its padded top left.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Support/GLDeviceTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Tools/DataBuilder/DataBuilderTestSupport.h"
#include "Tests/Tools/DataBuilder/GLESDeviceKinds.h"

namespace
{
const int kWidth = 96, kHeight = 64;
const char* const kResources = "zorva default resources";
// The button and the label, in GUI coordinates (y down).
const Rectf kButton(8, 6, 80, 28);
const Rectf kLabel(8, 38, 80, 24);

Shader* ShaderFromContent(const char* name)
{
    std::ifstream file(std::string(ZORVA_CONTENT_DIR) + "/Shaders/" + name);
    std::stringstream text;
    text << file.rdbuf();
    Zorva::Material* material = Zorva::Material::CreateFromShaderText(text.str(), 13);
    return material != nullptr ? material->GetShader() : nullptr;
}

// A look of the button: the flags the managed draw takes and the fill of
// the picture the skin gives that look.
struct Look
{
    const char* name;
    bool hover, active, on, focused;
    RGBA fill;
};
const Look kLooks[] = {
    { "normal", false, false, false, false, { 70, 84, 112, 255 } },
    { "hover", true, false, false, false, { 104, 124, 166, 255 } },
    { "active", true, true, false, false, { 36, 44, 62, 255 } },
    { "focused", false, false, false, true, { 150, 122, 40, 255 } },
    { "on", false, false, true, false, { 62, 122, 74, 255 } },
};
const RGBA kButtonRim = { 30, 36, 50, 255 };

bool Near(const RGBA& a, const RGBA& b)
{
    return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3;
}

std::string Describe(const RGBA& p)
{
    return FormatString("(%d, %d, %d)", p.r, p.g, p.b);
}

// Pixels brighter than any fill of the skin: glyphs.
bool Glyph(const RGBA& p) { return std::min(p.r, std::min(p.g, p.b)) > 170; }

template<class DeviceKind>
class GameSkinOnGLES : public ::testing::Test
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

        BundleDescription bundle;
        std::string error;
        for (const char* name : { "/DefaultResources.bundle.txt", "/GameSkin.bundle.txt" })
            ASSERT_TRUE(ParseBundleDescriptionFile(std::string(ZORVA_CONTENT_DIR) + name, bundle, &error)) << error;
        ASSERT_TRUE(BuildBundle(bundle, m_Folder.Path(), &error)) << error;
        // Read as the player reads the built-in resources: on demand, the
        // skin's script and pictures with it.
        if (GetPersistentManagerPtr() == nullptr)
            InitPersistentManager();
        GetPersistentManager().SetPathRemap(kBuiltinResourcesFilePath, m_Folder.Path() + "/Data/" + kResources);
        BuiltinResourceManager& builtin = GetBuiltinResourceManager();
        builtin.InitializeResources();
        MonoBehaviour* skin =
            static_cast<MonoBehaviour*>(builtin.GetResource(ClassID(MonoBehaviour), "GameSkin/GameSkin.guiskin"));
        ASSERT_NE(nullptr, skin);
        ASSERT_NE(nullptr, skin->GetInstance());
        m_Skin = skin->GetInstance();
        // The pictures and the font go up to this device.
        for (const BuiltinResourceManager::Resource& resource : builtin.GetResources())
            if (resource.classID == ClassID(Texture2D) && std::string(resource.name).compare(0, 9, "GameSkin/") == 0)
                if (Texture2D* texture = static_cast<Texture2D*>(builtin.GetResource(ClassID(Texture2D), resource.name)))
                    texture->UpdateImageData();
        Font* font = static_cast<Font*>(builtin.GetResource(ClassID(Font), "Arial.ttf"));
        Texture2D* atlas = static_cast<Texture2D*>(builtin.GetResource(ClassID(Texture2D), "Arial.ttf"));
        ASSERT_NE(nullptr, font);
        ASSERT_NE(nullptr, atlas);
        atlas->PostLoad(0);
        font->PostLoad(0);
        GUIStyle::SetDefaultFont(font);
        ASSERT_NE(nullptr, GetGUIBlendMaterial());
        ASSERT_NE(nullptr, GetGUITextMaterial());
        GetGUIClipTexture()->UpdateImageData();
    }

    void TearDown() override
    {
        TextMeshGenerator2::FlushCache();
        GUIStyle::SetDefaultFont(nullptr);
        DestroySingleObject(GetGUIBlendMaterial());
        DestroySingleObject(GetGUITextMaterial());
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

    MonoObject* Style(const char* field)
    {
        MonoClassField* found = mono_class_get_field_from_name(mono_object_get_class(m_Skin), field);
        EXPECT_NE(nullptr, found) << field;
        MonoObject* style = nullptr;
        if (found != nullptr)
            mono_field_get_value(m_Skin, found, &style);
        return style;
    }

    // A new content of the text; GUIContent lives in the skin class's assembly.
    MonoObject* Content(const char* text)
    {
        MonoClass* klass = mono_class_from_name(mono_class_get_image(mono_object_get_class(m_Skin)), "ZorvaEngine",
                                                "GUIContent");
        MonoObject* content = mono_object_new(mono_domain_get(), klass);
        MonoMethod* constructor = mono_class_get_method_from_name(klass, ".ctor", 1);
        void* args[] = { CreateScriptingString(text) };
        MonoObject* exception = nullptr;
        mono_runtime_invoke(constructor, content, args, &exception);
        EXPECT_EQ(nullptr, exception);
        return content;
    }

    // The managed GUIStyle.Draw (position, content, isHover, isActive, on, hasKeyboardFocus).
    void Draw(MonoObject* style, const Rectf& rect, const char* text, const Look& look)
    {
        MonoMethodDesc* description = mono_method_desc_new(
            "ZorvaEngine.GUIStyle:Draw(ZorvaEngine.Rect,ZorvaEngine.GUIContent,bool,bool,bool,bool)", true);
        MonoMethod* draw = mono_method_desc_search_in_class(description, mono_object_get_class(style));
        mono_method_desc_free(description);
        ASSERT_NE(nullptr, draw);
        Rectf position = rect;
        MonoBoolean hover = look.hover, active = look.active, on = look.on, focused = look.focused;
        void* args[] = { &position, Content(text), &hover, &active, &on, &focused };
        MonoObject* exception = nullptr;
        mono_runtime_invoke(draw, style, args, &exception);
        ASSERT_EQ(nullptr, exception);
    }

    // One repaint pass over the whole surface with the button in the look
    // and the label under it.
    void Frame(const Look& look)
    {
        const float black[4] = { 0, 0, 0, 0 };
        m_Device->Clear(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);
        GUIClipState clip;
        InputEvent repaint;
        repaint.type = InputEvent::kRepaint;
        clip.Begin(repaint, repaint.type);
        clip.Push(repaint, repaint.type, Rectf(0, 0, kWidth, kHeight), Vector2f(0, 0), Vector2f(0, 0), false);
        Draw(Style("m_button"), kButton, "W", look);
        Draw(Style("m_label"), kLabel, "W", kLooks[0]);
        clip.Pop(repaint, repaint.type);
        clip.End(repaint.type);
        m_Pixels = m_Surface->ReadPixels();
    }

    // The pixel at a GUI point.
    RGBA At(int x, int y) const
    {
        const uint8_t* p = &m_Pixels[(size_t(kHeight - 1 - y) * kWidth + x) * 4];
        return { p[0], p[1], p[2], p[3] };
    }

    TemporaryFolder m_Folder;
    std::unique_ptr<GLTestSurface> m_Surface;
    GfxDevice* m_Device = nullptr;
    MonoObject* m_Skin = nullptr;
    std::vector<uint8_t> m_Pixels;
};

TYPED_TEST_SUITE(GameSkinOnGLES, GLESDevices, GLESDeviceNames);

TYPED_TEST(GameSkinOnGLES, EachLookOfTheButtonShowsItsOwnFillAndTheGlyphsSitWhereTheStylesPutThem)
{
    for (const Look& look : kLooks)
    {
        SCOPED_TRACE(look.name);
        this->Frame(look);
        // The fill left of the centred glyph, top and bottom bands included.
        for (int y : { 11, 20, 28 })
            EXPECT_TRUE(Near(look.fill, this->At(16, y))) << "at 16, " << y << ": " << Describe(this->At(16, y));
        if (!look.on && !look.focused && !look.hover && !look.active)
        {
            EXPECT_TRUE(Near(kButtonRim, this->At(8, 20))) << Describe(this->At(8, 20));
        }

        // The button's glyph: around its middle (48, 20), nowhere near its left end.
        int glyphLeft = kWidth, glyphRight = -1, glyphTop = kHeight, glyphBottom = -1;
        for (int y = 6; y < 34; ++y)
            for (int x = 8; x < 88; ++x)
                if (Glyph(this->At(x, y)))
                {
                    glyphLeft = std::min(glyphLeft, x);
                    glyphRight = std::max(glyphRight, x);
                    glyphTop = std::min(glyphTop, y);
                    glyphBottom = std::max(glyphBottom, y);
                }
        ASSERT_GE(glyphRight, 0) << "no glyph in the button";
        EXPECT_NEAR(48, (glyphLeft + glyphRight) / 2.0, 2.0);
        EXPECT_NEAR(20, (glyphTop + glyphBottom) / 2.0, 3.0);
        EXPECT_LT(glyphRight - glyphLeft, 24);

        // The label's glyph: from its padded top left (10, 41), with nothing
        // left of the padding nor below the line.
        int labelLeft = kWidth, labelTop = kHeight, labelBottom = -1;
        for (int y = 38; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (Glyph(this->At(x, y)))
                {
                    labelLeft = std::min(labelLeft, x);
                    labelTop = std::min(labelTop, y);
                    labelBottom = std::max(labelBottom, y);
                }
        ASSERT_LT(labelLeft, kWidth) << "no glyph in the label";
        EXPECT_GE(labelLeft, 10);
        EXPECT_LE(labelLeft, 13);
        EXPECT_GE(labelTop, 41);
        EXPECT_LT(labelBottom, 41 + 20);
        // The label has no background.
        EXPECT_EQ(0, this->At(60, 50).r + this->At(60, 50).g + this->At(60, 50).b);
    }
}
} // namespace
