/*
 * Checks a rendered frame by drawing the expected text again in software and comparing pixels. The
 * content descriptions are parsed into one bundle, the named game object's transform and text
 * fields become a plain element, and the engine's text layout turns that element and a string into
 * glyph quads. The quads are placed in frame pixels, the background is sampled around them, and
 * each pixel in the box is predicted from the font atlas and held against the frame. Every step
 * that can't go on returns a failure that says why.
 */
#include "Tests/managed/Game/ShownTextCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextLayout.h"
#include "Runtime/GUI/GUIText.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/AABB.h"
#include "Tests/Classes/Main/PlayerTestSupport.h"
#include "Tests/Runtime/ExportGenerated/GUI/GUITestResources.h"

BundleDescription ContentDescriptions()
{
    BundleDescription bundle;
    for (const std::string& file : ListFiles(ZORVA_CONTENT_DIR))
    {
        // The suffix is 11 characters long. The length test comes first because a shorter name
        // would make the unsigned start position wrap and compare throw. For "ui.bundle.txt", 13
        // characters, the comparison starts at position 2.
        if (file.size() < 11 || file.compare(file.size() - 11, 11, ".bundle.txt") != 0)
            continue;
        std::string error;
        // A file that fails to parse marks the running test as failed, but the loop goes on to the
        // remaining files.
        EXPECT_TRUE(ParseBundleDescriptionFile(std::string(ZORVA_CONTENT_DIR) + "/" + file, bundle, &error)) << error;
    }
    return bundle;
}

// Gives the first field whose path matches, or null. The pointer refers into the object's own
// list, so it is good only while that object lives unchanged.
const FieldAssignment* FieldNamed(const ObjectDescription& object, const std::string& name)
{
    for (const FieldAssignment& field : object.fields)
        if (field.pathText == name)
            return &field;
    return nullptr;
}

