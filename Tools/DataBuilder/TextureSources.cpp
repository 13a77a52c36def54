/*
 * Makes a texture out of the picture its description's source gives: an image file read by the
 * engine's loaders, or a tuple of parameters painted here. FillTextureFromSource chooses between
 * Decode and Generate, and Generate hands the tuple on to a painter by its first item. A composed
 * picture calls both again for the pictures inside it, so sources can nest. Painted pictures are
 * RGBA32 with the bottom row first, so painters whose sources count from the top turn the row
 * number round. Failure travels back as false with a reason, and the picture must then be ignored.
 * The finished picture is converted to the texture's format at the very end.
 */
#include "Tools/DataBuilder/TextureSources.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <vector>

#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/File.h"
#include "Tools/DataBuilder/FontSources.h"

namespace
{
// Writes *line only when the field is found, so callers set it to a fallback line beforehand. The
// first match wins, and the pointer leads into the description.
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

// Leaves out untouched on failure. Both bounds are inclusive.
bool ReadInteger(const DescribedValue& value, int low, int high, int& out)
{
    if (value.kind != DescribedValue::kNumber)
        return false;
    char* end = nullptr;
    const long number = std::strtol(value.text.c_str(), &end, 10);
    // The end test refuses text such as "12.5" or "8px", which strtol would read in part. A number
    // too large for a long saturates at its limit, beyond the bounds used here, and is refused as
    // well.
    if (end == value.text.c_str() || *end != '\0' || number < low || number > high)
        return false;
    out = int(number);
    return true;
}

bool ReadColour(const DescribedValue& value, ColorRGBA32& out)
{
    if (value.kind != DescribedValue::kTuple || value.items.size() != 4)
        return false;
    // Gathered apart first, so out changes only when all four channels are good.
    int c[4];
    for (int i = 0; i < 4; ++i)
        if (!ReadInteger(value.items[i], 0, 255, c[i]))
            return false;
    out = ColorRGBA32(uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), uint8_t(c[3]));
    return true;
}

uint8_t Mix(uint8_t a, uint8_t b, int step, int steps)
{
    // Adding steps / 2 rounds to the nearest value instead of down: halfway from 0 to 255 with
    // steps = 2 is (0 + 255 + 1) / 2 = 128. Step 0 gives a exactly and step = steps gives b. steps
    // must be at least 1.
    return uint8_t((int(a) * (steps - step) + int(b) * step + steps / 2) / steps);
}

// The common reply to a tuple that fits no form. It states in words the limits the painters
// enforce in code, so a limit changed in one place has to be changed in the other.
const char kGeneratedSourceForms[] =
    "a generated source is (\"checker\", width, height, cell, colour, colour), (\"gradient\", width, "
    "height, colour, colour[, \"vertical\"]), (\"falloff\", width, height), (\"frame\", width, height, rim, "
    "fill colour, rim colour), (\"cells\", width, height, columns, rows, one colour per cell), (\"radial\", "
    "width, height, frames, centre colour, edge colour), (\"sheet\", width, height, columns, rows, background "
    "colour, runs...) with each run (shape, cells, variation, first colour, last colour), the shape \"disc\", "
    "\"ring\", \"square\", \"triangle\" or \"bar\", the variation \"grow\", \"turn\" or \"none\" and the "
    "runs' cells at most the sheet's, or (\"layout\", file, level, cell, wall colour, floor colour, entry colour, "
    "exit colour), or (\"compose\", width, height, background colour, parts...) with each part (\"fill\", x, y, "
    "width, height, colour), (\"text\", x, y, width, pixel size, colour, style, text) with the style \"regular\" or "
    "\"bold\", either followed by \" centre\" or \" right\", or (\"picture\", x, y, generated source or file name) "
    "from the picture's top left, sizes 1 to 10000, a rim below half the smaller side, at most 256 cells or frames "
    "that divide the picture evenly and colours (r, g, b, a) of 0 to 255";

