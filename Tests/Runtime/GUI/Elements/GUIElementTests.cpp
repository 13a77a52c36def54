// Screen-space GUI elements: their stored forms and reset values, the
// registry and the GUI layer (when pending adds and removes take effect,
// z order, culling mask, the hit test's viewport, layer and tie rules),
// the elements' screen rectangles, a text's kept layout and the GUI texture
// geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Filters/Misc/TextLayout.h"
#include "Runtime/GUI/GUIDrawing.h"
#include "Runtime/GUI/GUIElement.h"
#include "Runtime/GUI/GUIText.h"
#include "Runtime/GUI/GUITexture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/Filters/Misc/FontTestSupport.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Support/HandLaidBytes.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
void AppendFloat(std::vector<uint8_t>& bytes, float value)
{
    uint32_t word;
    std::memcpy(&word, &value, sizeof word);
    AppendWord(bytes, word);
}

std::vector<std::string> OwnFields(Object& object)
{
    std::vector<std::string> seen;
    bool pastBase = false;
    for (const SerializedField& field : SerializedFields(object))
    {
        if (pastBase)
            seen.push_back(field.name + " " + field.type + FormatString(" %#x", field.metaFlags) +
                           (field.alignedAfter ? " aligned" : ""));
        pastBase = pastBase || field.name == "m_Enabled";
    }
    return seen;
}

class GUIElementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        camera = world.NewCamera("Camera");
        layer = Object::Produce<GUILayer>();
        layer->Reset();
        camera->GetGameObjectPtr()->AddComponentInternal(layer);
        // Whatever earlier tests left pending or registered.
        layer->GetElementsToDraw();
    }
    void TearDown() override
    {
        for (GameObject* go : made)
            DestroyGameObjectAndComponents(go);
        layer->GetElementsToDraw();
    }

    // An active game object at the position with the element.
    template<class T> T* New(const Vector3f& position, unsigned gameObjectLayer = 0)
    {
        GameObject* go = NewGameObject("Element");
        made.push_back(go);
        Transform* transform = Object::Produce<Transform>();
        transform->Reset();
        go->AddComponentInternal(transform);
        transform->SetPosition(position);
        T* element = Object::Produce<T>();
        element->Reset();
        go->AddComponentInternal(element);
        go->SetLayer(gameObjectLayer);
        go->Activate();
        return element;
    }
    // A texture element covering (x, y, w, h) pixels of the 480 x 320 window.
    GUITexture* NewBox(float x, float y, float w, float h, float z, unsigned gameObjectLayer = 0)
    {
        GUITexture* box = New<GUITexture>(Vector3f(0, 0, z), gameObjectLayer);
        box->QueryComponent<Transform>()->SetLocalScale(Vector3f(0, 0, 0));
        box->SetPixelInset(Rectf(x, y, w, h));
        return box;
    }

    CameraWorld world;
    Camera* camera = nullptr;
    GUILayer* layer = nullptr;
    std::vector<GameObject*> made;
};

const Rectf kWindow(0, 0, 480, 320);

void ExpectRectNear(const Rectf& got, const Rectf& expected)
{
    EXPECT_NEAR(got.x, expected.x, 1e-3f);
    EXPECT_NEAR(got.y, expected.y, 1e-3f);
    EXPECT_NEAR(got.width, expected.width, 1e-3f);
    EXPECT_NEAR(got.height, expected.height, 1e-3f);
}
} // namespace

