/*
 * Checks a described terrain's alpha maps, then turns its pseudo-fields into calls on the engine's
 * height map, detail database and tree database. The small readers at the top either return a
 * usable value or throw a Refusal carrying the description line, so the appliers contain no error
 * paths of their own. ApplyTerrainSources catches that Refusal and turns it into reason, line and
 * false. Its order of steps matters: later steps build on the prototypes, sizes and heights that
 * earlier ones left in the terrain. A refusal does not undo steps already applied, so a terrain
 * that failed is half filled.
 */
#include "Tools/DataBuilder/TerrainSources.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tools/DataBuilder/TextureSources.h"

namespace
{
// IsTerrainSourceField compares against these names. A pseudo-field added to ApplyTerrainSources
// has to be listed here as well, or it is not recognised as one. The order here has no effect; the
// calls in ApplyTerrainSources set the order of application.
const char* const kPseudoFields[] = { "heights", "size", "detailResolution", "detailLayers", "treeInstances" };
const int kLargestDetailResolution = 4096;

// Thrown by value and not derived from std::exception, so a handler for standard exceptions does
// not catch it, and the handler here does not catch theirs.
struct Refusal
{
    int line;
    std::string reason;
};

// Being noreturn lets the readers go straight on after a failed check: the code below a Refuse
// call can rely on the condition having held.
[[noreturn]] void Refuse(int line, const std::string& reason)
{
    throw Refusal{ line, reason };
}

float Float(const DescribedValue& value, const char* what)
{
    // Stays null unless the value is a number. The check below tests the kind first, so the null
    // pointer is not dereferenced.
    char* end = nullptr;
    const float number = value.kind == DescribedValue::kNumber ? std::strtof(value.text.c_str(), &end) : 0.0f;
    // The whole text must be consumed: "1.5x" stops at the x and is refused. The finiteness test
    // catches "1e50", which overflows a float to infinity, and the "inf" and "nan" that strtof
    // accepts.
    if (value.kind != DescribedValue::kNumber || end == value.text.c_str() || *end != '\0' || !std::isfinite(number))
        Refuse(value.line, std::string(what) + " is not a finite number");
    return number;
}

int Int(const DescribedValue& value, const char* what)
{
    char* end = nullptr;
    // Read in 64 bits so that a value too large for an int can still be compared; one too large
    // even for that saturates and fails the range test. Base 10 makes "010" ten, and "1.5" is
    // refused at its point.
    const long long number = value.kind == DescribedValue::kNumber ? std::strtoll(value.text.c_str(), &end, 10) : 0;
    if (value.kind != DescribedValue::kNumber || end == value.text.c_str() || *end != '\0' || number < -2147483647LL ||
        number > 2147483647LL)
        Refuse(value.line, std::string(what) + " is not a whole number");
    return static_cast<int>(number);
}

// Returns a reference into the description, so the items live as long as the described value does.
// Callers may index up to count - 1 without further checks.
const std::vector<DescribedValue>& Tuple(const DescribedValue& value, size_t count, const char* form)
{
    if (value.kind != DescribedValue::kTuple || value.items.size() != count)
        Refuse(value.line, std::string("expected ") + form);
    return value.items;
}

Vector3f Vector(const DescribedValue& value, const char* what)
{
    // The temporary string behind c_str() lasts until the end of this full expression, which
    // covers the call that reads it.
    const std::vector<DescribedValue>& items = Tuple(value, 3, (std::string(what) + " as (x, y, z)").c_str());
    return Vector3f(Float(items[0], what), Float(items[1], what), Float(items[2], what));
}

// Returns an int rather than a byte because the range is tested after Int has parsed the number;
// 256 is refused instead of wrapping to 0.
int Byte(const DescribedValue& value, const char* what)
{
    const int number = Int(value, what);
    if (number < 0 || number > 255)
        Refuse(value.line, std::string(what) + " " + std::to_string(number) + " is outside 0..255");
    return number;
}

ColorRGBA32 Colour(const DescribedValue& value, const char* what)
{
    const std::vector<DescribedValue>& items = Tuple(value, 4, (std::string(what) + " as (r, g, b, a)").c_str());
    return ColorRGBA32(Byte(items[0], what), Byte(items[1], what), Byte(items[2], what), Byte(items[3], what));
}

// Takes the first assignment whose full path text matches and ignores later ones. It works for
// serialized paths too, which is how the preload list is looked up. Null means the description
// does not mention the field.
const DescribedValue* FindPseudoField(const ObjectDescription& description, const char* name)
{
    for (const FieldAssignment& field : description.fields)
        if (field.pathText == name)
            return &field.value;
    return nullptr;
}

// An empty list passes, and the loops over it then do nothing.
const std::vector<DescribedValue>& List(const DescribedValue& value, const char* name)
{
    if (value.kind != DescribedValue::kArray)
        Refuse(value.line, std::string(name) + " is a list [ ... ]");
    return value.items;
}

// ---------------------------------------------------------------- heights and size

void ApplyHeights(Heightmap& map, const DescribedValue& value)
{
    const char* const form =
        "heights = (\"waves\", resolution, base, amplitude, periodsX, periodsZ) or (\"flat\", resolution)";
    // The emptiness test has to precede the look at items[0].
    if (value.kind != DescribedValue::kTuple || value.items.empty() || value.items[0].kind != DescribedValue::kString)
        Refuse(value.line, std::string("expected ") + form);
    const std::string& kind = value.items[0].text;
    const bool waves = kind == "waves";
    if (!waves && kind != "flat")
        Refuse(value.line, "unknown heights '" + kind + "': " + form);
    const std::vector<DescribedValue>& items = Tuple(value, waves ? 6 : 2, form);
    const int resolution = Int(items[1], "the heightmap resolution");
    // Asks the engine whether it would change the resolution, so the accepted values follow
    // Heightmap's own rule: 65 comes back as 65 and passes, while a value that comes back
    // different is refused.
    if (Heightmap::GetAdjustedSize(resolution) != resolution)
        Refuse(items[1].line, "the heightmap resolution " + std::to_string(resolution) +
                                  " is not 16 * 2^k + 1 with k from 1 to 8 (33, 65, ..., 4097)");
    // For "flat" all four stay 0, so the formula below yields 0 for each sample and needs no
    // separate branch.
    const float base = waves ? Float(items[2], "the base") : 0.0f;
    const float amplitude = waves ? Float(items[3], "the amplitude") : 0.0f;
    const float periodsX = waves ? Float(items[4], "periodsX") : 0.0f;
    const float periodsZ = waves ? Float(items[5], "periodsZ") : 0.0f;

    // The world size is carried over the change of resolution. A described size replaces it later,
    // in ApplyTerrainSources.
    const Vector3f size = map.GetSize();
    map.SetResolution(resolution);
    map.SetSize(size);
    const int w = map.GetWidth(), h = map.GetHeight();
    std::vector<float> heights(static_cast<size_t>(w) * h);
    const float twoPi = 6.28318530717958647692f;
    // Dividing by w - 1 puts the last sample at the end of the last period. With w = 33, periodsX
    // = 1 and y = 0, sample x = 8 is at 8 / 32 of a turn, where the sine is 1, and gets base +
    // amplitude.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            heights[static_cast<size_t>(y) * w + x] =
                base + amplitude * std::sin(twoPi * periodsX * float(x) / float(w - 1)) *
                           std::cos(twoPi * periodsZ * float(y) / float(h - 1));
    map.SetHeights(0, 0, w, h, heights.data(), false);
}

// ---------------------------------------------------------------- details

void ApplyDetailResolution(DetailDatabase& details, const DescribedValue& value)
{
    const std::vector<DescribedValue>& items = Tuple(value, 2, "detailResolution = (resolution, perPatch)");
    const int resolution = Int(items[0], "the detail resolution");
    const int perPatch = Int(items[1], "the detail resolution per patch");
    // Tested before the resolution because perPatch is the divisor in the next check, and a 0 must
    // not get that far.
    if (perPatch < DetailDatabase::kMinPatchSamples || perPatch > DetailDatabase::kMaxPatchSamples)
        Refuse(items[1].line, "the detail resolution per patch " + std::to_string(perPatch) + " is outside 8..1000");
    // With perPatch 16, 96 passes as 6 patches a side, while 100 leaves a remainder of 4 and is
    // refused.
    if (resolution < perPatch || resolution > kLargestDetailResolution || resolution % perPatch != 0)
        Refuse(items[0].line, "the detail resolution " + std::to_string(resolution) + " is not a multiple of " +
                                  std::to_string(perPatch) + " up to " + std::to_string(kLargestDetailResolution));
    details.SetDetailResolution(resolution, perPatch);
}

void ApplyDetailLayers(DetailDatabase& details, const DescribedValue& value)
{
    for (const DescribedValue& item : List(value, "detailLayers"))
    {
        const std::vector<DescribedValue>& items = Tuple(item, 6, "a detail layer as (layer, x, y, width, height, count)");
        const int layer = Int(items[0], "the detail layer");
        const int x = Int(items[1], "x"), y = Int(items[2], "y");
        const int width = Int(items[3], "the width"), height = Int(items[4], "the height");
        const int count = Byte(items[5], "the detail count");
        // Counts the prototypes already in the database, so the serialized fields must have been
        // read into the terrain before this runs.
        const int prototypes = static_cast<int>(details.GetDetailPrototypes().size());
        if (layer < 0 || layer >= prototypes)
            Refuse(items[0].line, "the detail layer " + std::to_string(layer) + " has no prototype (the terrain has " +
                                      std::to_string(prototypes) + ")");
        // Refused before the casts to size_t below, where -1 would turn into an enormous count. A
        // width or height of 0 is let through.
        if (width < 0 || height < 0)
            Refuse(item.line, "the detail rectangle has a negative size");
        // SetLayers takes one count per cell, so the single described count is repeated: a 4 x 3
        // rectangle of count 5 passes twelve fives.
        const std::vector<int> counts(static_cast<size_t>(width) * static_cast<size_t>(height), count);
        if (!details.SetLayers(x, y, width, height, layer, counts.data()))
            Refuse(item.line, "the detail database refuses the rectangle");
    }
}

// The textures of the prototypes, when each has one.
void FillPreloadList(DetailDatabase& details)
{
    std::vector<Texture2D*> textures;
    details.BuildPrototypeGeometry(textures);
    std::vector<PPtr<Texture2D> > list;
    for (Texture2D* texture : textures)
    {
        // One prototype without a texture empties the whole list: for textures A, null, B the A
        // already added is dropped again and B is not reached.
        if (texture == nullptr)
        {
            list.clear();
            break;
        }
        list.push_back(PPtr<Texture2D>(texture));
    }
    details.SetPreloadTextureAtlasData(list);
}

// ---------------------------------------------------------------- trees

int TreeIndex(const TreeDatabase& trees, const DescribedValue& value)
{
    // The index is checked against the prototypes in the database, so with 3 prototypes 0 to 2
    // pass.
    const int index = Int(value, "the tree prototype index");
    const int prototypes = static_cast<int>(trees.GetTreePrototypes().size());
    if (index < 0 || index >= prototypes)
        Refuse(value.line, "the tree prototype index " + std::to_string(index) + " has no prototype (the terrain has " +
                               std::to_string(prototypes) + ")");
    return index;
}

// Reads the corners of a tree grid, which is why the message speaks of a grid. Both 0 and 1 are
// allowed, and the message quotes the number as it was written.
float Fraction(const DescribedValue& value, const char* what)
{
    const float number = Float(value, what);
    if (number < 0.0f || number > 1.0f)
        Refuse(value.line, "the grid is larger than the terrain: " + std::string(what) + " " + value.text +
                               " is outside 0..1");
    return number;
}

void ApplyTreeInstances(TreeDatabase& trees, const DescribedValue& value)
{
    for (const DescribedValue& item : List(value, "treeInstances"))
    {
        // A leading string marks a grid, since a single tree starts with its position tuple.
        // Whatever is not a tuple falls through to the second Tuple call and is refused there.
        if (item.kind == DescribedValue::kTuple && !item.items.empty() && item.items[0].kind == DescribedValue::kString)
        {
            const std::vector<DescribedValue>& items = Tuple(
                item, 10, "(\"grid\", index, countX, countZ, x0, z0, x1, z1, widthScale, heightScale)");
            if (items[0].text != "grid")
                Refuse(item.line, "unknown tree source '" + items[0].text + "'");
            // One instance serves the whole grid: the loops change its x and z only, so index,
            // scales and the default colours are shared by all its trees.
            TreeInstance tree;
            tree.index = TreeIndex(trees, items[1]);
            const int countX = Int(items[2], "countX"), countZ = Int(items[3], "countZ");
            // The cap of 1000 a side limits one grid entry to a million trees.
            if (countX < 1 || countZ < 1 || countX > 1000 || countZ > 1000)
                Refuse(item.line, "a tree grid has 1 to 1000 trees a side");
            const float x0 = Fraction(items[4], "x0"), z0 = Fraction(items[5], "z0");
            const float x1 = Fraction(items[6], "x1"), z1 = Fraction(items[7], "z1");
            tree.widthScale = Float(items[8], "widthScale");
            tree.heightScale = Float(items[9], "heightScale");
            for (int j = 0; j < countZ; ++j)
                for (int i = 0; i < countX; ++i)
                {
                    // Both ends are included: countX = 5 from 0.1 to 0.9 steps by 0.8 / 4, so i =
                    // 1 stands at 0.3. A count of 1 is handled apart because it would divide 0 by
                    // 0. If x1 is below x0 the row simply runs backwards.
                    tree.position.x = countX == 1 ? x0 : x0 + (x1 - x0) * float(i) / float(countX - 1);
                    tree.position.z = countZ == 1 ? z0 : z0 + (z1 - z0) * float(j) / float(countZ - 1);
                    trees.AddTree(tree);
                }
            continue;
        }
        const std::vector<DescribedValue>& items = Tuple(
            item, 6, "a tree as ((x, y, z), widthScale, heightScale, (r, g, b, a), (r, g, b, a), index) or a grid");
        TreeInstance tree;
        tree.position = Vector(items[0], "the tree position");
        tree.widthScale = Float(items[1], "widthScale");
        tree.heightScale = Float(items[2], "heightScale");
        tree.color = Colour(items[3], "the colour");
        tree.lightmapColor = Colour(items[4], "the lightmap colour");
        tree.index = TreeIndex(trees, items[5]);
        trees.AddTree(tree);
    }
}

// ---------------------------------------------------------------- alpha maps

void CheckAlphaMaps(const TerrainData& terrain, const ObjectDescription& description,
                    const DescribedObjectLookup& describedObject)
{
    const SplatDatabase& splats = terrain.GetSplatDatabase();
    const size_t layers = splats.GetSplatPrototypes().size();
    // Four layers share a map, rounded up: 5 layers give (5 + 3) / 4 = 2 maps, 4 give 1 and 0 give
    // 0.
    const size_t needed = (layers + 3) / 4;
    const std::vector<PPtr<Texture2D> >& maps = splats.GetAlphaTextures();
    // Needed for its line numbers alone; the maps themselves come from the splat database. With
    // several such assignments the last one is used.
    const FieldAssignment* listed = nullptr;
    for (const FieldAssignment& field : description.fields)
        if (field.pathText == "m_SplatDatabase.m_AlphaTextures")
            listed = &field;
    const int listLine = listed != nullptr ? listed->line : description.line;
    // Fewer maps than needed is an error, more is not, but the loop below checks the surplus ones
    // too.
    if (maps.size() < needed)
        Refuse(listLine, "an alpha map is missing: " + std::to_string(layers) + " splat layers need " +
                             std::to_string(needed) + " alpha maps, the terrain lists " + std::to_string(maps.size()));
    const int resolution = splats.GetAlphamapResolution();
    for (size_t i = 0; i < maps.size(); ++i)
    {
        // Points at the map's own entry when the list has one at this index, otherwise at the list
        // or the terrain.
        const int line =
            listed != nullptr && i < listed->value.items.size() ? listed->value.items[i].line : listLine;
        const ObjectDescription* map = describedObject(maps[i].GetInstanceID());
        if (map == nullptr)
            Refuse(line, "alpha map " + std::to_string(i) + " is missing");
        if (map->className != "Texture2D")
            Refuse(line, "alpha map " + std::to_string(i) + " is a " + map->className + ", not a Texture2D");
        // A throwaway texture is filled from the map's description to learn the size the picture
        // really has. The deleter destroys it on each way out of the loop body, including a thrown
        // Refusal.
        std::unique_ptr<Object, void (*)(Object*)> texture(
            Object::ProduceObject(ClassID(Texture2D), 0, nullptr, kCreateObjectDefault), &DestroySingleObject);
        texture->Reset();
        std::string reason;
        int sourceLine = map->line;
        // The refusal is reported at the terrain's line, not at sourceLine; the reason text
        // carries what went wrong in the map.
        if (!FillTextureFromSource(static_cast<Texture2D&>(*texture), *map, reason, sourceLine))
            Refuse(line, "alpha map " + std::to_string(i) + ": " + reason);
        const Texture2D& made = static_cast<Texture2D&>(*texture);
        if (made.GetDataWidth() != resolution || made.GetDataHeight() != resolution)
            Refuse(line, "alpha map " + std::to_string(i) + " '" + map->name + "' is " +
                             std::to_string(made.GetDataWidth()) + " x " + std::to_string(made.GetDataHeight()) +
                             ", not the alpha-map resolution " + std::to_string(resolution));
    }
}
} // namespace