// A strip of `frames` equal blobs side by side: each runs from the centre
// colour at its middle to the edge colour at the circle its frame holds,
// and is the edge colour beyond it.
bool GenerateRadial(const DescribedValue& source, std::unique_ptr<Image>& picture)
{
    int width = 0, height = 0, frames = 0;
    ColorRGBA32 centre, edge;
    // The order of the tests matters: the item count guards the indexing, and frames is known to
    // be at least 1 before it divides width.
    if (source.items.size() != 6 || !ReadInteger(source.items[1], 1, kMaxLoadedImageSide, width) ||
        !ReadInteger(source.items[2], 1, kMaxLoadedImageSide, height) || !ReadInteger(source.items[3], 1, 256, frames) ||
        width % frames != 0 || !ReadColour(source.items[4], centre) || !ReadColour(source.items[5], edge))
        return false;
    picture.reset(new Image(width, height, kTexFormatRGBA32));
    const int frameWidth = width / frames;
    // Half the smaller side, so the circle fits its frame; in a frame wider than high the strips
    // left and right of it are plain edge colour. It is at least 0.5, so the division below cannot
    // meet a zero.
    const double radius = std::min(frameWidth, height) / 2.0;
    for (int y = 0; y < height; ++y)
    {
        ColorRGBA32* line = reinterpret_cast<ColorRGBA32*>(picture->GetRowPtr(y));
        for (int x = 0; x < width; ++x)
        {
            // Measured from pixel centres: in a frame 4 wide, x = 0 to 3 gives -1.5, -0.5, 0.5 and
            // 1.5. That symmetry also means the bottom-first rows need no turning here.
            const double dx = (x % frameWidth) + 0.5 - frameWidth / 2.0, dy = y + 0.5 - height / 2.0;
            const double t = std::min(1.0, std::sqrt(dx * dx + dy * dy) / radius);
            // t lies in 0..1, so the result stays between a and b and fits a byte: from 200 to 100
            // at t = 0.25 it is 175.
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
    // The count must match exactly: a 4 x 2 sheet takes 5 + 8 = 13 items. Columns and rows may
    // each reach 256, but their product may not exceed it.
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
        // With 64 pixels in 4 columns a cell is 16 wide, so x = 40 falls in column 2, and in row 1
        // it takes colour 1 * 4 + 2 = 6.
        for (int x = 0; x < width; ++x)
            line[x] = colours[size_t(row * columns + x / cellWidth)];
    }
    return true;
}

// A sprite sheet of shapes: runs of cells in reading order (left to right,
// then down from the top row), each run one shape whose colour moves from
// its first to its last colour over the run's cells. "grow" also grows the
// shape from a small one to one that fills the cell, "turn" turns it a full
// circle clockwise from pointing up (the frames of a unit seen heading each
// way), "none" keeps it the same; so every frame of a run can be told apart.
// Cells after the last run are the background.
enum SheetShape
{
    // The order must match kShapes in ReadSheetRun, which casts the position of the name to this
    // type.
    kSheetDisc,
    kSheetRing,
    kSheetSquare,
    kSheetTriangle,
    kSheetBar
};

// A run that ReadSheetRun has accepted holds at least one cell, which GenerateSheet relies on when
// it divides by the cell count.
struct SheetRun
{
    SheetShape shape = kSheetDisc;
    int cells = 0;
    int variation = 0; // 0 none, 1 grow, 2 turn
    ColorRGBA32 first, last;
};

// Cells and colours go into run before the names are checked, so a false return can leave it
// partly filled; GenerateSheet then gives up the whole sheet.
bool ReadSheetRun(const DescribedValue& value, SheetRun& run)
{
    // The position of a name is its meaning: "triangle" at 3 becomes kSheetTriangle and "turn" at
    // 2 the variation 2. A new name also needs the loop bounds below raised.
    static const char* const kShapes[] = {"disc", "ring", "square", "triangle", "bar"};
    static const char* const kVariations[] = {"none", "grow", "turn"};
    if (value.kind != DescribedValue::kTuple || value.items.size() != 5 || value.items[0].kind != DescribedValue::kString ||
        value.items[2].kind != DescribedValue::kString || !ReadInteger(value.items[1], 1, 256, run.cells) ||
        !ReadColour(value.items[3], run.first) || !ReadColour(value.items[4], run.last))
        return false;
    // -1 marks a name that matched nothing and is refused after the loops.
    int shape = -1, variation = -1;
    for (int i = 0; i < 5; ++i)
        if (value.items[0].text == kShapes[i])
            shape = i;
    for (int i = 0; i < 3; ++i)
        if (value.items[2].text == kVariations[i])
            variation = i;
    if (shape < 0 || variation < 0)
        return false;
    run.shape = SheetShape(shape);
    run.variation = variation;
    return true;
}

// Whether the point (x, y), in half-cells from the cell's centre with y up,
// lies in the shape of size `size` (1 fills the cell).
bool InSheetShape(SheetShape shape, double x, double y, double size)
{
    const double r = std::sqrt(x * x + y * y);
    switch (shape)
    {
    case kSheetDisc:
        return r <= size;
    case kSheetRing:
        // The hole takes 0.6 of the radius, so the band keeps its proportion as the ring grows.
        return r <= size && r >= 0.6 * size;
    case kSheetSquare:
        // The larger of the two distances gives a square with sides parallel to the cell, 0.8 *
        // size from the centre to each side.
        return std::max(std::fabs(x), std::fabs(y)) <= 0.8 * size;
    // The half width shrinks evenly with height: at the base size - y is 1.8 * size, giving 0.85 *
    // size, and at the apex it is 0.
    case kSheetTriangle:
        // Apex up at `size`, base at -0.8 size.
        return y >= -0.8 * size && y <= size && std::fabs(x) <= 0.85 * (size - y) / 1.8;
    case kSheetBar:
        // The bar looks the same upside down, so under "turn" the second half of a circle repeats
        // the first in shape, and the colours tell the frames apart.
        return std::fabs(x) <= 0.25 * size && std::fabs(y) <= size;
    }
    return false;
}

bool GenerateSheet(const DescribedValue& source, std::unique_ptr<Image>& picture)
{
    int width = 0, height = 0, columns = 0, rows = 0;
    ColorRGBA32 background;
    // Six leading items plus at least one run make 7; a sheet without runs is refused.
    if (source.items.size() < 7 || !ReadInteger(source.items[1], 1, kMaxLoadedImageSide, width) ||
        !ReadInteger(source.items[2], 1, kMaxLoadedImageSide, height) || !ReadInteger(source.items[3], 1, 256, columns) ||
        !ReadInteger(source.items[4], 1, 256, rows) || columns * rows > 256 || width % columns != 0 ||
        height % rows != 0 || !ReadColour(source.items[5], background))
        return false;
    std::vector<SheetRun> runs(source.items.size() - 6);
    int cells = 0;
    for (size_t i = 0; i < runs.size(); ++i)
    {
        if (!ReadSheetRun(source.items[6 + i], runs[i]))
            return false;
        cells += runs[i].cells;
    }
    // Checked once all runs are read. Fewer cells than the sheet has is fine.
    if (cells > columns * rows)
        return false;

    picture.reset(new Image(width, height, kTexFormatRGBA32));
    const int cellWidth = width / columns, cellHeight = height / rows;
    // Taking the smaller side as the unit for both axes keeps shapes undistorted in oblong cells;
    // along the longer side the coordinates then go beyond 1.
    const double half = std::min(cellWidth, cellHeight) / 2.0;
    const double kPi = 3.14159265358979323846;
    for (int y = 0; y < height; ++y)
    {
        // Rows are stored bottom first; the sheet's first row is the top one.
        const int fromTop = height - 1 - y;
        const int row = fromTop / cellHeight;
        ColorRGBA32* line = reinterpret_cast<ColorRGBA32*>(picture->GetRowPtr(y));
        for (int x = 0; x < width; ++x)
        {
            int cell = row * columns + x / cellWidth;
            size_t r = 0;
            // Takes off the lengths of earlier runs until cell is the position inside its own run:
            // with runs of 4 and 6 cells, cell 7 becomes cell 3 of the second run.
            while (r < runs.size() && cell >= runs[r].cells)
                cell -= runs[r++].cells;
            line[x] = background;
            // Past the last run there is no runs[r] to read, so this has to come before the
            // reference below.
            if (r == runs.size())
                continue;
            const SheetRun& run = runs[r];
            // Runs from 0 at the first cell to 1 at the last. A run of one cell keeps its first
            // colour, where the formula would divide 0 by 0.
            const double t = run.cells > 1 ? double(cell) / (run.cells - 1) : 0.0;
            double px = ((x % cellWidth) + 0.5 - cellWidth / 2.0) / half;
            // y points up here while fromTop counts down, hence the subtraction: in a cell 16 high
            // the top pixel row is at (8 - 0.5) / 8 = 0.9375.
            double py = (cellHeight / 2.0 - ((fromTop % cellHeight) + 0.5)) / half;
            // The size for "none" and "turn"; below 1 it keeps some background round the shape.
            double size = 0.8;
            if (run.variation == 1)
                size = 0.3 + 0.65 * t;
            else if (run.variation == 2)
            {
                // Clockwise by the frame's share of a turn: the point is turned back.
                const double angle = 2.0 * kPi * double(cell) / run.cells;
                const double c = std::cos(angle), s = std::sin(angle);
                // Turning the sampled point anticlockwise shows the shape turned clockwise: at 90
                // degrees the point (1, 0) is tested as (0, 1), so the apex appears on the right.
                const double tx = c * px - s * py, ty = s * px + c * py;
                px = tx;
                py = ty;
            }
            if (!InSheetShape(run.shape, px, py, size))
                continue;
            auto mix = [t](uint8_t a, uint8_t b) { return uint8_t(std::lround(a + (double(b) - a) * t)); };
            line[x] = ColorRGBA32(mix(run.first.r, run.last.r), mix(run.first.g, run.last.g), mix(run.first.b, run.last.b),
                                  mix(run.first.a, run.last.a));
        }
    }
    return true;
}

// A board's ground from a text of level layouts: "level N" lines, each
// followed by its rows from the top one down, one character a cell: 'X' a
// wall, '.' floor, 'S' the entry, 'G' the exit. Blank lines end a layout;
// lines starting with '#' are notes.
bool GenerateLayout(const DescribedValue& source, const std::string& folder, std::unique_ptr<Image>& picture,
                    std::string& reason)
{
    int level = 0, cell = 0;
    ColorRGBA32 colours[4];
    // The four colours are read in the order wall, floor, entry, exit, which the painting loop
    // below indexes.
    if (source.items.size() != 8 || source.items[1].kind != DescribedValue::kString ||
        !ReadInteger(source.items[2], 1, 1000, level) || !ReadInteger(source.items[3], 1, 256, cell) ||
        !ReadColour(source.items[4], colours[0]) || !ReadColour(source.items[5], colours[1]) ||
        !ReadColour(source.items[6], colours[2]) || !ReadColour(source.items[7], colours[3]))
    {
        reason = kGeneratedSourceForms;
        return false;
    }
    std::filesystem::path path(source.items[1].text);
    // A relative name is taken from the folder handed down, the one that holds the description,
    // and not from the working directory.
    if (path.is_relative())
        path = std::filesystem::path(folder) / path;
    std::string text;
    if (!ReadFileToString(text, path.string()))
    {
        reason = "'" + path.string() + "' cannot be read";
        return false;
    }
    std::vector<std::string> rows;
    // inLevel says whether rows are being collected; found says the wanted heading has been met,
    // after which the next heading or blank line ends the search.
    bool inLevel = false, found = false;
    int lineNumber = 0;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        ++lineNumber;
        // getline leaves the carriage return of a Windows line ending in place. Kept, it would
        // fail the character check on each row and make blank lines look filled.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Notes are dropped before the other tests, so one in the middle of a layout neither ends
        // it nor counts as a row.
        if (!line.empty() && line[0] == '#')
            continue;
        if (line.compare(0, 6, "level ") == 0)
        {
            if (found)
                break;
            // Compared as text, so for level 7 the heading "level 7" matches but "level 07" or one
            // with a trailing space does not.
            inLevel = line.substr(6) == std::to_string(level);
            found = inLevel;
            continue;
        }
        if (line.empty())
        {
            // Blank lines before the wanted heading mean nothing. One directly after it ends the
            // layout with no rows, which is reported below as a missing level.
            if (found)
                break;
            continue;
        }
        // Rows of other levels are passed over unchecked, so a mistake in one does not stop this
        // level from being built.
        if (!inLevel)
            continue;
        // Equal lengths are what allow the painting loop to index each row by the first row's
        // width.
        if (line.find_first_not_of("X.SG") != std::string::npos || (!rows.empty() && line.size() != rows[0].size()))
        {
            reason = "'" + path.string() + "' line " + std::to_string(lineNumber) +
                     ": a layout row is 'X', '.', 'S' and 'G' only, as long as the level's first row";
            return false;
        }
        rows.push_back(line);
    }
    if (rows.empty())
    {
        reason = "'" + path.string() + "' has no layout of level " + std::to_string(level);
        return false;
    }
    // The picture's size follows from the layout: 12 rows of 20 characters with cell 16 give 320 x
    // 192. That is why the size limit is tested here and not with the other parameters.
    const int columns = int(rows[0].size()), height = int(rows.size()) * cell, width = columns * cell;
    if (width > kMaxLoadedImageSide || height > kMaxLoadedImageSide)
    {
        reason = kGeneratedSourceForms;
        return false;
    }
    picture.reset(new Image(width, height, kTexFormatRGBA32));
    for (int y = 0; y < height; ++y)
    {
        // Rows are stored bottom first; the layout's first row is the top one.
        const std::string& row = rows[size_t((height - 1 - y) / cell)];
        ColorRGBA32* line = reinterpret_cast<ColorRGBA32*>(picture->GetRowPtr(y));
        for (int x = 0; x < width; ++x)
        {
            const char c = row[size_t(x / cell)];
            // The last case stands for 'G' alone, since the row check admitted no other
            // characters.
            line[x] = colours[c == 'X' ? 0 : c == '.' ? 1 : c == 'S' ? 2 : 3];
        }
    }
    return true;
}