TEST_F(GUIElementTest, StoredFormsAndResetValues)
{
    GUIText* text = New<GUIText>(Vector3f(0, 0, 0));
    EXPECT_EQ(0, text->GetAlignment());
    EXPECT_EQ(0, text->GetAnchor());
    EXPECT_EQ(1.0f, text->GetLineSpacing());
    EXPECT_EQ(4.0f, text->GetTabSize());
    EXPECT_TRUE(text->GetPixelCorrect());
    EXPECT_EQ(0.0f, text->GetPixelOffset().x);
    EXPECT_EQ("", text->GetText());
    EXPECT_EQ((std::vector<std::string>{ "m_Text string 0x800", "m_Anchor SInt16 0x800", "m_Alignment SInt16 0x800 aligned",
                                         "m_PixelOffset Vector2f 0", "m_LineSpacing float 0", "m_TabSize float 0",
                                         "m_Font PPtr<Font> 0", "m_Material PPtr<Material> 0", "m_FontSize int 0",
                                         "m_FontStyle int 0", "m_PixelCorrect bool 0 aligned" }),
              OwnFields(*text));
    GUITexture* box = New<GUITexture>(Vector3f(0, 0, 0));
    EXPECT_EQ(0.5f, box->GetColor().r);
    EXPECT_EQ(0.5f, box->GetColor().a);
    EXPECT_EQ(0, box->GetLeftBorder());
    EXPECT_EQ(0.0f, box->GetPixelInset().width);
    EXPECT_EQ((std::vector<std::string>{ "m_Texture PPtr<Texture> 0x800", "m_Color ColorRGBA 0x2800",
                                         "m_PixelInset Rectf 0", "m_LeftBorder int 0", "m_RightBorder int 0",
                                         "m_TopBorder int 0", "m_BottomBorder int 0" }),
              OwnFields(*box));
    EXPECT_TRUE(OwnFields(*layer).empty());

    // The behaviour's fields: its game object (a run-time ID, no file) and
    // the enabled flag, aligned. A GUI layer writes nothing more.
    auto base = [](Behaviour& behaviour) {
        std::vector<uint8_t> bytes;
        AppendWord(bytes, (uint32_t)behaviour.GetGameObjectPtr()->GetInstanceID());
        AppendWord(bytes, 0);
        AppendWord(bytes, 1);
        return bytes;
    };
    EXPECT_EQ(base(*layer), WriteObject(*layer));
    text->SetText("ab");
    text->SetAnchor(4);
    text->SetAlignment(2);
    text->SetPixelOffset(Vector2f(1.5f, -2.0f));
    text->SetLineSpacing(1.25f);
    text->SetTabSize(3.0f);
    text->SetFontSize(12);
    text->SetFontStyle(1);
    text->SetPixelCorrect(false);
    std::vector<uint8_t> expected = base(*text);
    AppendString(expected, "ab");
    AppendWord(expected, 4u | (2u << 16));
    AppendFloat(expected, 1.5f);
    AppendFloat(expected, -2.0f);
    AppendFloat(expected, 1.25f);
    AppendFloat(expected, 3.0f);
    for (int word = 0; word < 4; ++word)  // no font, no material
        AppendWord(expected, 0);
    AppendWord(expected, 12);
    AppendWord(expected, 1);
    AppendWord(expected, 0);  // pixel correct off, aligned
    EXPECT_EQ(expected, WriteObject(*text));
    GUIText* textBack = New<GUIText>(Vector3f(0, 0, 0));
    ASSERT_TRUE(ReadObject(*textBack, expected));
    EXPECT_EQ(expected, WriteObject(*textBack));
    EXPECT_EQ("ab", textBack->GetText());
    EXPECT_EQ(2, textBack->GetAlignment());
    EXPECT_FALSE(textBack->GetPixelCorrect());

    box->SetBorders(1, 2, 3, 4);
    box->SetPixelInset(Rectf(-8, -4, 16, 8));
    box->SetColor(ColorRGBAf(1, 0.5f, 0.25f, 0));
    expected = base(*box);
    AppendWord(expected, 0);
    AppendWord(expected, 0);
    for (float v : { 1.0f, 0.5f, 0.25f, 0.0f, -8.0f, -4.0f, 16.0f, 8.0f })
        AppendFloat(expected, v);
    for (uint32_t v : { 1u, 2u, 3u, 4u })
        AppendWord(expected, v);
    EXPECT_EQ(expected, WriteObject(*box));
    GUITexture* boxBack = New<GUITexture>(Vector3f(0, 0, 0));
    ASSERT_TRUE(ReadObject(*boxBack, expected));
    EXPECT_EQ(expected, WriteObject(*boxBack));
}

TEST_F(GUIElementTest, TheSetChangesAtTheNextRenderAndDrawsByZWithinTheCullingMask)
{
    GUITexture* middle = NewBox(0, 0, 10, 10, 2.0f);
    GUITexture* near = NewBox(0, 0, 10, 10, 3.0f);
    GUITexture* far = NewBox(0, 0, 10, 10, 1.0f);
    GUITexture* elsewhere = NewBox(0, 0, 10, 10, 0.0f, 5);
    // Enabled, but not in the set before a layer has rendered.
    EXPECT_EQ(nullptr, layer->HitTest(Vector2f(5, 5)));
    struct Case
    {
        const char* what;
        uint32_t mask;
        std::vector<GUIElement*> drawn;
    };
    const Case cases[] = {
        { "every layer", 0xffffffffu, { elsewhere, far, middle, near } },
        { "layer 5 culled", ~(1u << 5), { far, middle, near } },
        { "only layer 5", 1u << 5, { elsewhere } },
    };
    for (const Case& c : cases)
    {
        camera->SetCullingMask(c.mask);
        EXPECT_EQ(c.drawn, layer->GetElementsToDraw()) << c.what;
    }
    camera->SetCullingMask(0xffffffffu);
    EXPECT_EQ(near, layer->HitTest(Vector2f(5, 5)));

    // Disabled: still hit until the next render takes it out.
    near->SetEnabled(false);
    EXPECT_EQ(near, layer->HitTest(Vector2f(5, 5)));
    EXPECT_EQ((std::vector<GUIElement*>{ elsewhere, far, middle }), layer->GetElementsToDraw());
    EXPECT_EQ(middle, layer->HitTest(Vector2f(5, 5)));
    // Destroyed: its ID no longer resolves, and it leaves the set.
    GameObject* middleObject = middle->GetGameObjectPtr();
    made.erase(std::find(made.begin(), made.end(), middleObject));
    DestroyGameObjectAndComponents(middleObject);
    EXPECT_EQ((std::vector<GUIElement*>{ elsewhere, far }), layer->GetElementsToDraw());
    EXPECT_EQ(far, layer->HitTest(Vector2f(5, 5)));
}