// Matches a whole, unindexed name: "size" is a pseudo-field, but "size[0]" or a "size" nested in
// another field is not.
bool IsTerrainSourceField(const FieldAssignment& field)
{
    if (field.path.size() != 1 || !field.path[0].indices.empty())
        return false;
    for (const char* name : kPseudoFields)
        if (field.path[0].field == name)
            return true;
    return false;
}

void PrepareTerrainData(TerrainData& terrain)
{
    // Belongs before the described fields are read, so that what they say comes after this
    // default.
    terrain.GetHeightmap().SetResolution(0);
}

bool ApplyTerrainSources(TerrainData& terrain, const ObjectDescription& description,
                         const DescribedObjectLookup& describedObject, std::string& reason, int& line)
{
    try
    {
        // Comes first and takes the terrain as const, so a bad alpha map is refused before
        // anything in the terrain has changed.
        CheckAlphaMaps(terrain, description, describedObject);
        Heightmap& map = terrain.GetHeightmap();
        if (const DescribedValue* heights = FindPseudoField(description, "heights"))
            ApplyHeights(map, *heights);
        // Follows the heights, since ApplyHeights puts the previous size back. Both precede the
        // trees, which are set on the finished surface.
        if (const DescribedValue* size = FindPseudoField(description, "size"))
            map.SetSize(Vector(*size, "the size"));
        DetailDatabase& details = terrain.GetDetailDatabase();
        // The resolution is settled before the layers, because their rectangles are written into
        // the grid it defines.
        if (const DescribedValue* resolution = FindPseudoField(description, "detailResolution"))
            ApplyDetailResolution(details, *resolution);
        if (const DescribedValue* layers = FindPseudoField(description, "detailLayers"))
            ApplyDetailLayers(details, *layers);
        if (const DescribedValue* trees = FindPseudoField(description, "treeInstances"))
            ApplyTreeInstances(terrain.GetTreeDatabase(), *trees);
        // A described list wins even when it is empty; what counts is that the assignment exists.
        if (FindPseudoField(description, "m_DetailDatabase.m_PreloadTextureAtlasData") == nullptr)
            FillPreloadList(details);
    }
    catch (const Refusal& refusal)
    {
        reason = refusal.reason;
        line = refusal.line;
        return false;
    }
    return true;
}
