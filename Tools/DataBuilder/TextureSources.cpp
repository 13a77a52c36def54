#include "Tools/DataBuilder/TextureSources.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/File.h"

namespace
{
const DescribedValue* FindField(const ObjectDescription& description, const char* name, int* line)
{
    for (const FieldAssignment& field : description.fields)
        if (field.pathText == name)
        {
            *line = field.line;
            return &field.value;
        }
    return nullptr;
}

bool ReadInteger(const DescribedValue& value, int low, int high, int& out)
{
    if (value.kind != DescribedValue::kNumber)
        return false;
    char* end = nullptr;
    const long number = std::strtol(value.text.c_str(), &end, 10);
    if (end == value.text.c_str() || *end != '\0' || number < low || number > high)
        return false;
    out = int(number);
    return true;
}

bool ReadColour(const DescribedValue& value, ColorRGBA32& out)
{
    if (value.kind != DescribedValue::kTuple || value.items.size() != 4)
        return false;
    int c[4];
    for (int i = 0; i < 4; ++i)
        if (!ReadInteger(value.items[i], 0, 255, c[i]))
            return false;
    out = ColorRGBA32(uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), uint8_t(c[3]));
    return true;
}

uint8_t Mix(uint8_t a, uint8_t b, int step, int steps)
{
    return uint8_t((int(a) * (steps - step) + int(b) * step + steps / 2) / steps);
}

const char kGeneratedSourceForms[] =
    "a generated source is (\"checker\", width, height, cell, colour, colour), (\"gradient\", width, "
    "height, colour, colour[, \"vertical\"]), (\"falloff\", width, height), (\"frame\", width, height, rim, "
    "fill colour, rim colour), (\"cells\", width, height, columns, rows, one colour per cell) or (\"radial\", "
    "width, height, frames, centre colour, edge colour), sizes 1 to 10000, a rim below half the smaller side, at "
    "most 256 cells or frames that divide the picture evenly and colours (r, g, b, a) of 0 to 255";

// A strip of `frames` equal blobs side by side: each runs from the centre
// colour at its middle to the edge colour at the circle its frame holds,
// and is the edge colour beyond it.
bool GenerateRadial(const DescribedValue& source, std::unique_ptr<Image>& picture)
{
    int width = 0, height = 0, frames = 0;
    ColorRGBA32 centre, edge;
    if (source.items.size() != 6 || !ReadInteger(source.items[1], 1, kMaxLoadedImageSide, width) ||
        !ReadInteger(source.items[2], 1, kMaxLoadedImageSide, height) || !ReadInteger(source.items[3], 1, 256, frames) ||
        width % frames != 0 || !ReadColour(source.items[4], centre) || !ReadColour(source.items[5], edge))
        return false;
    picture.reset(new Image(width, height, kTexFormatRGBA32));
    const int frameWidth = width / frames;
    const double radius = std::min(frameWidth, height) / 2.0;
    for (int y = 0; y < height; ++y)
    {
        ColorRGBA32* line = reinterpret_cast<ColorRGBA32*>(picture->GetRowPtr(y));
        for (int x = 0; x < width; ++x)
        {
            const double dx = (x % frameWidth) + 0.5 - frameWidth / 2.0, dy = y + 0.5 - height / 2.0;
            const double t = std::min(1.0, std::sqrt(dx * dx + dy * dy) / radius);
            auto mix = [t](uint8_t a, uint8_t b) { return uint8_t(std::lround(a + (double(b) - a) * t)); };
            line[x] = ColorRGBA32(mix(centre.r, edge.r), mix(centre.g, edge.g), mix(centre.b, edge.b), mix(centre.a, edge.a));
        }
    }
    return true;
}

// A sprite sheet of flat cells: columns x rows colours, the first at the
// top left, left to right and then down; every cell the same size.
bool GenerateCells(const DescribedValue& source, std::unique_ptr<Image>& picture)
{
    int width = 0, height = 0, columns = 0, rows = 0;
    if (source.items.size() < 5 || !ReadInteger(source.items[1], 1, kMaxLoadedImageSide, width) ||
        !ReadInteger(source.items[2], 1, kMaxLoadedImageSide, height) || !ReadInteger(source.items[3], 1, 256, columns) ||
        !ReadInteger(source.items[4], 1, 256, rows) || columns * rows > 256 || width % columns != 0 || height % rows != 0 ||
        source.items.size() != size_t(5 + columns * rows))
        return false;
    std::vector<ColorRGBA32> colours(size_t(columns * rows));
    for (size_t i = 0; i < colours.size(); ++i)
        if (!ReadColour(source.items[5 + i], colours[i]))
            return false;
    picture.reset(new Image(width, height, kTexFormatRGBA32));
    const int cellWidth = width / columns, cellHeight = height / rows;
    for (int y = 0; y < height; ++y)
    {
        // Rows are stored bottom first; the sheet's first row is the top one.
        const int row = (height - 1 - y) / cellHeight;
        ColorRGBA32* line = reinterpret_cast<ColorRGBA32*>(picture->GetRowPtr(y));
        for (int x = 0; x < width; ++x)
            line[x] = colours[size_t(row * columns + x / cellWidth)];
    }
    return true;
}