TEST_F(GUIElementTest, TheHitTestTakesTheGreatestZInsideTheViewportNeverLayer2AndTheLowerIDOnTies)
{
    GUITexture* low = NewBox(100, 100, 50, 50, 1.0f);
    GUITexture* high = NewBox(120, 120, 50, 50, 2.0f);
    GUITexture* onLayer2 = NewBox(100, 100, 80, 80, 9.0f, 2);
    GUITexture* tieA = NewBox(300, 10, 20, 20, 4.0f);
    GUITexture* tieB = NewBox(300, 10, 20, 20, 4.0f);
    GUITexture* tieFirst = tieA->GetInstanceID() < tieB->GetInstanceID() ? tieA : tieB;
    // Drawn when the mask has layer 2.
    const std::vector<GUIElement*> drawn = layer->GetElementsToDraw();
    EXPECT_NE(drawn.end(), std::find(drawn.begin(), drawn.end(), onLayer2));
    struct Case
    {
        const char* what;
        Vector2f point;
        GUIElement* hit;
    };
    const Case cases[] = {
        { "only the lower one", Vector2f(105, 105), low },
        { "both: the greater z", Vector2f(130, 130), high },
        { "left and top edges inside", Vector2f(100, 100), low },
        { "right edge outside", Vector2f(150, 105), nullptr },
        { "only layer 2 there", Vector2f(175, 175), nullptr },
        { "equal z: the lower instance ID", Vector2f(310, 20), tieFirst },
        { "nothing", Vector2f(400, 300), nullptr },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.hit, layer->HitTest(c.point)) << c.what;

    // A camera over the left half: a point right of it hits nothing, even
    // over an element; inside, its viewport position scales to the window.
    camera->SetNormalizedViewportRect(Rectf(0, 0, 0.5f, 1));
    EXPECT_EQ(nullptr, layer->HitTest(Vector2f(310, 20)));
    EXPECT_EQ(tieFirst, layer->HitTest(Vector2f(155, 20)));
}

TEST_F(GUIElementTest, TextRectanglesInPixelsAndInViewportUnits)
{
    Font* font = NewPixelFont();
    Zorva::Material* material = Object::Produce<Zorva::Material>();
    // "ab" in the pixel font: 11 wide (6 + 5), one line of 12.
    struct Case
    {
        const char* what;
        bool pixelCorrect;
        Vector2f offset;
        Vector3f scale;
        Rectf expected;
    };
    const Case cases[] = {
        { "pixel correct at the centre", true, Vector2f(0, 0), Vector3f(1, 1, 1), Rectf(240, 148, 11, 12) },
        { "pixel offset", true, Vector2f(3.4f, -2.6f), Vector3f(1, 1, 1), Rectf(243, 145, 11, 12) },
        // A tenth of a unit a font pixel, 0.05 of the viewport a unit of
        // scale: 1.1 x 1.2 units are 0.055 x 0.06 of 480 x 320; 48 pixels
        // of offset move it by 0.1 of the width.
        { "viewport units with an offset", false, Vector2f(48, 0), Vector3f(1, 1, 1), Rectf(288, 140.8f, 26.4f, 19.2f) },
        { "viewport units, lossy scale", false, Vector2f(0, 0), Vector3f(2, 0.5f, 1),
          Rectf(240, 150.4f, 52.8f, 9.6f) },
    };
    for (const Case& c : cases)
    {
        GUIText* text = New<GUIText>(Vector3f(0.5f, 0.5f, 0));
        text->QueryComponent<Transform>()->SetLocalScale(c.scale);
        text->SetFont(PPtr<Font>(font));
        text->SetMaterial(PPtr<Zorva::Material>(material));
        text->SetText("ab");
        text->SetPixelCorrect(c.pixelCorrect);
        text->SetPixelOffset(c.offset);
        SCOPED_TRACE(c.what);
        ExpectRectNear(text->GetScreenRect(kWindow), c.expected);
    }
    // Empty text: an empty rectangle.
    GUIText* empty = New<GUIText>(Vector3f(0.5f, 0.5f, 0));
    empty->SetFont(PPtr<Font>(font));
    empty->SetMaterial(PPtr<Zorva::Material>(material));
    ExpectRectNear(empty->GetScreenRect(kWindow), Rectf(0, 0, 0, 0));
    DestroySingleObject(material);
    DestroyTestFont(font);
}

TEST_F(GUIElementTest, WithoutAnyFontTheTextSaysSoAndHasNoRectangle)
{
    GUIText* text = New<GUIText>(Vector3f(0.5f, 0.5f, 0));
    text->SetText("ab");
    LogCapture log;
    ExpectRectNear(text->GetScreenRect(kWindow), Rectf(0, 0, 0, 0));
    EXPECT_TRUE(log.Contains("Couldn't load default font!"));
}

