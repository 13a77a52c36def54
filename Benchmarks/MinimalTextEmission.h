#pragma once
// The least any text layout does, the yardstick of the text benchmarks: one
// glyph-table look-up, an advance and four vertices (position and texture
// coordinate) per glyph.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextLayout.h"

inline size_t MinimalLayout(const Font& font, const std::vector<uint16_t>& text, TextVertex* out)
{
    float x = 0.0f;
    size_t n = 0;
    for (uint16_t c : text)
    {
        const CharacterInfo* info = font.FindCharacter(c, 0, 0);
        if (info == nullptr)
            continue;
        const Rectf& v = info->vert;
        const Rectf& t = info->uv;
        out[n].position = Vector3f(x + v.x, v.y, 0);
        out[n++].uv = Vector2f(t.x, t.y + t.height);
        out[n].position = Vector3f(x + v.x + v.width, v.y, 0);
        out[n++].uv = Vector2f(t.x + t.width, t.y + t.height);
        out[n].position = Vector3f(x + v.x + v.width, v.y + v.height, 0);
        out[n++].uv = Vector2f(t.x + t.width, t.y);
        out[n].position = Vector3f(x + v.x, v.y + v.height, 0);
        out[n++].uv = Vector2f(t.x, t.y);
        x += info->width;
    }
    return n;
}