// Declared ahead because GenerateCompose calls it for nested pictures, while Generate in turn
// calls GenerateCompose.
bool Generate(const DescribedValue& source, const std::string& folder, std::unique_ptr<Image>& picture,
              std::string& reason);
bool Decode(const std::string& path, std::unique_ptr<Image>& picture, std::string& reason);

// Where a part of a composed picture lies: x and y from the top left.
bool ReadPlace(const DescribedValue& part, int& x, int& y)
{
    // Negative places are accepted so that a part can stick out past the left or top edge; the
    // drawing code clips it. Callers check first that the part has these items.
    return ReadInteger(part.items[1], -kMaxLoadedImageSide, kMaxLoadedImageSide, x) &&
           ReadInteger(part.items[2], -kMaxLoadedImageSide, kMaxLoadedImageSide, y);
}

// `top` over `bottom` (RGBA32) with its alpha.
void BlendOver(ColorRGBA32& bottom, const ColorRGBA32& top)
{
    // Colours are stored unmultiplied, so each is weighted by its own alpha and the sum divided by
    // the resulting alpha. An opaque top gives out = 1 and replaces the pixel; a top with alpha 0
    // leaves an opaque pixel as it was.
    const double a = top.a / 255.0, below = bottom.a / 255.0, out = a + below * (1.0 - a);
    auto mix = [&](uint8_t t, uint8_t b) {
        // When both pixels are fully transparent out is 0, and the test avoids dividing by it.
        return out > 0.0 ? uint8_t(std::lround((t * a + b * below * (1.0 - a)) / out)) : uint8_t(0);
    };
    bottom = ColorRGBA32(mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), uint8_t(std::lround(out * 255.0)));
}