TEST_F(GUIElementTest, ReferencesToObjectsOfAnotherClassCountAsNone)
{
    // As a damaged file may leave them: each reference names an object of
    // another class.
    Font* font = NewPixelFont();
    Zorva::Material* material = Object::Produce<Zorva::Material>();
    font->SetDefaultMaterialInstanceID(material->GetInstanceID());
    GUIText* text = New<GUIText>(Vector3f(0.5f, 0.5f, 0));
    text->SetText("ab");
    Font* gotFont = nullptr;
    Zorva::Material* gotMaterial = nullptr;

    // A material as the material: the font's own material instead.
    text->SetFont(PPtr<Font>(font));
    text->SetMaterial(PPtr<Zorva::Material>::FromInstanceID(font->GetInstanceID()));
    text->GetFontAndMaterial(gotFont, gotMaterial);
    EXPECT_EQ(font, gotFont);
    EXPECT_EQ(material, gotMaterial);

    // A material as the font: the default font, of which this host has none.
    text->SetFont(PPtr<Font>::FromInstanceID(material->GetInstanceID()));
    text->SetMaterial(PPtr<Zorva::Material>(material));
    EXPECT_EQ(nullptr, text->GetFont());
    {
        LogCapture log;
        text->GetFontAndMaterial(gotFont, gotMaterial);
        EXPECT_EQ(nullptr, gotFont);
        EXPECT_EQ(nullptr, gotMaterial);
        EXPECT_TRUE(log.Contains("Couldn't load default font!"));
    }

    // A font whose default material names a font: it has no material.
    font->SetDefaultMaterialInstanceID(font->GetInstanceID());
    text->SetFont(PPtr<Font>(font));
    text->SetMaterial(PPtr<Zorva::Material>());
    {
        LogCapture log;
        text->GetFontAndMaterial(gotFont, gotMaterial);
        EXPECT_EQ(nullptr, gotMaterial);
        EXPECT_TRUE(log.Contains("Couldn't load default font!"));
    }

    // A font as a texture element's texture: nothing is drawn.
    RecordingGfxDevice device;
    ScopedGfxDevice scope(device);
    GUITexture* box = NewBox(0, 0, 10, 10, 0);
    box->SetTexture(PPtr<Texture>::FromInstanceID(font->GetInstanceID()));
    EXPECT_EQ(nullptr, box->GetTextureReference().Dereference());
    box->Render(kWindow);
    EXPECT_TRUE(device.GetRecordingDynamicVBO().DrawnChunks().empty());
    DestroySingleObject(material);
    DestroyTestFont(font);
}

TEST_F(GUIElementTest, TextureRectanglesFromPositionScaleAndInset)
{
    struct Case
    {
        const char* what;
        Vector3f position, scale;
        Rectf inset, cameraRect, expected;
    };
    const Case cases[] = {
        { "scale 0, inset only", Vector3f(0.5f, 0.5f, 0), Vector3f(0, 0, 0), Rectf(-32, -32, 64, 64), kWindow,
          Rectf(208, 128, 64, 64) },
        { "scale only", Vector3f(0.25f, 0.75f, 0), Vector3f(0.5f, 0.25f, 1), Rectf(0, 0, 0, 0), kWindow,
          Rectf(0, 200, 240, 80) },
        { "scale and inset", Vector3f(0.5f, 0.5f, 0), Vector3f(0.5f, 0.5f, 1), Rectf(4, -4, -8, 8), kWindow,
          Rectf(124, 76, 232, 168) },
        { "a smaller camera rectangle", Vector3f(0.5f, 0.5f, 0), Vector3f(1, 1, 1), Rectf(0, 0, 0, 0),
          Rectf(0, 0, 200, 100), Rectf(0, 0, 200, 100) },
    };
    for (const Case& c : cases)
    {
        GUITexture* box = New<GUITexture>(c.position);
        box->QueryComponent<Transform>()->SetLocalScale(c.scale);
        box->SetPixelInset(c.inset);
        SCOPED_TRACE(c.what);
        ExpectRectNear(box->GetScreenRect(c.cameraRect), c.expected);
    }
}