// A generated picture as RGBA32, bottom row first.
bool Generate(const DescribedValue& source, std::unique_ptr<Image>& picture, std::string& reason)
{
    const std::string kind = source.items.empty() ? std::string() : source.items[0].text;
    if ((kind == "cells" || kind == "radial") && source.items[0].kind == DescribedValue::kString)
    {
        if (kind == "cells" ? GenerateCells(source, picture) : GenerateRadial(source, picture))
            return true;
        reason = kGeneratedSourceForms;
        return false;
    }
    const bool checker = kind == "checker";
    const bool gradient = kind == "gradient";
    // The default spot cookie's radial falloff, in every channel.
    const bool falloff = kind == "falloff";
    // A control's background: a flat fill inside a rim of another colour.
    const bool frame = kind == "frame";
    const size_t wanted = checker || frame ? 6 : falloff ? 3 : 5;
    int width = 0, height = 0, cell = 1, rim = 0;
    ColorRGBA32 first, second;
    const bool vertical = gradient && source.items.size() == 6 && source.items[5].kind == DescribedValue::kString &&
                          source.items[5].text == "vertical";
    if ((!checker && !gradient && !falloff && !frame) || source.items[0].kind != DescribedValue::kString ||
        (source.items.size() != wanted && !vertical) || !ReadInteger(source.items[1], 1, kMaxLoadedImageSide, width) ||
        !ReadInteger(source.items[2], 1, kMaxLoadedImageSide, height) ||
        (checker && !ReadInteger(source.items[3], 1, kMaxLoadedImageSide, cell)) ||
        (frame && (!ReadInteger(source.items[3], 0, kMaxLoadedImageSide, rim) || 2 * rim >= std::min(width, height))) ||
        (!falloff && (!ReadColour(source.items[wanted - 2], first) || !ReadColour(source.items[wanted - 1], second))))
    {
        reason = kGeneratedSourceForms;
        return false;
    }
    picture.reset(new Image(width, height, kTexFormatRGBA32));
    for (int y = 0; y < height; ++y)
    {
        ColorRGBA32* row = reinterpret_cast<ColorRGBA32*>(picture->GetRowPtr(y));
        for (int x = 0; x < width; ++x)
        {
            if (checker)
            {
                row[x] = ((x / cell + y / cell) % 2 == 0) ? first : second;
                continue;
            }
            if (frame)
            {
                const bool inside = x >= rim && y >= rim && x < width - rim && y < height - rim;
                row[x] = inside ? first : second;
                continue;
            }
            if (falloff)
            {
                const uint8_t value = RadialFalloff(x, y, width, height);
                row[x] = ColorRGBA32(value, value, value, value);
                continue;
            }
            const int step = vertical ? y : x;
            const int steps = std::max((vertical ? height : width) - 1, 1);
            row[x] = ColorRGBA32(Mix(first.r, second.r, step, steps), Mix(first.g, second.g, step, steps),
                                 Mix(first.b, second.b, step, steps), Mix(first.a, second.a, step, steps));
        }
    }
    return true;
}

// A picture file decoded by the engine's loader, in the loader's format.
bool Decode(const std::string& path, std::unique_ptr<Image>& picture, std::string& reason)
{
    std::string bytes;
    if (!ReadFileToString(bytes, path))
    {
        reason = "'" + path + "' cannot be read";
        return false;
    }
    std::unique_ptr<Texture2D, void (*)(Object*)> decoded(Object::Produce<Texture2D>(), &DestroySingleObject);
    const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (!LoadJPEGIntoTexture(*decoded, data, bytes.size()) && !LoadPNGIntoTexture(*decoded, data, bytes.size()))
    {
        reason = "'" + path + "' is neither a PNG nor a JPEG picture the engine can load";
        return false;
    }
    ImageReference level;
    decoded->GetImageReference(&level, 0, 0);
    picture.reset(new Image(level.GetWidth(), level.GetHeight(), level.GetFormat()));
    BlitImage(*picture, level, kImageBlitNoScaling);
    return true;
}

bool IsWritableFormat(int format)
{
    return format == kTexFormatAlpha8 || format == kTexFormatARGB4444 || format == kTexFormatRGB24 ||
           format == kTexFormatRGBA32 || format == kTexFormatARGB32 || format == kTexFormatRGB565;
}
} // namespace

bool IsTextureSourceField(const FieldAssignment& field)
{
    return field.pathText == "source";
}

bool FillTextureFromSource(Texture2D& texture, const ObjectDescription& description, std::string& reason, int& line)
{
    int sourceLine = description.line;
    const DescribedValue* source = FindField(description, "source", &sourceLine);
    if (source == nullptr)
        return true;
    line = sourceLine;

    std::unique_ptr<Image> picture;
    if (source->kind == DescribedValue::kString)
    {
        std::filesystem::path path(source->text);
        if (path.is_relative())
            path = std::filesystem::path(description.sourceName).parent_path() / path;
        if (!Decode(path.string(), picture, reason))
            return false;
    }
    else if (source->kind != DescribedValue::kTuple || !Generate(*source, picture, reason))
    {
        if (reason.empty())
            reason = "a texture source is a file name or a generated picture";
        return false;
    }

    int format = picture->GetFormat();
    int formatLine = sourceLine;
    if (const DescribedValue* value = FindField(description, "m_TextureFormat", &formatLine))
    {
        if (!ReadInteger(*value, 0, 1000, format) || !IsWritableFormat(format))
        {
            line = formatLine;
            reason = "a texture made from a picture takes the format 1, 2, 3, 4, 5 or 7";
            return false;
        }
    }
    int mipLine = sourceLine;
    const DescribedValue* mipMap = FindField(description, "m_MipMap", &mipLine);
    const bool mipMaps = mipMap != nullptr && mipMap->kind == DescribedValue::kBool && mipMap->boolean;

    ImageReference level;
    if (!texture.InitTexture(picture->GetWidth(), picture->GetHeight(), format, mipMaps ? kTextureInitMipMaps : 0, 1) ||
        !texture.GetImageReference(&level, 0, 0))
    {
        reason = "the texture cannot hold the picture";
        return false;
    }
    BlitImage(level, *picture, kImageBlitNoScaling);
    texture.RebuildMipMaps();
    return true;
}