// A picture put together from parts drawn in turn over a background: flat
// rectangles, words in the game's faces and other pictures (generated or
// read from files), each placed by its top left corner.
bool Misshapen(std::string& reason)
{
    // Returning false as well lets a caller refuse a part in a single return statement.
    reason = kGeneratedSourceForms;
    return false;
}

bool GenerateCompose(const DescribedValue& source, const std::string& folder, std::unique_ptr<Image>& picture,
                     std::string& reason)
{
    int width = 0, height = 0;
    ColorRGBA32 background;
    // Four items are enough: with no parts the result is the plain background.
    if (source.items.size() < 4 || !ReadInteger(source.items[1], 1, kMaxLoadedImageSide, width) ||
        !ReadInteger(source.items[2], 1, kMaxLoadedImageSide, height) || !ReadColour(source.items[3], background))
    {
        reason = kGeneratedSourceForms;
        return false;
    }
    // Made before the parts are read, so a bad part leaves a half-drawn picture behind a false
    // return.
    picture.reset(new Image(width, height, kTexFormatRGBA32));
    for (int y = 0; y < height; ++y)
    {
        ColorRGBA32* line = reinterpret_cast<ColorRGBA32*>(picture->GetRowPtr(y));
        // The background has to be in place first, because BlendOver reads the pixel it draws on.
        std::fill(line, line + width, background);
    }
    for (size_t i = 4; i < source.items.size(); ++i)
    {
        const DescribedValue& part = source.items[i];
        const std::string kind = part.kind == DescribedValue::kTuple && !part.items.empty() &&
                                         part.items[0].kind == DescribedValue::kString
                                     ? part.items[0].text
                                     : std::string();
        int x = 0, y = 0;
        if (kind == "fill" && part.items.size() == 6)
        {
            int w = 0, h = 0;
            ColorRGBA32 colour;
            if (!ReadPlace(part, x, y) || !ReadInteger(part.items[3], 0, kMaxLoadedImageSide, w) ||
                !ReadInteger(part.items[4], 0, kMaxLoadedImageSide, h) || !ReadColour(part.items[5], colour))
                return Misshapen(reason);
            // The rectangle is clipped to the picture: x = -5 with w = 20 fills columns 0 to 14. A
            // width or height of 0 draws nothing.
            for (int row = std::max(0, y); row < std::min(height, y + h); ++row)
            {
                // row counts from the top, storage from the bottom, so row 0 is written to the
                // last stored row.
                ColorRGBA32* line = reinterpret_cast<ColorRGBA32*>(picture->GetRowPtr(height - 1 - row));
                for (int column = std::max(0, x); column < std::min(width, x + w); ++column)
                    BlendOver(line[column], colour);
            }
            continue;
        }
        if (kind == "text" && part.items.size() == 8 && part.items[6].kind == DescribedValue::kString &&
            part.items[7].kind == DescribedValue::kString)
        {
            PictureText text;
            ColorRGBA32 colour;
            const std::string& style = part.items[6].text;
            if (!ReadPlace(part, text.x, text.top) || !ReadInteger(part.items[3], 1, kMaxLoadedImageSide, text.width) ||
                !ReadInteger(part.items[4], 4, 128, text.pixelSize) || !ReadColour(part.items[5], colour))
                return Misshapen(reason);
            const bool bold = style.compare(0, 4, "bold") == 0;
            // What follows the weight is the placement: "bold right" leaves " right". The min
            // keeps the start within a style shorter than seven characters, where substr would
            // throw; such a style is then refused below.
            const std::string placement = style.substr(bold ? 4 : std::min<size_t>(7, style.size()));
            // The remainder must match exactly, so "boldly" is refused for its "ly".
            if ((!bold && style.compare(0, 7, "regular") != 0) ||
                (placement != "" && placement != " centre" && placement != " right"))
                return Misshapen(reason);
            text.bold = bold;
            text.alignment = placement == " centre" ? kPictureTextCentre : placement == " right" ? kPictureTextRight
                                                                                                : kPictureTextLeft;
            text.colour[0] = colour.r;
            text.colour[1] = colour.g;
            text.colour[2] = colour.b;
            text.colour[3] = colour.a;
            text.text = part.items[7].text;
            // The drawing sets its own reason on failure, so the general text is not put over it.
            if (!DrawPictureText(*picture, text, reason))
                return false;
            continue;
        }
        if (kind == "picture" && part.items.size() == 4 && ReadPlace(part, x, y))
        {
            std::unique_ptr<Image> inner;
            const DescribedValue& innerSource = part.items[3];
            if (innerSource.kind == DescribedValue::kString)
            {
                std::filesystem::path path(innerSource.text);
                if (path.is_relative())
                    path = std::filesystem::path(folder) / path;
                if (!Decode(path.string(), inner, reason))
                    return false;
                // BlendOver works on RGBA32 pixels, and the loader may have chosen another format.
                // The size is kept.
                inner->Reformat(inner->GetWidth(), inner->GetHeight(), kTexFormatRGBA32, kImageBlitNoScaling);
            }
            else if (innerSource.kind != DescribedValue::kTuple || !Generate(innerSource, folder, inner, reason))
            {
                // Generate gives its own reason when it fails; this covers an inner source that is
                // neither a name nor a tuple and so was not handed to it.
                if (reason.empty())
                    reason = kGeneratedSourceForms;
                return false;
            }
            const int innerHeight = inner->GetHeight();
            for (int row = 0; row < innerHeight; ++row)
            {
                const int at = y + row;
                if (at < 0 || at >= height)
                    continue;
                // Each picture is turned by its own height: for an inner picture 10 high at y = 20
                // in one 100 high, the top row is read from stored row 9 and written to stored row
                // 79.
                const ColorRGBA32* from = reinterpret_cast<const ColorRGBA32*>(inner->GetRowPtr(innerHeight - 1 - row));
                ColorRGBA32* to = reinterpret_cast<ColorRGBA32*>(picture->GetRowPtr(height - 1 - at));
                for (int column = 0; column < inner->GetWidth(); ++column)
                    if (x + column >= 0 && x + column < width)
                        BlendOver(to[x + column], from[column]);
            }
            continue;
        }
        // Reached by a part of unknown kind and by a known kind whose items are of the wrong
        // number or type.
        return Misshapen(reason);
    }
    return true;
}