TEST(GUITextureGeometry, PlainAndNinePatchStreamsInBothRowOrders)
{
    GUITextureVertex v[16];
    uint16_t i[54];
    const ColorRGBA32 red = ToDeviceColor(ColorRGBAf(1, 0, 0, 1));
    // No border: 4 vertices, the bottom row first (y grows downward).
    ASSERT_EQ(4, BuildGUITextureGeometry(Rectf(10.4f, 20.6f, 100, 50), Rectf(0, 0, 1, 1), 16, 16, 0, 0, 0, 0, red, true,
                                         v, i));
    const float plain[4][4] = { { 10, 71, 0, 0 }, { 110, 71, 1, 0 }, { 10, 21, 0, 1 }, { 110, 21, 1, 1 } };
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(plain[k][0], v[k].position.x) << k;
        EXPECT_EQ(plain[k][1], v[k].position.y) << k;
        EXPECT_EQ(0.0f, v[k].position.z) << k;
        EXPECT_EQ(plain[k][2], v[k].uv.x) << k;
        EXPECT_EQ(plain[k][3], v[k].uv.y) << k;
        EXPECT_EQ(255, v[k].color.r);
        EXPECT_EQ(0, v[k].color.b);
    }
    EXPECT_EQ((std::vector<uint16_t>{ 0, 2, 1, 1, 2, 3 }), std::vector<uint16_t>(i, i + 6));

    // Borders of 4 on a 16 x 16 texture over 100 x 20 pixels: the edges
    // keep 4 pixels and a quarter of the texture, the centre stretches.
    const float xs[4] = { 0, 4, 96, 100 }, us[4] = { 0, 0.25f, 0.75f, 1 }, vs[4] = { 0, 0.25f, 0.75f, 1 };
    struct Order
    {
        bool downward;
        float ys[4];
    };
    const Order orders[] = { { true, { 20, 16, 4, 0 } }, { false, { 0, 4, 16, 20 } } };
    for (const Order& order : orders)
    {
        ASSERT_EQ(16, BuildGUITextureGeometry(Rectf(0, 0, 100, 20), Rectf(0, 0, 1, 1), 16, 16, 4, 4, 4, 4, red,
                                              order.downward, v, i));
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
            {
                const GUITextureVertex& at = v[4 * row + column];
                EXPECT_EQ(xs[column], at.position.x) << row << ", " << column;
                EXPECT_EQ(order.ys[row], at.position.y) << row << ", " << column;
                EXPECT_EQ(us[column], at.uv.x) << row << ", " << column;
                EXPECT_EQ(vs[row], at.uv.y) << row << ", " << column;
            }
        EXPECT_EQ((std::vector<uint16_t>{ 0, 4, 1, 1, 4, 5 }), std::vector<uint16_t>(i, i + 6));
        EXPECT_EQ((std::vector<uint16_t>{ 10, 14, 11, 11, 14, 15 }), std::vector<uint16_t>(i + 48, i + 54));
    }
    // Unequal borders and a source rectangle.
    ASSERT_EQ(16, BuildGUITextureGeometry(Rectf(0, 0, 64, 32), Rectf(0.5f, 0.25f, 0.5f, 0.5f), 32, 16, 8, 4, 2, 0, red,
                                          true, v, i));
    EXPECT_EQ(8.0f, v[1].position.x);
    EXPECT_EQ(60.0f, v[2].position.x);
    EXPECT_EQ(0.75f, v[1].uv.x);      // 0.5 + 8 / 32
    EXPECT_EQ(0.875f, v[2].uv.x);     // 1 - 4 / 32
    EXPECT_EQ(32.0f, v[4].position.y);  // no bottom border
    EXPECT_EQ(2.0f, v[8].position.y);
    EXPECT_EQ(0.625f, v[8].uv.y);     // 0.75 - 2 / 16
}

TEST(GUITextureGeometry, CornersRoundHalfAwayAndSaturate)
{
    struct Case
    {
        float value;
        int expected;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        { 0.4f, 0 },   { 0.5f, 1 },     { 2.5f, 3 },           { -0.4f, 0 },         { -0.6f, -1 },
        { -1.5f, -1 }, { -1.6f, -2 },   { NAN, 0 },            { inf, INT_MAX },     { -inf, INT_MIN },
        { 3e9f, INT_MAX }, { -3e9f, INT_MIN }, { 2147483520.0f, 2147483520 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, RoundGUICoordinate(c.value)) << c.value;
    // Such rectangles make geometry without undefined conversions.
    GUITextureVertex v[16];
    uint16_t i[54];
    const Rectf wild[] = { Rectf(NAN, 0, 10, 10), Rectf(0, -inf, inf, 10), Rectf(3e9f, -3e9f, 3e9f, 1e38f) };
    for (const Rectf& r : wild)
        EXPECT_EQ(16, BuildGUITextureGeometry(r, Rectf(0, 0, 1, 1), 16, 16, 1, 1, 1, 1, ColorRGBA32(), true, v, i));
}

TEST(GUITextureGeometry, ColoursBecomeBytes)
{
    struct Case
    {
        ColorRGBAf color;
        int r, g, b, a;
    };
    const Case cases[] = {
        { ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f), 128, 128, 128, 128 },
        { ColorRGBAf(2, -1, 0.25f, 1), 255, 0, 64, 255 },
        { ColorRGBAf(0.001f, 0.999f, 0, 0), 0, 255, 0, 0 },
    };
    for (const Case& c : cases)
    {
        const ColorRGBA32 got = ToDeviceColor(c.color);
        EXPECT_EQ(c.r, got.r);
        EXPECT_EQ(c.g, got.g);
        EXPECT_EQ(c.b, got.b);
        EXPECT_EQ(c.a, got.a);
    }
}

