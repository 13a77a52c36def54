// Arbitrary rectangles, offsets, GUI matrices, alignments, style settings and
// texts through the GUI clip stack (push, pop, the repaint's device set-up,
// the point and rectangle conversions) and the style's drawing and
// measuring, on the recording device, so the sanitizers see any overflowing
// conversion or read past the text. Clips must balance back to empty.
//
// Input: a 128-byte header of 32 little-endian floats and small fields,
// then the text's code units:
//   floats 0-3   the pushed rectangle; 4-5 its scroll offset; 6-7 render offset
//   floats 8-23  the GUI matrix (column-major)
//   floats 24-27 the drawn rectangle; 28-29 content offset; 30 fixed width
//   byte 124     flags: bit 0 reset offset, 1 word wrap, 2 clipping, 3 an image,
//                4 the GUI disabled, 5 on, 6 hover, 7 keyboard focus
//   byte 125     image position; bytes 126-127 alignment (int16)
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "External/vorlex/Library/ShaderLibrary.h"
#include "Fuzz/FuzzCheck.h"
#include "Runtime/GUI/GUIClipState.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Runtime/Filters/Misc/FontTestSupport.h"
#include "Tests/Support/ClassRegistryStartup.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
const size_t kHeader = 128;

Shader* ShaderFromContent(const char* name)
{
    std::ifstream file(std::string(ZORVA_CONTENT_SHADERS_DIR) + "/" + name);
    std::stringstream text;
    text << file.rdbuf();
    Zorva::Material* material = Zorva::Material::CreateFromShaderText(text.str(), 13);
    return material != nullptr ? material->GetShader() : nullptr;
}

void FillGrey(Texture2D*, uint8_t* pixel, int, int, int, int)
{
    pixel[0] = pixel[1] = pixel[2] = pixel[3] = 128;
}

struct World
{
    RecordingGfxDevice* device;
    Font* font;
    Texture2D* background;
    Texture2D* image;
};

World& GetWorld()
{
    static World world = [] {
        StartClassRegistryForTests();
        World w;
        w.device = new RecordingGfxDevice();
        SetGfxDevice(w.device);
        InitializeShaderLibrary();
        CreateScreenManager();
        SetScreenSize(320, 480);
        SetGUIShaderLookup(&ShaderFromContent);
        CreateGUIClipState();
        w.font = NewPixelFont();
        w.background = CreateBuiltinTexture2D(8, 8, kTexFormatRGBA32, &FillGrey, false);
        w.image = CreateBuiltinTexture2D(5, 3, kTexFormatRGBA32, &FillGrey, false);
        return w;
    }();
    return world;
}

float ReadFloat(const uint8_t* data, int index)
{
    float value;
    std::memcpy(&value, data + 4 * index, sizeof(value));
    return value;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kHeader)
        return 0;
    World& world = GetWorld();
    const uint8_t flags = data[124];
    int16_t alignment;
    std::memcpy(&alignment, data + 126, sizeof(alignment));
    const size_t count = (size - kHeader) / 2;
    std::vector<uint16_t> units(count);
    if (count != 0)
        std::memcpy(units.data(), data + kHeader, count * 2);
    const UTF16String text(units.data(), (int)count);

    GUIStyle style;
    style.m_Font = PPtr<Font>(world.font);
    style.m_Normal.background = PPtr<Texture2D>(world.background);
    style.m_Hover.background = PPtr<Texture2D>(world.background);
    style.m_Border = RectOffset(2, 3, 1, 4);
    style.m_Padding = RectOffset(1, 1, 2, 2);
    style.m_Alignment = alignment;
    style.m_WordWrap = (flags & 2) != 0;
    style.m_TextClipping = (flags & 4) != 0 ? 1 : 0;
    style.m_ImagePosition = data[125] % 4;
    style.m_ContentOffset = Vector2f(ReadFloat(data, 28), ReadFloat(data, 29));
    style.m_FixedWidth = ReadFloat(data, 30);
    SetGUIEnabled((flags & 16) == 0);
    Texture* image = (flags & 8) != 0 ? world.image : nullptr;

    Matrix4x4f matrix;
    for (int i = 0; i < 16; ++i)
        matrix.m_Data[i] = ReadFloat(data, 8 + i);
    const Rectf pushed(ReadFloat(data, 0), ReadFloat(data, 1), ReadFloat(data, 2), ReadFloat(data, 3));
    const Rectf drawn(ReadFloat(data, 24), ReadFloat(data, 25), ReadFloat(data, 26), ReadFloat(data, 27));

    GUIClipState& clip = GetGUIClipState();
    for (int type : { (int)InputEvent::kLayout, (int)InputEvent::kRepaint })
    {
        InputEvent event;
        event.type = type;
        event.mousePosition = Vector2f(ReadFloat(data, 4), ReadFloat(data, 7));
        clip.Begin(event, type);
        clip.SetMatrix(event, type, matrix);
        clip.Push(event, type, pushed, Vector2f(ReadFloat(data, 4), ReadFloat(data, 5)),
                  Vector2f(ReadFloat(data, 6), ReadFloat(data, 7)), (flags & 1) != 0);
        clip.ClipRect(drawn);
        clip.UnclipRect(drawn);
        clip.ClipPoint(Vector2f(drawn.x, drawn.y));
        clip.UnclipPoint(Vector2f(drawn.width, drawn.height));
        if (type == InputEvent::kRepaint)
        {
            const bool on = (flags & 32) != 0, hover = (flags & 64) != 0, focus = (flags & 128) != 0;
            style.Draw(drawn, text, image, hover, hover, on, focus);
            const int first = (int)count / 3, last = (int)(count - count / 4);
            style.DrawWithTextSelection(drawn, text, image, hover, false, on, true, (flags & 1) != 0, first, last,
                                        ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 0, 1, 0.5f));
            style.DrawCursor(drawn, text, image, last, ColorRGBAf(1, 1, 1, 1));
            const int index = style.GetCursorStringIndex(drawn, text, image, Vector2f(pushed.x, pushed.y));
            FuzzCheck(index >= 0 && index <= (int)count);
        }
        style.CalcSize(text, image);
        style.CalcHeight(text, image, drawn.width);
        float minimum, maximum;
        style.CalcMinMaxWidth(text, image, &minimum, &maximum);
        clip.Pop(event, type);
        clip.End(type);
        FuzzCheck(clip.GetStack().empty());
    }
    world.device->ClearCalls();
    TextMeshGenerator2::FlushCache();
    return 0;
}
