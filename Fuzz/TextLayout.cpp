// Arbitrary UTF-16 text and layout parameters through both text layouts:
// the GUI generator (with its cursor queries and cache) and the shared
// layout writing into arrays of exactly 4 vertices and 6 indices a code
// unit, so the sanitizers see any write past them. Every index must name a
// vertex that was written, cursor answers must stay in the text, and the
// shared layout's quick way must write what its general way writes.
//
// Input: a 16-byte header, then the text's code units (little-endian):
//   byte 0      font (bit 0: the grid font, else the baked one), bit 1 pixel snapping
//   bytes 1-2   alignment (generator) / line alignment (layout)
//   bytes 3-4   anchor
//   bytes 5-8   wrap width (float)
//   bytes 9-12  tab size (float)
//   byte 13     scale choice; bytes 14-15 a cursor index
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Fuzz/FuzzCheck.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Misc/TextLayout.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Tests/Runtime/Filters/Misc/FontTestSupport.h"
#include "Tests/Support/ClassRegistryStartup.h"

namespace
{
const size_t kHeader = 16;
const float kScales[] = { 1.0f, 0.1f, 2.5f, 0.0f, -1.0f, 1e30f, NAN, 1e-30f };

template<class T> T Read(const uint8_t* data, size_t at)
{
    T value;
    std::memcpy(&value, data + at, sizeof(T));
    return value;
}

struct Fonts
{
    Font* pixel;
    Font* grid;
};

Fonts& GetFonts()
{
    static Fonts fonts = [] {
        StartClassRegistryForTests();
        return Fonts{ NewPixelFont(), NewGridFont() };
    }();
    return fonts;
}

// Float for float the same bits, but that any two NaNs match: which of two
// NaNs a sum gives back is the compiler's choice of operand order.
bool SameFloats(const void* a, const void* b, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        uint32_t x, y;
        std::memcpy(&x, static_cast<const uint8_t*>(a) + 4 * i, 4);
        std::memcpy(&y, static_cast<const uint8_t*>(b) + 4 * i, 4);
        float fx, fy;
        std::memcpy(&fx, &x, 4);
        std::memcpy(&fy, &y, 4);
        if (x != y && !(std::isnan(fx) && std::isnan(fy)))
            return false;
    }
    return true;
}

void CheckIndices(const uint16_t* indices, size_t count, size_t vertexCount)
{
    FuzzCheck(count % 6 == 0);
    for (size_t i = 0; i < count; ++i)
        FuzzCheck(indices[i] < vertexCount);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kHeader)
        return 0;
    Fonts& fonts = GetFonts();
    Font* font = (data[0] & 1) ? fonts.grid : fonts.pixel;
    const int alignment = Read<uint16_t>(data, 1);
    const int anchor = Read<uint16_t>(data, 3);
    const float wrap = Read<float>(data, 5);
    const float tab = Read<float>(data, 9);
    const float scale = kScales[data[13] % (sizeof(kScales) / sizeof(kScales[0]))];
    const int cursor = Read<int16_t>(data, 14);
    const size_t count = (size - kHeader) / 2;
    std::vector<uint16_t> text(count);
    if (count != 0)
        std::memcpy(text.data(), data + kHeader, count * 2);

    // The GUI generator.
    const UTF16String view(text.data(), (int)count);
    TextMeshGenerator2* generator = TextMeshGenerator2::Get(view, font, alignment, wrap, tab, 0, 0);
    FuzzCheck(TextMeshGenerator2::Get(view, font, TextMeshGenerator2::kAnyAlignment, wrap, tab, 0, 0) == generator ||
              std::isnan(wrap) || std::isnan(tab));
    const size_t laidOut = std::min<size_t>(count, TextMeshGenerator2::kMaxCharacters);
    FuzzCheck(generator->GetCursorPositions().size() == laidOut + 1);
    const Mesh& mesh = *generator->GetMesh();
    FuzzCheck(mesh.GetVertexCount() == 4 * (laidOut + 1));
    FuzzCheck(mesh.GetTotalIndexCount() <= 6 * laidOut);
    CheckIndices(reinterpret_cast<const uint16_t*>(mesh.GetSubMeshIndexData(0)), mesh.GetTotalIndexCount(),
                 mesh.GetVertexCount());
    const Rectf rect(Read<int16_t>(data, 1), Read<int16_t>(data, 3), wrap, tab);
    generator->GetCursorPosition(rect, cursor);
    const int index = generator->GetCursorIndex(rect, Vector2f(wrap, tab));
    FuzzCheck(index >= 0 && (size_t)index <= laidOut);
    TextMeshGenerator2::GarbageCollect();
    TextMeshGenerator2::FlushCache();

    // The shared layout, into arrays of exactly the promised size.
    TextLayout layout;
    layout.SetFont(font);
    layout.SetText(text.data(), count);
    layout.alignment = (int16_t)alignment;
    layout.anchor = (int16_t)anchor;
    layout.scale = scale;
    layout.lineSpacing = 1.0f;
    layout.tabSize = tab;
    layout.pixelCorrect = (data[0] & 2) != 0;
    std::vector<TextVertex> vertices(4 * count);
    std::vector<uint16_t> indices(6 * count);
    int vertexCount = -1, indexCount = -1;
    AABB bounds;
    layout.Generate(vertices.data(), indices.data(), vertexCount, indexCount, bounds);
    const size_t layoutLaidOut = std::min<size_t>(count, TextLayout::kMaxCharacters);
    FuzzCheck(vertexCount == (int)(4 * layoutLaidOut));
    FuzzCheck(indexCount >= 0 && (size_t)indexCount <= 6 * layoutLaidOut);
    CheckIndices(indices.data(), (size_t)indexCount, (size_t)vertexCount);
    AABB again;
    layout.GetBounds(again);

    // The general way writes the same bytes (what neither writes included).
    std::vector<TextVertex> generalVertices(4 * count);
    std::vector<uint16_t> generalIndices(6 * count);
    if (count != 0)
    {
        std::memset(vertices.data(), 0xA5, vertices.size() * sizeof(TextVertex));
        std::memset(generalVertices.data(), 0xA5, generalVertices.size() * sizeof(TextVertex));
        std::memset(indices.data(), 0x5A, indices.size() * sizeof(uint16_t));
        std::memset(generalIndices.data(), 0x5A, generalIndices.size() * sizeof(uint16_t));
    }
    layout.Generate(vertices.data(), indices.data(), vertexCount, indexCount, bounds);
    int generalVertexCount = -1, generalIndexCount = -1;
    AABB generalBounds;
    layout.GenerateGeneral(generalVertices.data(), generalIndices.data(), generalVertexCount, generalIndexCount,
                           generalBounds);
    FuzzCheck(generalVertexCount == vertexCount && generalIndexCount == indexCount);
    FuzzCheck(SameFloats(vertices.data(), generalVertices.data(), vertices.size() * 5));
    FuzzCheck(count == 0 || std::memcmp(indices.data(), generalIndices.data(), indices.size() * sizeof(uint16_t)) == 0);
    FuzzCheck(SameFloats(&bounds, &generalBounds, sizeof(AABB) / sizeof(float)));
    return 0;
}