namespace
{
// The drawer on the recording device with a one-pass material of its own.
class GUITextureDrawingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        material = Zorva::Material::CreateFromShaderText("Shader \"Tests/GUIDraw\" { Properties { _MainTex (\"Base\", 2D) = \"white\" { } } "
                                                          "SubShader { Pass { } } }", 0);
        texture = NewTexture(16, 16);
    }
    void TearDown() override
    {
        GetGraphicsCaps().needsVertexColorSwap = false;
        DestroySingleObject(texture);
        Shader* shader = material->GetShader();
        DestroySingleObject(material);
        DestroySingleObject(shader);
    }
    static Texture2D* NewTexture(int width, int height)
    {
        Texture2D* made = Object::Produce<Texture2D>();
        made->Reset();
        made->InitTexture(width, height, kTexFormatRGBA32, 0, 1);
        return made;
    }
    std::vector<GUITextureVertex> DrawnVertices(size_t chunk)
    {
        const RecordedChunk& c = device.GetRecordingDynamicVBO().DrawnChunks().at(chunk);
        std::vector<GUITextureVertex> out(c.vertices.size() / sizeof(GUITextureVertex));
        std::memcpy(out.data(), c.vertices.data(), out.size() * sizeof(GUITextureVertex));
        return out;
    }

    RecordingGfxDevice device;
    ScopedGfxDevice scope{ device };
    Zorva::Material* material = nullptr;
    Texture2D* texture = nullptr;
};
} // namespace

TEST_F(GUITextureDrawingTest, PlainAndBorderedRectanglesGoIntoTheDynamicBufferInTheDevicesByteOrder)
{
    ColorRGBA32 red;
    red.r = 255, red.g = 16, red.b = 0, red.a = 200;
    struct Case
    {
        const char* what;
        int border;
        bool swap;
        size_t vertices, indices;
        int primitives;
        int r, b;
    };
    const Case cases[] = {
        { "no border", 0, false, 4, 6, 2, 255, 0 },
        { "borders", 4, false, 16, 54, 18, 255, 0 },
        { "no border, blue first", 0, true, 4, 6, 2, 0, 255 },
        { "borders, blue first", 4, true, 16, 54, 18, 0, 255 },
    };
    for (size_t k = 0; k < sizeof cases / sizeof cases[0]; ++k)
    {
        const Case& c = cases[k];
        SCOPED_TRACE(c.what);
        GetGraphicsCaps().needsVertexColorSwap = c.swap;
        ASSERT_TRUE(DrawGUITexture(Rectf(0, 0, 100, 20), texture, Rectf(0, 0, 1, 1), c.border, c.border, c.border,
                                   c.border, red, material));
        const RecordedChunk& chunk = device.GetRecordingDynamicVBO().DrawnChunks().at(k);
        EXPECT_EQ(uint32_t(kChannelMaskVertex | kChannelMaskColor | kChannelMaskTexCoord0), chunk.channelMask);
        EXPECT_EQ(int(sizeof(GUITextureVertex)), chunk.stride);
        EXPECT_EQ(c.indices, chunk.indices.size());
        EXPECT_EQ(c.primitives, chunk.primitiveCount);
        const std::vector<GUITextureVertex> v = DrawnVertices(k);
        ASSERT_EQ(c.vertices, v.size());
        for (const GUITextureVertex& vertex : v)
        {
            EXPECT_EQ(c.r, vertex.color.r);
            EXPECT_EQ(16, vertex.color.g);
            EXPECT_EQ(c.b, vertex.color.b);
            EXPECT_EQ(200, vertex.color.a);
        }
        // The first vertex is the lower-left corner: y grows downward.
        EXPECT_EQ(0.0f, v[0].position.x);
        EXPECT_EQ(20.0f, v[0].position.y);
        EXPECT_EQ(0.0f, v[0].uv.y);
        if (c.border != 0)
        {
            EXPECT_EQ(4.0f, v[1].position.x);
            EXPECT_EQ(0.25f, v[1].uv.x);
        }
    }
    EXPECT_EQ(texture, material->GetTexture(GetShaderPropertyID("_MainTex")));
}

TEST_F(GUITextureDrawingTest, ANullTextureIsAnErrorAndDrawsNothing)
{
    LogCapture log;
    EXPECT_FALSE(DrawGUITextureNoBorder(Rectf(0, 0, 10, 10), nullptr, ColorRGBA32(), material));
    EXPECT_EQ(1u, log.CountContaining("DrawGUITexture: texture is null"));
    EXPECT_TRUE(device.GetRecordingDynamicVBO().DrawnChunks().empty());
}

namespace
{
// Texture sizes and the scale that maps the unit square onto the part the
// data fills of the device texture, the next power of two on each side.
struct SheetScaleCase
{
    int width, height;
    float scaleX, scaleY;
};
const SheetScaleCase kSheetScaleCases[] = { { 16, 16, 1, 1 }, { 12, 10, 0.75f, 0.625f }, { 16, 20, 1, 0.625f }, { 3, 1, 0.75f, 1 } };
} // namespace

TEST_F(GUITextureDrawingTest, ATextureWhoseSizeIsNotAPowerOfTwoIsScaledToTheDataItHolds)
{
    for (const SheetScaleCase& c : kSheetScaleCases)
    {
        Texture2D* odd = NewTexture(c.width, c.height);
        ASSERT_TRUE(DrawGUITextureNoBorder(Rectf(0, 0, 10, 10), odd, ColorRGBA32(), material));
        const Vector2f scale = material->GetTextureScale(GetShaderPropertyID("_MainTex"));
        EXPECT_EQ(c.scaleX, scale.x) << c.width << " x " << c.height;
        EXPECT_EQ(c.scaleY, scale.y) << c.width << " x " << c.height;
        DestroySingleObject(odd);
    }
}