// A generated picture as RGBA32, bottom row first.
bool Generate(const DescribedValue& source, const std::string& folder, std::unique_ptr<Image>& picture,
              std::string& reason)
{
    // Takes the text of the first item whatever its type is; the branches below test separately
    // that it is a string.
    const std::string kind = source.items.empty() ? std::string() : source.items[0].text;
    if (kind == "layout" && source.items[0].kind == DescribedValue::kString)
        return GenerateLayout(source, folder, picture, reason);
    if (kind == "compose" && source.items[0].kind == DescribedValue::kString)
        return GenerateCompose(source, folder, picture, reason);
    if ((kind == "cells" || kind == "radial" || kind == "sheet") && source.items[0].kind == DescribedValue::kString)
    {
        // These three painters report only success or failure, so the reason is filled in here for
        // them.
        const bool made = kind == "cells"    ? GenerateCells(source, picture)
                          : kind == "radial" ? GenerateRadial(source, picture)
                                             : GenerateSheet(source, picture);
        if (made)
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
    // Counts the items including the name. The two colours are the last of them: items 4 and 5 for
    // a checker or frame, 3 and 4 for a gradient, whose optional "vertical" comes after.
    const size_t wanted = checker || frame ? 6 : falloff ? 3 : 5;
    int width = 0, height = 0, cell = 1, rim = 0;
    ColorRGBA32 first, second;
    const bool vertical = gradient && source.items.size() == 6 && source.items[5].kind == DescribedValue::kString &&
                          source.items[5].text == "vertical";
    // The kind is tested first: once it has matched there is an items[0] to look at, and the count
    // test then guards the other indices. A rim must leave at least one pixel inside: for a
    // smaller side of 10, a rim of 4 passes and 5 is refused.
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
                // Cells are counted from the bottom left, which gets the first colour. With cell =
                // 8 the pixel (8, 0) gives 1 + 0, which is odd, and takes the second.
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
            // One less than the side, so the last pixel reaches the second colour exactly. For a
            // side of 1 the max avoids a division by zero, and the pixel takes the first colour. A
            // vertical gradient starts at the bottom, as y counts stored rows.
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
    // The loaders write into a texture, so a temporary one receives the pixels and is destroyed on
    // each return.
    std::unique_ptr<Texture2D, void (*)(Object*)> decoded(Object::Produce<Texture2D>(), &DestroySingleObject);
    const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
    // The contents decide, not the file extension: the bytes are tried as JPEG, then as PNG.
    if (!LoadJPEGIntoTexture(*decoded, data, bytes.size()) && !LoadPNGIntoTexture(*decoded, data, bytes.size()))
    {
        reason = "'" + path + "' is neither a PNG nor a JPEG picture the engine can load";
        return false;
    }
    ImageReference level;
    decoded->GetImageReference(&level, 0, 0);
    // The pixels are copied into an image of its own because level refers to the temporary
    // texture's memory, which goes away on return.
    picture.reset(new Image(level.GetWidth(), level.GetHeight(), level.GetFormat()));
    BlitImage(*picture, level, kImageBlitNoScaling);
    return true;
}

// The formats a description may ask for. The message in FillTextureFromSource lists their numbers,
// so the two have to change together.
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

// A description without a source counts as success and leaves the texture, reason and line as they
// were. With one, line is set before any work, so a later failure already points at the source.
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
        // A relative file name starts from the folder of the description file, so the result does
        // not depend on where the builder is run.
        std::filesystem::path path(source->text);
        if (path.is_relative())
            path = std::filesystem::path(description.sourceName).parent_path() / path;
        if (!Decode(path.string(), picture, reason))
            return false;
    }
    else if (source->kind != DescribedValue::kTuple ||
             !Generate(*source, std::filesystem::path(description.sourceName).parent_path().string(), picture, reason))
    {
        // Fills in a reason when the source is neither a string nor a tuple, since neither Decode
        // nor Generate has run then.
        if (reason.empty())
            reason = "a texture source is a file name or a generated picture";
        return false;
    }

    // Without a described m_TextureFormat the texture takes the picture's own format, and the
    // check below does not apply.
    int format = picture->GetFormat();
    int formatLine = sourceLine;
    if (const DescribedValue* value = FindField(description, "m_TextureFormat", &formatLine))
    {
        if (!ReadInteger(*value, 0, 1000, format) || !IsWritableFormat(format))
        {
            // Moves the reported line from the source to the format field, where the mistake is.
            line = formatLine;
            reason = "a texture made from a picture takes the format 1, 2, 3, 4, 5 or 7";
            return false;
        }
    }
    int mipLine = sourceLine;
    const DescribedValue* mipMap = FindField(description, "m_MipMap", &mipLine);
    // Only a boolean true turns mip maps on; a missing field or a number such as 1 counts as off.
    const bool mipMaps = mipMap != nullptr && mipMap->kind == DescribedValue::kBool && mipMap->boolean;

    ImageReference level;
    // The texture must have its storage before a reference to level 0 can be taken; the || keeps
    // that order and stops at the first failure.
    if (!texture.InitTexture(picture->GetWidth(), picture->GetHeight(), format, mipMaps ? kTextureInitMipMaps : 0, 1) ||
        !texture.GetImageReference(&level, 0, 0))
    {
        reason = "the texture cannot hold the picture";
        return false;
    }
    // Writes through level into the texture's own pixels, converting from the picture's format to
    // the chosen one.
    BlitImage(level, *picture, kImageBlitNoScaling);
    // Comes after the copy because the smaller levels are derived from the pixels of level 0.
    texture.RebuildMipMaps();
    return true;
}
