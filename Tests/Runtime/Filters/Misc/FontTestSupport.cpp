/*
 * Builds the two small fonts the text tests share, and takes them down again. Each builder creates
 * a font, resets it, sets its fields directly and calls PostLoad last, so that the look-ups are
 * made from the finished fields. The grid font also gets a texture, which the font only refers to;
 * DestroyTestFont therefore destroys it along with the font.
 */
#include "Tests/Runtime/Filters/Misc/FontTestSupport.h"

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/UTF8.h"

CharacterInfo Glyph(uint32_t index, Rectf vert, Rectf uv, float width, bool flipped)
{
    CharacterInfo info;
    info.index = index;
    info.vert = vert;
    info.uv = uv;
    info.width = width;
    info.flipped = flipped;
    return info;
}

Font* NewPixelFont()
{
    Font* font = Object::Produce<Font>();
    font->Reset();
    font->SetName("Pixel");
    font->SetGridFont(false);
    font->SetFontSize(10);
    font->SetLineSpacingField(12.0f);
    // Entries are found by their index, so the position in this list does not matter to the
    // look-ups.
    font->GetCharacterRects() = {
        Glyph(' ', Rectf(0, 0, 0, 0), Rectf(0, 0, 0, 0), 3),
        Glyph('a', Rectf(0, -2, 5, -6), Rectf(0, 0.5f, 0.25f, 0.25f), 6),
        Glyph('b', Rectf(1, 0, 4, -8), Rectf(0.25f, 0.5f, 0.25f, 0.5f), 5),
        Glyph('c', Rectf(0.4f, -2.6f, 4, -6), Rectf(0.5f, 0.5f, 0.25f, 0.25f), 4.5f),
        Glyph('A', Rectf(0, 0, 7, -8), Rectf(0, 0, 0.25f, 0.5f), 7),
        Glyph('W', Rectf(0, 0, 10, -8), Rectf(0.25f, 0, 0.5f, 0.5f), 10),
        Glyph('x', Rectf(0, 0, 0, 0), Rectf(0, 0, 0, 0), 0),
        Glyph(0x263A, Rectf(0, 0, 8, -8), Rectf(0.75f, 0, 0.25f, 0.25f), 8),
    };
    font->SetKerningValues({ { Font::KerningPair('a', 'b'), -1.0f }, { Font::KerningPair('W', 'a'), -2.0f } });
    font->PostLoad(1);
    return font;
}

Font* NewGridFont()
{
    Font* font = Object::Produce<Font>();
    font->Reset();
    font->SetName("Grid");
    font->SetGridFont(true);
    font->SetKerningFactor(2.0f);
    font->SetLineSpacingField(1.0f);
    font->GetPerCharacterKerning() = { { 'A', 0.5f } };
    Texture2D* texture = Object::Produce<Texture2D>();
    texture->Reset();
    texture->SetName("GridCells");
    texture->InitTexture(256, 256, kTexFormatAlpha8, 0, 1);
    font->SetTexture(PPtr<Texture>(texture));
    font->PostLoad(1);
    return font;
}

Texture2D* GridFontTexture(Font& grid)
{
    Texture* texture = grid.GetTexture();
    // The class is checked before the cast, so a font without a texture, or with one of another
    // class, gives null.
    return texture != nullptr && texture->GetClassID() == ClassID(Texture2D) ? static_cast<Texture2D*>(texture) : nullptr;
}

void DestroyTestFont(Font* font)
{
    if (font == nullptr)
        return;
    // The texture is reached through the font, so it has to go first. A test that detaches it must
    // put it back or destroy it itself.
    DestroySingleObject(GridFontTexture(*font));
    DestroySingleObject(font);
}

std::vector<uint16_t> Units(const std::string& text)
{
    std::vector<uint16_t> units;
    ConvertUTF8StringToUTF16(text, units);
    return units;
}