namespace
{
const ObjectDescription* DescriptionNamed(const BundleDescription& bundle, const std::string& name)
{
    for (const FileDescription& file : bundle.files)
        for (const ObjectDescription& object : file.objects)
            if (object.name == name)
                return &object;
    return nullptr;
}

// A field's number, or the field's default when it is not written.
float NumberField(const ObjectDescription& object, const char* name, float otherwise)
{
    const FieldAssignment* field = FieldNamed(object, name);
    // Only a missing field gives the default. A written one whose text doesn't start with a number
    // makes stof throw.
    return field != nullptr ? std::stof(field->value.text) : otherwise;
}

// A field that is missing and one written as null both count as not set.
bool SetField(const FieldAssignment* field)
{
    return field != nullptr && field->value.kind != DescribedValue::kNull;
}

struct Colour
{
    float r, g, b;
};

// Row 0 is the top of the image. Coordinates aren't checked here, so callers must keep them inside
// the frame. With a width of 320 and 4 channels, pixel (2, 1) starts at byte (320 + 2) * 4 = 1288.
Colour FrameColour(const PNGTestImage& frame, int x, int y)
{
    const uint8_t* p = &frame.pixels[(size_t(y) * frame.width + size_t(x)) * frame.channels];
    return { float(p[0]), float(p[1]), float(p[2]) };
}

// The atlas alpha at a texture coordinate, filtered between its four
// nearest texels and clamped at the edges, as the device samples it.
float AtlasAlpha(const Texture2D& atlas, float u, float v)
{
    const int w = atlas.GetDataWidth(), h = atlas.GetDataHeight();
    const uint8_t* texels = atlas.GetRawImageData();
    // Texel centres lie at half positions, hence the shift by 0.5. With w = 256 and u = 0.5, tx is
    // 127.5, so texels 127 and 128 are mixed half and half.
    const float tx = u * w - 0.5f, ty = v * h - 0.5f;
    // Floor, not a plain cast, keeps the fraction within 0 to 1 left of the first centre: u = 0
    // gives tx = -0.5, x0 = -1 and fx = 0.5, and both neighbours then clamp to texel 0.
    const int x0 = int(std::floor(tx)), y0 = int(std::floor(ty));
    const float fx = tx - x0, fy = ty - y0;
    auto at = [&](int x, int y) {
        x = std::min(std::max(x, 0), w - 1);
        y = std::min(std::max(y, 0), h - 1);
        // Reads one byte per texel with rows packed at the atlas width, which is why
        // FrameShowsText accepts only the alpha format.
        return texels[size_t(y) * w + x] / 255.0f;
    };
    return (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) + (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
}

// The texture coordinate at (x, y) when the point is inside the triangle.
bool InsideTriangle(const Vector2f s[3], const Vector2f t[3], float x, float y, Vector2f& uv)
{
    // Twice the triangle's signed area. Dividing by it makes the weights come out the same for
    // either winding, and a triangle with no area is turned away before the division.
    const float d = (s[1].x - s[0].x) * (s[2].y - s[0].y) - (s[2].x - s[0].x) * (s[1].y - s[0].y);
    if (d == 0.0f)
        return false;
    const float b1 = ((x - s[0].x) * (s[2].y - s[0].y) - (s[2].x - s[0].x) * (y - s[0].y)) / d;
    const float b2 = ((s[1].x - s[0].x) * (y - s[0].y) - (x - s[0].x) * (s[1].y - s[0].y)) / d;
    const float b0 = 1.0f - b1 - b2;
    // A point exactly on an edge counts as inside, so both triangles of a quad can claim a point
    // on their shared diagonal.
    if (b0 < 0.0f || b1 < 0.0f || b2 < 0.0f)
        return false;
    uv = Vector2f(b0 * t[0].x + b1 * t[1].x + b2 * t[2].x, b0 * t[0].y + b1 * t[1].y + b2 * t[2].y);
    return true;
}

// Takes a copy because nth_element reorders it. The list must not be empty; with an even count the
// upper of the two middle values is returned. A few odd pixels in the ring hardly shift a median,
// while they would pull a mean.
float Median(std::vector<float> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// A colour channel differs from the drawn one by more than a 16-bit frame
// buffer and the blend's rounding account for.
const float kTolerance = 40.0f;
// Pixels the frame may miss by that much (the rounding of a blend right at
// a channel's step).
const int kAllowedMisses = 2;
// The box compared reaches this far past the glyphs; the background is
// read just outside it.
const int kMargin = 3, kRing = 3;
} // namespace

// The element is written only once all the checks have passed, so a false return leaves the
// caller's element as it was.
bool ContentTextElement(const BundleDescription& bundle, const std::string& gameObjectName, ShownTextElement& element,
                        std::string& error)
{
    // Collects every match instead of stopping at the first, so that a duplicate name is refused
    // and the message can give the count.
    std::vector<const ObjectDescription*> found;
    for (const FileDescription& file : bundle.files)
        for (const ObjectDescription& object : file.objects)
            if (object.className == "GameObject" && FieldNamed(object, "m_Name") != nullptr &&
                FieldNamed(object, "m_Name")->value.text == gameObjectName)
                found.push_back(&object);
    if (found.size() != 1)
    {
        error = std::to_string(found.size()) + " game objects are named " + gameObjectName;
        return false;
    }
    const ObjectDescription *transform = nullptr, *text = nullptr;
    if (const FieldAssignment* components = FieldNamed(*found[0], "m_Component"))
        for (const DescribedValue& component : components->value.items)
            if (component.items.size() == 2)
            {
                // A component entry is a pair whose second item names another described object,
                // which is looked up across all the bundle's files. Names that aren't found are
                // passed over.
                const ObjectDescription* object = DescriptionNamed(bundle, component.items[1].text);
                if (object != nullptr && object->className == "Transform")
                    transform = object;
                if (object != nullptr && object->className == "GUIText")
                    text = object;
            }
    if (transform == nullptr || text == nullptr)
    {
        error = gameObjectName + " has no transform or no screen text";
        return false;
    }
    if (SetField(FieldNamed(*transform, "m_Father")))
    {
        error = gameObjectName + " has a parent: its position is not its own";
        return false;
    }
    // The comparison draws with the default font in white, so a text with its own font or material
    // can't be predicted.
    if (SetField(FieldNamed(*text, "m_Font")) || SetField(FieldNamed(*text, "m_Material")))
    {
        error = gameObjectName + " draws with a font or material of its own";
        return false;
    }
    const FieldAssignment* pixelCorrect = FieldNamed(*text, "m_PixelCorrect");
    // A text that doesn't write this field is taken as pixel correct.
    if (pixelCorrect != nullptr && !pixelCorrect->value.boolean)
    {
        error = gameObjectName + " is scaled with the viewport";
        return false;
    }
    // Starts from the defaults, so fields the content leaves out don't keep values from an earlier
    // use of the same element.
    element = ShownTextElement();
    if (const FieldAssignment* position = FieldNamed(*transform, "m_LocalPosition"))
    {
        element.x = std::stof(position->value.items.at(0).text);
        element.y = std::stof(position->value.items.at(1).text);
    }
    if (const FieldAssignment* offset = FieldNamed(*text, "m_PixelOffset"))
    {
        element.offsetX = std::stof(offset->value.items.at(0).text);
        element.offsetY = std::stof(offset->value.items.at(1).text);
    }
    element.anchor = int(NumberField(*text, "m_Anchor", 0));
    element.alignment = int(NumberField(*text, "m_Alignment", 0));
    element.lineSpacing = NumberField(*text, "m_LineSpacing", 1.0f);
    element.tabSize = NumberField(*text, "m_TabSize", 4.0f);
    element.fontSize = int(NumberField(*text, "m_FontSize", 0));
    element.fontStyle = int(NumberField(*text, "m_FontStyle", 0));
    return true;
}

testing::AssertionResult FrameShowsText(const PNGTestImage& frame, const ShownTextElement& element, const std::string& text)
{
    if (frame.width <= 0 || frame.height <= 0 || frame.channels < 3)
        return testing::AssertionFailure() << "no frame to read";
    OpenDefaultBuiltinResources();
    // The engine's own screen text, set as the element is, lays the text out.
    GUIText* shown = Object::Produce<GUIText>();
    shown->SetText(text);
    shown->SetAnchor(element.anchor);
    shown->SetAlignment(element.alignment);
    shown->SetLineSpacing(element.lineSpacing);
    shown->SetTabSize(element.tabSize);
    shown->SetPixelCorrect(true);
    shown->SetFontSize(element.fontSize);
    shown->SetFontStyle(element.fontStyle);
    Font* font = shown->GetFont();
    if (font == nullptr)
    {
        DestroySingleObject(shown);
        return testing::AssertionFailure() << "the bundle has no default font";
    }
    TextLayout layout;
    shown->SetupTextLayout(layout, *font);
    // The text object is needed only to fill the layout. It is destroyed here, and on the missing
    // font path above, so no later return can leave it behind.
    DestroySingleObject(shown);
    // The buffers must be big enough before Generate runs, since it is given no size. Each
    // character gets 4 vertices and 6 indices, so 10 characters need 40 and 60.
    const size_t units = std::min<size_t>(layout.GetText().size(), TextLayout::kMaxCharacters);
    std::vector<TextVertex> vertices(4 * units);
    std::vector<uint16_t> indices(6 * units);
    int vertexCount = 0, indexCount = 0;
    AABB bounds;
    layout.Generate(vertices.data(), indices.data(), vertexCount, indexCount, bounds);
    const Texture2D* atlas = dynamic_cast<Texture2D*>(font->GetTexture().Dereference());
    if (atlas == nullptr || atlas->GetTextureFormat() != kTexFormatAlpha8 || atlas->GetRawImageData() == nullptr)
        return testing::AssertionFailure() << "the default font's atlas is not a readable alpha texture";

    // Where the screen text puts its layout: whole pixels from the bottom left.
    const float W = float(frame.width), H = float(frame.height);
    // Adding 0.5 and flooring rounds to the nearest whole pixel, halves upward. A width of 320, x
    // = 0.5 and an offset of -10.5 give 149.5, which becomes 150.
    const float ox = std::floor(W * element.x + element.offsetX + 0.5f);
    const float oy = std::floor(H * element.y + element.offsetY + 0.5f);
    // Brings layout units to frame pixels: with a texel scale of 2, a glyph 20 units wide covers
    // 10 pixels. The origin is in pixels already and isn't scaled.
    const float k = 1.0f / font->GetTexelScale();
    std::vector<Vector2f> screen(static_cast<size_t>(vertexCount)), uvs(static_cast<size_t>(vertexCount));
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (int i = 0; i < vertexCount; ++i)
    {
        screen[i] = Vector2f(ox + vertices[i].position.x * k, oy + vertices[i].position.y * k);
        uvs[i] = vertices[i].uv;
        minX = std::min(minX, screen[i].x), maxX = std::max(maxX, screen[i].x);
        minY = std::min(minY, screen[i].y), maxY = std::max(maxY, screen[i].y);
    }
    if (vertexCount == 0 || maxX <= minX)
        return testing::AssertionFailure() << "\"" << text << "\" lays out no glyph";
    // The compared box in image rows (top first), with the ring around it.
    const int x0 = int(std::floor(minX)) - kMargin, x1 = int(std::ceil(maxX)) + kMargin;
    // Layout y grows upward and image rows grow downward, so the highest y gives the first row. In
    // a frame 480 high, y from 100.2 to 119.5 gives rows 357 to 383, both included.
    const int r0 = frame.height - int(std::ceil(maxY)) - kMargin, r1 = frame.height - int(std::floor(minY)) + kMargin;
    // The ring must fit as well as the box, because FrameColour reads without a bounds check.
    if (x0 - kRing < 0 || r0 - kRing < 0 || x1 + kRing >= frame.width || r1 + kRing >= frame.height)
        return testing::AssertionFailure() << "\"" << text << "\" reaches out of the frame";

    // The background: what the ring around the box shows most.
    std::vector<float> ring[3];
    for (int r = r0 - kRing; r <= r1 + kRing; ++r)
        for (int x = x0 - kRing; x <= x1 + kRing; ++x)
            if (x < x0 || x > x1 || r < r0 || r > r1)
            {
                const Colour c = FrameColour(frame, x, r);
                ring[0].push_back(c.r), ring[1].push_back(c.g), ring[2].push_back(c.b);
            }
    // The median is taken per channel, and this one colour stands for everything behind the text,
    // so the check suits text over an even background.
    const Colour background{ Median(ring[0]), Median(ring[1]), Median(ring[2]) };

    int misses = 0, inked = 0;
    std::string firstMisses;
    for (int r = r0; r <= r1; ++r)
        for (int x = x0; x <= x1; ++x)
        {
            // The pixel's centre against each glyph's two triangles; a glyph
            // blends once where its triangles share an edge.
            const float cx = x + 0.5f, cy = float(frame.height - 1 - r) + 0.5f;
            Colour drawn = background;
            for (int q = 0; q + 5 < indexCount; q += 6)
            {
                Vector2f uv;
                bool inside = false;
                for (int t = 0; t < 2 && !inside; ++t)
                {
                    const Vector2f s[3] = { screen[indices[q + 3 * t]], screen[indices[q + 3 * t + 1]], screen[indices[q + 3 * t + 2]] };
                    const Vector2f u[3] = { uvs[indices[q + 3 * t]], uvs[indices[q + 3 * t + 1]], uvs[indices[q + 3 * t + 2]] };
                    inside = InsideTriangle(s, u, cx, cy, uv);
                }
                if (!inside)
                    continue;
                const float a = AtlasAlpha(*atlas, uv.x, uv.y);
                // Glyphs that overlap blend one after the other in index order. Over a background
                // of 100, an alpha of 0.5 gives 177.5.
                drawn = { drawn.r * (1 - a) + 255 * a, drawn.g * (1 - a) + 255 * a, drawn.b * (1 - a) + 255 * a };
            }
            const Colour seen = FrameColour(frame, x, r);
            // Counts pixels where the prediction, not the frame, stands out from the background,
            // judged by red alone.
            inked += std::abs(drawn.r - background.r) > kTolerance ? 1 : 0;
            if (std::abs(seen.r - drawn.r) > kTolerance || std::abs(seen.g - drawn.g) > kTolerance ||
                std::abs(seen.b - drawn.b) > kTolerance)
            {
                // All misses are counted but only the first four are described, with their red
                // values even when green or blue was the channel that differed.
                if (++misses <= 4)
                    firstMisses += " (" + std::to_string(x) + ", " + std::to_string(r) + "): seen " +
                                   std::to_string(int(seen.r)) + " for " + std::to_string(int(drawn.r + 0.5f)) + ";";
            }
        }
    // Without this a text that can't be told from its background would pass on any matching blank
    // frame. White over a red value of 230 differs by at most 25, below the tolerance, so nothing
    // counts as inked.
    if (inked == 0)
        return testing::AssertionFailure() << "\"" << text << "\" draws nothing over the background";
    if (misses > kAllowedMisses)
        return testing::AssertionFailure() << "\"" << text << "\" is not shown: " << misses << " of " << (x1 - x0 + 1) * (r1 - r0 + 1)
                                           << " pixels differ, first" << firstMisses;
    return testing::AssertionSuccess() << "\"" << text << "\" is shown (" << misses << " pixels differ)";
}

testing::AssertionResult FrameShowsContentText(const PNGTestImage& frame, const std::string& gameObjectName,
                                               const std::string& text)
{
    // Parsed on the first call and shared by later ones, so a parse error is reported only in the
    // test that makes that first call.
    static const BundleDescription bundle = ContentDescriptions();
    ShownTextElement element;
    std::string error;
    if (!ContentTextElement(bundle, gameObjectName, element, error))
        return testing::AssertionFailure() << error;
    return FrameShowsText(frame, element, text);
}