namespace
{
// Texture elements drawn with the built-in GUI texture material: a shader
// stands in for the built-in resource of that name.
class GUITextureSheetTest : public GUIElementTest
{
protected:
    void SetUp() override
    {
        GUIElementTest::SetUp();
        m_OwnPersistentManager = GetPersistentManagerPtr() == nullptr;
        if (m_OwnPersistentManager)
            InitPersistentManager();
        BuiltinResourceManager& builtin = GetBuiltinResourceManager();
        builtin.InitializeResources();
        int shaderID = 0;
        for (const BuiltinResourceManager::Resource& resource : builtin.GetResources())
            if (std::string(resource.name) == "Internal-GUITexture.shader")
                shaderID = resource.instanceID;
        ASSERT_NE(0, shaderID);
        m_Shader = Object::Produce<Shader>(shaderID);
        m_Shader->SetScriptAndParse("Shader \"Hidden/Internal-GUITexture\" { Properties { _MainTex (\"Texture\", 2D) = "
                                    "\"white\" { } } SubShader { Pass { } } }");
    }
    void TearDown() override
    {
        GUIElementTest::TearDown();
        for (Texture2D* texture : textures)
            DestroySingleObject(texture);
        // The material made over the stand-in goes with it.
        if (Zorva::Material* material = GetGUITextureMaterial())
            DestroySingleObject(material);
        DestroySingleObject(m_Shader);
        if (m_OwnPersistentManager)
            CleanupPersistentManager();
    }
    Texture2D* NewTexture(int width, int height)
    {
        Texture2D* made = Object::Produce<Texture2D>();
        made->Reset();
        made->InitTexture(width, height, kTexFormatRGBA32, 0, 1);
        textures.push_back(made);
        return made;
    }

    std::vector<Texture2D*> textures;
    Shader* m_Shader = nullptr;
    bool m_OwnPersistentManager = false;
};

Vector2f SheetScale(const GUITexture& element)
{
    return element.GetSheet() != nullptr ? element.GetSheet()->GetTextureScale(GetShaderPropertyID("_MainTex"))
                                         : Vector2f(-1, -1);
}
} // namespace

// The element's own sheet scales a texture whose size is not a power of two
// to the part the data fills of the device texture (the next power of two
// on each side), and follows the texture when it changes size.
TEST_F(GUITextureSheetTest, TheElementsSheetScalesATextureToTheDataItHolds)
{
    for (const SheetScaleCase& c : kSheetScaleCases)
    {
        GUITexture* box = NewBox(10, 10, 40, 20, 0);
        Texture2D* texture = NewTexture(c.width, c.height);
        box->SetTexture(PPtr<Texture>(texture));
        ASSERT_NE(nullptr, box->GetSheet());
        EXPECT_EQ(texture, box->GetSheet()->GetTexture(GetShaderPropertyID("_MainTex")));
        const Vector2f scale = SheetScale(*box);
        EXPECT_EQ(c.scaleX, scale.x) << c.width << " x " << c.height;
        EXPECT_EQ(c.scaleY, scale.y) << c.width << " x " << c.height;
    }

    // A texture that changes size after it was given gets its new scale
    // when the element is next drawn.
    GUITexture* box = NewBox(10, 10, 40, 20, 0);
    Texture2D* texture = NewTexture(16, 16);
    box->SetTexture(PPtr<Texture>(texture));
    EXPECT_EQ(Vector2f(1, 1), SheetScale(*box));
    texture->InitTexture(12, 10, kTexFormatRGBA32, 0, 1);
    box->Render(kWindow);
    EXPECT_EQ(Vector2f(0.75f, 0.625f), SheetScale(*box));
}

namespace
{
// What a text lays out into a buffer, and what a layout made afresh from
// the same component writes.
struct LaidOut
{
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
};

LaidOut IntoBuffer(GUIText& text, Font& font)
{
    RecordingGfxDevice device;
    RecordingDynamicVBO vbo(device);
    int indexCount = 0;
    EXPECT_TRUE(text.LayOutIntoBuffer(font, vbo, indexCount));
    vbo.DrawChunk(nullptr, indexCount / 3);
    if (vbo.DrawnChunks().empty())
        return LaidOut();
    return LaidOut{ vbo.DrawnChunks()[0].vertices, vbo.DrawnChunks()[0].indices };
}

LaidOut Afresh(const GUIText& text, Font& font)
{
    TextLayout layout;
    text.SetupTextLayout(layout, font);
    std::vector<TextVertex> vertices(4 * layout.GetText().size());
    std::vector<uint16_t> indices(6 * layout.GetText().size());
    int vertexCount = 0, indexCount = 0;
    AABB bounds;
    layout.Generate(vertices.data(), indices.data(), vertexCount, indexCount, bounds);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(vertices.data());
    return LaidOut{ std::vector<uint8_t>(bytes, bytes + sizeof(TextVertex) * (size_t)vertexCount),
                    std::vector<uint16_t>(indices.begin(), indices.begin() + indexCount) };
}
} // namespace

// A text drawn again unchanged reuses its layout; every change of what the
// layout is made from (text, settings, another font, the same font changed
// and loaded again) lays it out anew.
TEST_F(GUIElementTest, ATextsLayoutIsMadeAgainWhenAnythingItIsMadeFromChanges)
{
    Font* font = NewPixelFont();
    Font* other = NewPixelFont();
    other->GetCharacterRects()[1].vert = Rectf(2, -1, 3, -4);
    other->PostLoad(1);
    GUIText* text = New<GUIText>(Vector3f(0.5f, 0.5f, 0));
    text->SetText("ab\tc\nWa");
    Font* current = font;
    struct Step
    {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        { "first drawing", [] {} },
        { "unchanged", [] {} },
        { "text of the same length", [&] { text->SetText("ba\tc\naW"); } },
        { "longer text", [&] { text->SetText("ba\tc\naWcab"); } },
        { "alignment", [&] { text->SetAlignment(2); } },
        { "anchor", [&] { text->SetAnchor(4); } },
        { "line spacing", [&] { text->SetLineSpacing(1.5f); } },
        { "tab size", [&] { text->SetTabSize(2.0f); } },
        { "not pixel correct", [&] { text->SetPixelCorrect(false); } },
        { "another font", [&] { current = other; } },
        { "the font changed and loaded again", [&] {
             other->GetCharacterRects()[1].vert = Rectf(1, -3, 2, -2);
             other->PostLoad(1);
         } },
        { "pixel correct again", [&] { text->SetPixelCorrect(true); } },
        { "empty text", [&] { text->SetText(""); } },
    };
    LaidOut before;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.change();
        const LaidOut expected = Afresh(*text, *current);
        const LaidOut got = IntoBuffer(*text, *current);
        EXPECT_EQ(expected.vertices, got.vertices);
        EXPECT_EQ(expected.indices, got.indices);
        // Each step but the unchanged one changes what is laid out.
        if (std::string(step.what) != "unchanged" && std::string(step.what) != "first drawing")
        {
            EXPECT_NE(before.vertices, got.vertices);
        }
        before = got;
    }
    DestroyTestFont(other);
    DestroyTestFont(font);
}

// A text that changes every frame is laid out straight into the buffer;
// one drawn the same way again keeps its layout from then on. Either way
// the buffer holds what a layout made afresh writes.
TEST_F(GUIElementTest, ATextLaidOutTheSameWayTwiceKeepsItsLayoutAndAChangingOneIsLaidOutEachTime)
{
    Font* font = NewPixelFont();
    GUIText* text = New<GUIText>(Vector3f(0.5f, 0.5f, 0));
    const char* const frames[] = { "ab\tc", "ab\tc", "ab\tc", "Wa b", "ab\tc", "Wa b", "Wa b", "Wa b", "", "c", "ab\tc" };
    for (const char* frame : frames)
    {
        SCOPED_TRACE(frame);
        text->SetText(frame);
        const LaidOut expected = Afresh(*text, *font);
        const LaidOut got = IntoBuffer(*text, *font);
        EXPECT_EQ(expected.vertices, got.vertices);
        EXPECT_EQ(expected.indices, got.indices);
    }
    DestroyTestFont(font);
}

// A text set again is copied over the old one in chunks, noting on the way
// whether any byte differed: it says so exactly when comparing first would,
// leaves the copy and nothing past it, whatever the length and wherever the
// difference (the chunks' tails overlap).
TEST(GUITextSetText, CopyingOverNotesAChangeExactlyWhereComparingWould)
{
    const size_t lengths[] = { 0, 1, 2, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 20, 31, 32, 33, 47, 48, 49, 64, 100 };
    for (size_t length : lengths)
    {
        std::string source;
        for (size_t i = 0; i < length; ++i)
            source += (char)('A' + (i * 7) % 26);
        // No difference, then one at each byte, then every byte different.
        std::vector<int> changedAt = { -1, -2 };
        for (size_t i = 0; i < length; ++i)
            changedAt.push_back((int)i);
        for (int at : changedAt)
        {
            SCOPED_TRACE(FormatString("length %d, changed at %d", (int)length, at));
            std::string target = source;
            if (at == -2)
                for (char& c : target)
                    c = (char)(c ^ 0x80);
            else if (at >= 0)
                target[(size_t)at] = (char)(target[(size_t)at] ^ 1);
            // Guards on both sides of the bytes copied over.
            std::string buffer = "<<<<" + target + ">>>>";
            const bool differ = std::memcmp(source.data(), target.data(), length) != 0;
            EXPECT_EQ(differ, CopyOverNotingChange(&buffer[4], source.data(), length));
            EXPECT_EQ("<<<<" + source + ">>>>", buffer);
        }
    }
}
