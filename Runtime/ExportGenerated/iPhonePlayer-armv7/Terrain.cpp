// Internal calls of terrains: the terrain data asset, the handles of the
// native terrain, detail and tree renderers, the terrain collider, the wind
// zone and the tree component.
//
// The renderer handles hold the native renderer's address in their first
// field; a cleared handle (after Dispose or Cleanup), like a missing
// receiver or camera, raises the null-reference exception. Every area call
// checks its rectangle in 64 bits and its array's shape before anything is
// read or written. Records holding references (the tree renderer's
// arguments, the prototype classes) are read and written at the field
// offsets the runtime gives; the tree record crosses as one block.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/Terrain.generated.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Graphics/Heightmap/TerrainCollider.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Runtime/Terrain/Wind.h"

namespace
{
// The one message for every refused area or array shape here, so detail layers and alpha maps
// report it as well as heights.
const char kOutOfBoundsHeights[] = "Trying to access out-of-bounds terrain height information.";
// The tree renderer takes at most this many lights.
const int kMaxTreeLights = 16;

// Setters such as Internal_SetHeights resolve their receiver through this first, so a missing
// receiver is reported ahead of a bad rectangle or array.
TerrainData& Data(MonoObject* self)
{
    return ScriptingWrapperToReceiver<TerrainData>(self);
}

// The cast is unchecked: an entry point must name the same T that its class's constructor call
// stored in the handle, or the address is read as the wrong type.
template<class T> T& Handle(MonoObject* self)
{
    return *static_cast<T*>(ScriptingObjectToNativeHandle(self));
}

// A renderer argument's native renderer: none for null or a cleared handle.
TerrainRenderer* OptionalRenderer(MonoObject* renderer)
{
    // A neighbour is allowed to be absent, so this reads the field directly instead of going
    // through Handle, which would raise for a cleared one.
    return renderer != nullptr ? static_cast<TerrainRenderer*>(ScriptingObjectFirstField(renderer)) : nullptr;
}

// Resolves a camera that the call cannot do without. A null argument and a wrapper whose camera is
// gone both end in the same null test.
Camera& RequiredCamera(MonoObject* camera)
{
    Camera* resolved = ScriptingWrapperTo<Camera>(camera);
    // The wrapper itself goes into the exception call, so it can be told which reference failed.
    if (resolved == nullptr)
        RaiseNullReferenceException(camera);
    return *resolved;
}

// The instance ID a reference stands for, 0 for null (a destroyed object
// keeps its ID, which no longer resolves).
int InstanceIDOf(MonoObject* wrapper)
{
    return wrapper != nullptr ? GetScriptingWrapperInstanceID(wrapper) : 0;
}

// Builds the reference from the instance ID without resolving it. A null or destroyed data asset
// therefore raises nothing here; the reference simply resolves to no object when it is
// dereferenced.
PPtr<TerrainData> DataReference(MonoObject* data)
{
    return PPtr<TerrainData>::FromInstanceID(InstanceIDOf(data));
}

// The new native object's address into a handle that has none.
void SetHandle(MonoObject* handle, void* native)
{
    ScriptingObjectFirstField(handle) = native;
}

// ------------------------------------------------------------------ areas

bool ValidRectangle(int x, int y, int width, int height, int64_t gridWidth, int64_t gridHeight)
{
    // The sums are made in 64 bits because x = 2147483647 with width = 1 would overflow an int;
    // here it gives 2147483648, which exceeds the grid and is refused. An empty rectangle may sit
    // on the far edge: on a grid 513 wide, x = 513 with width 0 passes and width 1 does not.
    return x >= 0 && y >= 0 && width >= 0 && height >= 0 && int64_t(x) + width <= gridWidth &&
           int64_t(y) + height <= gridHeight;
}

// An array of exactly these lengths, dimension 0 first.
bool ArrayOfShape(MonoArray* array, std::initializer_list<int> shape)
{
    // Three slots are the most the runtime can be asked to fill, so the rank is tested against 3
    // before the lengths are fetched.
    int lengths[3] = { 0, 0, 0 };
    const int rank = static_cast<int>(shape.size());
    if (rank > 3 || !GetScriptingArrayLengths(array, rank, lengths))
        return false;
    // Lengths are compared by position, not by total. For the shape { 2, 3 } an array [2,3]
    // passes, while [3,2] fails although it also holds six elements.
    int i = 0;
    for (int expected : shape)
        if (lengths[i++] != expected)
            return false;
    return true;
}

// Shared by GetHeights and SetHeights, so reading and writing accept exactly the same rectangles.
void RequireHeightArea(const Heightmap& heightmap, int x, int y, int width, int height)
{
    if (!ValidRectangle(x, y, width, height, heightmap.GetWidth(), heightmap.GetHeight()))
        RaiseZorvaException("%s", kOutOfBoundsHeights);
}

// Rows come first: dimension 0 is the height and dimension 1 the width, the same layout GetHeights
// returns. An array read with GetHeights can thus be written back over the same rectangle.
void RequireHeightArray(MonoArray* heights, int width, int height)
{
    // A null array is a null reference, not a shape error, so it has to be tested before the
    // lengths are asked for.
    if (heights == nullptr)
        RaiseNullReferenceExceptionFormat("%s", "");
    if (!ArrayOfShape(heights, { height, width }))
        RaiseZorvaException("%s", kOutOfBoundsHeights);
}

// Common body of the immediate and the delayed height call. It checks the area, then the array,
// writes the block in one call and, for an immediate write only, moves the trees to the new
// ground.
void SetHeights(MonoObject* self, int xBase, int yBase, int width, int height, MonoArray* heights, bool delayLod)
{
    TerrainData& data = Data(self);
    Heightmap& heightmap = data.GetHeightmap();
    // Both checks come before the write, so a refused call leaves the heightmap as it was.
    RequireHeightArea(heightmap, xBase, yBase, width, height);
    RequireHeightArray(heights, width, height);
    // An empty array has no element 0 to take the address of, so an empty rectangle gives null and
    // ends the call below with nothing written and no trees moved.
    const float* values = width > 0 && height > 0 ? &GetScriptingArrayElement<float>(heights, 0) : nullptr;
    if (values == nullptr)
        return;
    heightmap.SetHeights(xBase, yBase, width, height, values, delayLod);
    // Tree heights depend on the ground, so an immediate write recalculates them at once. A
    // delayed write skips this, which spares the work on each of a series of writes;
    // RecalculateTreePositions is the entry point that runs it on its own.
    if (!delayLod)
        data.GetTreeDatabase().RecalculateTreePositions();
}

void RequireAlphamapArea(const SplatDatabase& splats, int x, int y, int width, int height)
{
    // Alpha maps are square, so one resolution bounds both directions.
    const int side = splats.GetAlphamapResolution();
    if (!ValidRectangle(x, y, width, height, side, side))
        RaiseZorvaException("%s", kOutOfBoundsHeights);
}

// Detail areas past the grid are cut by the database; only negative sizes
// and arrays too short for the rectangle are refused.
void RequireDetailSizes(int width, int height)
{
    // Zero is allowed; the callers return an empty array or leave without writing.
    if (width < 0 || height < 0)
        RaiseZorvaException("%s", kOutOfBoundsHeights);
}

// ------------------------------------------------------------------ records

// A field's offset from the start of the class's object, or -1.
int ObjectFieldOffset(MonoClass* klass, const char* field)
{
    // Both a missing class and a missing field come out as -1, which Find treats as failure. Real
    // offsets are never negative.
    MonoClassField* found = klass != nullptr ? mono_class_get_field_from_name(klass, field) : nullptr;
    return found != nullptr ? static_cast<int>(mono_field_get_offset(found)) : -1;
}

// The offsets of a class's fields, looked up once per class.
template<int N> struct FieldOffsets
{
    // Stays null until a lookup has succeeded. The offsets hold nothing usable before that, so
    // they are read only after Find has returned true.
    MonoClass* klass = nullptr;
    int offsets[N];

    // Fills the offsets in the order of the names, so callers index them by position. The shift is
    // subtracted from each one: 0 for fields of an object, the size of the object header for a
    // value type reached through a pointer to its bare data.
    bool Find(MonoClass* wanted, const char* const (&names)[N], int shift)
    {
        // Has to come before the comparison below: a table not yet filled has a null klass too,
        // and a missing class would otherwise pass as already found.
        if (wanted == nullptr)
            return false;
        if (wanted == klass)
            return true;
        for (int i = 0; i < N; ++i)
        {
            const int offset = ObjectFieldOffset(wanted, names[i]);
            // One missing field fails the whole lookup, since a record read with a partial table
            // would mix up its values.
            if (offset < 0)
                return false;
            offsets[i] = offset - shift;
        }
        // Remembered last, after all N fields were found, so a class that lacks a field is never
        // taken as looked up.
        klass = wanted;
        return true;
    }
};

// The copy goes through memcpy because the address is just bytes plus an offset: this needs no
// alignment and breaks no aliasing rule. T must be a plain type whose size equals the managed
// field's.
template<class T> T ReadAt(const void* data, int offset)
{
    T value;
    memcpy(&value, static_cast<const char*>(data) + offset, sizeof(T));
    return value;
}

// For plain values only. It copies sizeof(T) bytes and tells the garbage collector nothing, so
// references go through SetReference instead.
template<class T> void WriteAt(void* data, int offset, const T& value)
{
    memcpy(static_cast<char*>(data) + offset, &value, sizeof(T));
}

// Serves both kinds of record: a managed object with unshifted offsets, and the bare data of
// RenderArguments with shifted ones. Reading a reference needs no write barrier.
MonoObject* ReferenceAt(const void* data, int offset)
{
    return ReadAt<MonoObject*>(data, offset);
}

// Stores through the collector's write barrier, which lets a generational collector notice an
// older object pointing to a younger one. The owner must be the start of the object, because the
// offset is counted from there.
void SetReference(MonoObject* owner, int offset, MonoObject* value)
{
    mono_gc_wbarrier_set_field(owner, reinterpret_cast<char*>(owner) + offset, value);
}

// The table of classes looked up by the Mono manager; the prototype classes and the element types
// of the arrays built here come from it.
const CommonScriptingClasses& Common()
{
    return GetMonoManager().GetCommonClasses();
}

// Declared as not returning, so an offsets function can go straight on to return its table after
// the check: that line is reached only when the lookup succeeded.
[[noreturn]] void RaiseMissingClass(const char* name)
{
    RaiseZorvaException("The engine assembly has no usable %s class.", name);
}

// Every element of a prototype array must exist; checked before any native
// record changes.
int RequirePrototypeArray(MonoArray* array)
{
    // Null is refused rather than taken as an empty list. An empty array passes with a count of 0,
    // and the setters then store an empty prototype list.
    if (array == nullptr)
        RaiseNullReferenceExceptionFormat("%s", "");
    const int count = GetScriptingArrayLength(array);
    for (int i = 0; i < count; ++i)
        if (GetScriptingArrayElement<MonoObject*>(array, i) == nullptr)
            RaiseNullReferenceExceptionFormat("%s", "");
    return count;
}

// The reverse of InstanceIDOf: from an ID to the object it resolves to at this moment, and on to
// that object's wrapper. The stored reference itself stays unchanged.
MonoObject* WrapperOfReference(int instanceID)
{
    return ObjectToScriptingWrapper(PPtr<Object>::FromInstanceID(instanceID).Dereference());
}

// SplatPrototype: texture, tileSize, tileOffset.
const char* const kSplatFields[3] = { "m_Texture", "m_TileSize", "m_TileOffset" };
// Indexed by the position in kSplatFields: 0 is the texture, 1 the tile size, 2 the tile offset.
// The splat getter and setter use these bare numbers, so the names cannot be reordered alone.
FieldOffsets<3> gSplatOffsets;

// Does the lookup on the first call and a single pointer comparison afterwards. An unusable class
// raises, so callers never see an unfilled table.
const FieldOffsets<3>& SplatOffsets()
{
    if (!gSplatOffsets.Find(Common().splatPrototype, kSplatFields, 0))
        RaiseMissingClass("SplatPrototype");
    return gSplatOffsets;
}

// TreePrototype: prefab, bendFactor.
const char* const kTreePrototypeFields[2] = { "m_Prefab", "m_BendFactor" };
// Index 0 is the prefab and index 1 the bend factor; the tree prototype getter and setter rely on
// that order.
FieldOffsets<2> gTreePrototypeOffsets;

// Called by the setter before it copies any native record, so an unusable class raises while
// nothing has changed.
const FieldOffsets<2>& TreePrototypeOffsets()
{
    if (!gTreePrototypeOffsets.Find(Common().treePrototype, kTreePrototypeFields, 0))
        RaiseMissingClass("TreePrototype");
    return gTreePrototypeOffsets;
}

// DetailPrototype, in the managed order.
enum DetailField
{
    // The enumerators count from 0 and serve as indices into both kDetailFields and the offsets,
    // so a new field has to be added at the same position in the enum and in the names.
    kDetailPrototype,
    kDetailTexture,
    kDetailHealthyColor,
    kDetailDryColor,
    kDetailMinWidth,
    kDetailMaxWidth,
    kDetailMinHeight,
    kDetailMaxHeight,
    kDetailNoiseSpread,
    kDetailBendFactor,
    // This field and the next one cross as 32-bit integers, not as an enum or a one-byte boolean.
    kDetailRenderMode,
    kDetailUsePrototypeMesh,
    // Must stay last: its value, 12, sizes the name list and the offset table. An enumerator
    // without a name would leave a null pointer in the list.
    kDetailFieldCount
};
// In the order of DetailField. A swapped pair would still be found without error, and the two
// fields would then silently exchange their values.
const char* const kDetailFields[kDetailFieldCount] = { "m_Prototype", "m_PrototypeTexture", "m_HealthyColor",
                                                        "m_DryColor",  "m_MinWidth",         "m_MaxWidth",
                                                        "m_MinHeight", "m_MaxHeight",        "m_NoiseSpread",
                                                        "m_BendFactor", "m_RenderMode",      "m_UsePrototypeMesh" };
FieldOffsets<kDetailFieldCount> gDetailOffsets;

// Shared by the detail getter and setter, so both directions use the same offsets.
const FieldOffsets<kDetailFieldCount>& DetailOffsets()
{
    if (!gDetailOffsets.Find(Common().detailPrototype, kDetailFields, 0))
        RaiseMissingClass("DetailPrototype");
    return gDetailOffsets;
}

// RenderArguments, a value type: offsets from the start of its data.
enum RenderArgument
{
    // Numbered like DetailField: each value is the index of its name in kRenderArgumentFields. The
    // order need not be the order in memory, since the offsets come from the runtime.
    kArgumentCamera,
    kArgumentLights,
    kArgumentBillboardStart,
    kArgumentTreeDistance,
    kArgumentCrossFadeLength,
    kArgumentMaxMeshTrees,
    kArgumentLayer,
    kArgumentCount
};
// One name for each of the seven enumerators, in their order.
const char* const kRenderArgumentFields[kArgumentCount] = { "m_Camera",          "m_Lights",       "m_BillboardStart",
                                                             "m_TreeDistance",    "m_CrossFadeLength",
                                                             "m_MaxMeshTrees",    "m_Layer" };
FieldOffsets<kArgumentCount> gRenderArgumentOffsets;

const FieldOffsets<kArgumentCount>& RenderArgumentOffsets()
{
    // The class is searched by name and kept after the first success. A null result is not kept,
    // so the next call searches again.
    static MonoClass* klass = nullptr;
    if (klass == nullptr)
        klass = GetMonoManager().FindClassInAssemblies("ZorvaEngine", "RenderArguments");
    // Mono counts a value type's field offsets as if it were boxed, with the object header in
    // front, while Render gets a pointer to the bare data. With the 8-byte header of a 32-bit
    // build, a field reported at 12 lies at 12 - 8 = 4.
    if (!gRenderArgumentOffsets.Find(klass, kRenderArgumentFields, static_cast<int>(sizeof(MonoObject))))
        RaiseMissingClass("RenderArguments");
    return gRenderArgumentOffsets;
}

// A new managed array of one new object per native record, each filled.
template<class Record, class Fill>
MonoArray* BuildPrototypeArray(MonoClass* klass, const std::vector<Record>& records, Fill fill)
{
    // Shared by the three prototype getters, which differ only in the class and in the fill
    // function. No records give an empty array, not null. The class must be the one whose offsets
    // the fill function uses.
    const int count = static_cast<int>(records.size());
    MonoArray* array = CreateScriptingArray(klass, count);
    for (int i = 0; i < count; ++i)
    {
        // Each slot gets an object of its own, so a script that edits one element changes neither
        // its neighbours nor the native record; edits reach the terrain through the matching
        // setter.
        MonoObject* element = NewScriptingObject(klass);
        fill(element, records[static_cast<size_t>(i)]);
        // Stored with the runtime's reference macro rather than a plain write, so the collector
        // learns of the new reference in the array.
        mono_array_setref(array, i, element);
    }
    return array;
}
} // namespace

// ------------------------------------------------------------------ TerrainCollider

extern "C" MonoObject* ZorvaEngine_TerrainCollider_get_terrainData(MonoObject* self)
{
    return ObjectToScriptingWrapper(ScriptingWrapperToReceiver<TerrainCollider>(self).GetTerrainData());
}

// Assigns by instance ID, so null is accepted and leaves the collider with a reference that stands
// for no data.
extern "C" void ZorvaEngine_TerrainCollider_set_terrainData(MonoObject* self, MonoObject* value)
{
    ScriptingWrapperToReceiver<TerrainCollider>(self).SetTerrainData(DataReference(value));
}

// ------------------------------------------------------------------ TerrainRenderer

extern "C" void ZorvaEngine_TerrainRenderer_INTERNAL_CALL_TerrainRenderer(MonoObject* renderer, int, MonoObject* terrainData,
                                                                          Vector3f* position, int lightmapIndex)
{
    // The game object's instance ID is not used by the native renderer.
    if (renderer == nullptr)
        RaiseNullReferenceException();
    // The handle owns this native renderer until Dispose deletes it. The data is passed as a
    // reference, so a terrain data asset that does not resolve raises nothing at this point.
    SetHandle(renderer, new TerrainRenderer(DataReference(terrainData), *position, lightmapIndex));
}

// A second call raises the null-reference exception instead of deleting twice, because Handle
// refuses the field cleared by the first.
extern "C" void ZorvaEngine_TerrainRenderer_Dispose(MonoObject* self)
{
    delete &Handle<TerrainRenderer>(self);
    // Without this the handle would still hold the freed address and the next call on it would use
    // deleted memory.
    SetHandle(self, nullptr);
}

extern "C" void ZorvaEngine_TerrainRenderer_ReloadPrecomputedError(MonoObject* self)
{
    Handle<TerrainRenderer>(self).ReloadPrecomputedError();
}

extern "C" void ZorvaEngine_TerrainRenderer_ReloadBounds(MonoObject* self)
{
    Handle<TerrainRenderer>(self).ReloadBounds();
}

extern "C" void ZorvaEngine_TerrainRenderer_ReloadAll(MonoObject* self)
{
    Handle<TerrainRenderer>(self).ReloadAll();
}

extern "C" void ZorvaEngine_TerrainRenderer_Internal_RenderStep1(MonoObject* self, MonoObject* camera, int maxLod,
                                                                 float pixelError, float baseMapDistance, int)
{
    // The layer matters only to the third step.
    TerrainRenderer& renderer = Handle<TerrainRenderer>(self);
    // The renderer has been resolved before the camera, so with both missing it is the renderer
    // that is reported.
    renderer.RenderStep1(RequiredCamera(camera), maxLod, pixelError, baseMapDistance);
}

// Asks for no camera, unlike steps 1 and 3.
extern "C" void ZorvaEngine_TerrainRenderer_RenderStep2(MonoObject* self)
{
    Handle<TerrainRenderer>(self).RenderStep2();
}

extern "C" void ZorvaEngine_TerrainRenderer_RenderStep3(MonoObject* self, MonoObject* camera, int layer, MonoBoolean castShadows)
{
    TerrainRenderer& renderer = Handle<TerrainRenderer>(self);
    // The managed boolean is a byte, so it is compared with 0 and not with 1: whatever non-zero
    // value arrives counts as true.
    renderer.RenderStep3(&RequiredCamera(camera), layer, castShadows != 0);
}

// Only the receiver must be alive. A null neighbour, or one already disposed, is passed as no
// neighbour, as at the border of a group of terrains.
extern "C" void ZorvaEngine_TerrainRenderer_SetNeighbors(MonoObject* self, MonoObject* left, MonoObject* top, MonoObject* right,
                                                         MonoObject* bottom)
{
    Handle<TerrainRenderer>(self).SetNeighbors(OptionalRenderer(left), OptionalRenderer(top), OptionalRenderer(right),
                                               OptionalRenderer(bottom));
}

extern "C" MonoObject* ZorvaEngine_TerrainRenderer_get_terrainData(MonoObject* self)
{
    // Resolved at the time of the call, so the result follows what the stored reference stands for
    // now.
    return ObjectToScriptingWrapper(Handle<TerrainRenderer>(self).GetTerrainData().Dereference());
}

// Takes the data by instance ID, like the constructor; null is accepted here too.
extern "C" void ZorvaEngine_TerrainRenderer_set_terrainData(MonoObject* self, MonoObject* value)
{
    Handle<TerrainRenderer>(self).SetTerrainData(DataReference(value));
}

extern "C" int ZorvaEngine_TerrainRenderer_get_lightmapIndex(MonoObject* self)
{
    return Handle<TerrainRenderer>(self).GetLightmapIndex();
}

extern "C" void ZorvaEngine_TerrainRenderer_set_lightmapIndex(MonoObject* self, int value)
{
    Handle<TerrainRenderer>(self).SetLightmapIndex(value);
}

extern "C" void ZorvaEngine_TerrainRenderer_SetLightmapSize(MonoObject* self, int)
{
    // The size is not used. The handle is resolved just so that a disposed renderer raises here as
    // it does in the other calls.
    Handle<TerrainRenderer>(self);
}

// ------------------------------------------------------------------ DetailRenderer

extern "C" void ZorvaEngine_DetailRenderer_INTERNAL_CALL_DetailRenderer(MonoObject* renderer, MonoObject* terrainData,
                                                                        Vector3f* position, int lightmapIndex)
{
    // Only the managed handle has to exist. Its native field is not read, as no native renderer
    // has been stored yet.
    if (renderer == nullptr)
        RaiseNullReferenceException();
    SetHandle(renderer, new DetailRenderer(DataReference(terrainData), *position, lightmapIndex));
}

// Follows the same order as the terrain renderer: resolve, delete, clear. The handle must be
// cleared so that a later call raises instead of reaching the deleted renderer.
extern "C" void ZorvaEngine_DetailRenderer_Dispose(MonoObject* self)
{
    delete &Handle<DetailRenderer>(self);
    SetHandle(self, nullptr);
}

extern "C" void ZorvaEngine_DetailRenderer_Render(MonoObject* self, MonoObject* camera, float viewDistance, int layer,
                                                  float density)
{
    // Handle and camera are both resolved before drawing starts, so a missing one raises with
    // nothing drawn.
    DetailRenderer& renderer = Handle<DetailRenderer>(self);
    Camera& drawn = RequiredCamera(camera);
    // NaN counts as 0.
    const float clamped = density > 0.0f ? std::min(density, 1.0f) : 0.0f;
    // The density arrives between 0 and 1: 2.5 becomes 1 and -0.5 becomes 0. The view distance and
    // the layer are passed as given.
    renderer.Render(&drawn, viewDistance, layer, clamped);
}

extern "C" void ZorvaEngine_DetailRenderer_ReloadAllDetails(MonoObject* self)
{
    Handle<DetailRenderer>(self).ReloadAllDetails();
}

extern "C" void ZorvaEngine_DetailRenderer_ReloadDirtyDetails(MonoObject* self)
{
    Handle<DetailRenderer>(self).ReloadDirtyDetails();
}

extern "C" int ZorvaEngine_DetailRenderer_get_lightmapIndex(MonoObject* self)
{
    return Handle<DetailRenderer>(self).GetLightmapIndex();
}

extern "C" void ZorvaEngine_DetailRenderer_set_lightmapIndex(MonoObject* self, int value)
{
    Handle<DetailRenderer>(self).SetLightmapIndex(value);
}

// ------------------------------------------------------------------ TerrainData: construction and users

extern "C" void ZorvaEngine_TerrainData_ctor(MonoObject* self)
{
    // Tested directly because Data cannot be used yet: the managed object has no native terrain
    // data until it is bound further down.
    if (self == nullptr)
        RaiseNullReferenceException();
    TerrainData* data = Object::Produce<TerrainData>();
    // The native object gets its default values and its heightmap resolution before the binding,
    // so the managed object is never tied to one that has not been set up.
    data->Reset();
    data->GetHeightmap().SetResolution(0);
    // From here on Data(self) finds this object; calls made on the wrapper before this line would
    // not.
    BindScriptingWrapper(self, data);
    data->PostLoad(4);
}

// The three user calls need a live terrain data but not a live game object: a user that does not
// resolve is passed on as a null pointer, and TerrainData decides what that means.
extern "C" MonoBoolean ZorvaEngine_TerrainData_HasUser(MonoObject* self, MonoObject* user)
{
    TerrainData& data = Data(self);
    return data.HasUser(ScriptingWrapperTo<GameObject>(user));
}

extern "C" void ZorvaEngine_TerrainData_AddUser(MonoObject* self, MonoObject* user)
{
    TerrainData& data = Data(self);
    data.AddUser(ScriptingWrapperTo<GameObject>(user));
}

extern "C" void ZorvaEngine_TerrainData_RemoveUser(MonoObject* self, MonoObject* user)
{
    TerrainData& data = Data(self);
    data.RemoveUser(ScriptingWrapperTo<GameObject>(user));
}

// ------------------------------------------------------------------ TerrainData: heightmap

extern "C" int ZorvaEngine_TerrainData_get_heightmapWidth(MonoObject* self)
{
    return Data(self).GetHeightmap().GetWidth();
}

extern "C" int ZorvaEngine_TerrainData_get_heightmapHeight(MonoObject* self)
{
    return Data(self).GetHeightmap().GetHeight();
}

// Reads the width, so the resolution and the width reported to scripts are the same number.
extern "C" int ZorvaEngine_TerrainData_get_heightmapResolution(MonoObject* self)
{
    return Data(self).GetHeightmap().GetWidth();
}

// The value is passed on as given. GetAdjustedSize is the separate call that returns the size the
// heightmap would use for a request.
extern "C" void ZorvaEngine_TerrainData_set_heightmapResolution(MonoObject* self, int value)
{
    Data(self).GetHeightmap().SetResolution(value);
}

// Returns the vector by value, whereas the INTERNAL_ accessors write through a pointer supplied by
// the caller.
extern "C" Vector3f ZorvaEngine_TerrainData_get_heightmapScale(MonoObject* self)
{
    return Data(self).GetHeightmap().GetScale();
}

extern "C" void ZorvaEngine_TerrainData_INTERNAL_get_size(MonoObject* self, Vector3f* value)
{
    *value = Data(self).GetHeightmap().GetSize();
}

extern "C" void ZorvaEngine_TerrainData_INTERNAL_set_size(MonoObject* self, Vector3f* value)
{
    Data(self).GetHeightmap().SetSize(*value);
}

// Takes whole sample indices, while the interpolated calls take floating-point positions. The
// range is left to the heightmap; no area check is made at this level.
extern "C" float ZorvaEngine_TerrainData_GetHeight(MonoObject* self, int x, int y)
{
    return Data(self).GetHeightmap().GetHeight(x, y);
}

extern "C" float ZorvaEngine_TerrainData_GetInterpolatedHeight(MonoObject* self, float x, float y)
{
    return Data(self).GetHeightmap().GetInterpolatedHeight(x, y);
}

// The result is indexed [y, x] relative to the base: width 3 and height 2 give a [2,3] array whose
// element [0,0] is the sample at (xBase, yBase).
extern "C" MonoArray* ZorvaEngine_TerrainData_GetHeights(MonoObject* self, int xBase, int yBase, int width, int height)
{
    // Runs before the receiver is resolved, so a negative base is reported even when the terrain
    // data is missing as well.
    if (xBase < 0 || yBase < 0)
        RaiseZorvaException("%s", kOutOfBoundsHeights);
    const Heightmap& heightmap = Data(self).GetHeightmap();
    RequireHeightArea(heightmap, xBase, yBase, width, height);
    // Created after the area check, so the array is never larger than the heightmap and its
    // lengths are never negative.
    MonoArray* heights = CreateScripting2DArray(height, width, Common().floatSingle);
    // The native side fills the array as one block, which works because a managed
    // multi-dimensional array is contiguous with the last index running fastest: in a [2,3] array,
    // element [1,2] is number 1 * 3 + 2 = 5. An empty array has no first element and is returned
    // as it is.
    if (width > 0 && height > 0)
        heightmap.GetHeights(xBase, yBase, width, height, &GetScriptingArrayElement<float>(heights, 0));
    return heights;
}

extern "C" void ZorvaEngine_TerrainData_Internal_SetHeights(MonoObject* self, int xBase, int yBase, int width, int height,
                                                            MonoArray* heights)
{
    SetHeights(self, xBase, yBase, width, height, heights, false);
}

// The fast path for repeated edits: it takes the same checks as the immediate call but leaves the
// level-of-detail work and the tree heights for later. ComputeDelayedLod then catches up on the
// patches.
extern "C" void ZorvaEngine_TerrainData_Internal_SetHeightsDelayLOD(MonoObject* self, int xBase, int yBase, int width,
                                                                    int height, MonoArray* heights)
{
    SetHeights(self, xBase, yBase, width, height, heights, true);
}

// Follows a series of delayed height writes. The heightmap recomputes the patches they invalidated
// and lists them; the list goes back to the script as an int array.
extern "C" MonoArray* ZorvaEngine_TerrainData_ComputeDelayedLod(MonoObject* self)
{
    TerrainData& data = Data(self);
    std::vector<int> patches;
    data.GetHeightmap().RecomputeInvalidPatches(patches);
    // With nothing to recompute, a null pointer and length 0 are passed, so no element address is
    // needed.
    return CreateScriptingArrayFromData(patches.empty() ? nullptr : patches.data(), static_cast<int>(patches.size()),
                                        Common().int32);
}

extern "C" float ZorvaEngine_TerrainData_GetSteepness(MonoObject* self, float x, float y)
{
    return Data(self).GetHeightmap().GetSteepness(x, y);
}

extern "C" Vector3f ZorvaEngine_TerrainData_GetInterpolatedNormal(MonoObject* self, float x, float y)
{
    return Data(self).GetHeightmap().GetInterpolatedNormal(x, y);
}

extern "C" int ZorvaEngine_TerrainData_GetAdjustedSize(MonoObject* self, int size)
{
    // The result does not depend on the receiver, since the function is static; this line makes a
    // missing receiver raise as in the other calls.
    Data(self);
    return Heightmap::GetAdjustedSize(size);
}

// ------------------------------------------------------------------ TerrainData: details

extern "C" float ZorvaEngine_TerrainData_get_wavingGrassStrength(MonoObject* self)
{
    return Data(self).GetDetailDatabase().GetWavingGrassStrength();
}

extern "C" void ZorvaEngine_TerrainData_set_wavingGrassStrength(MonoObject* self, float value)
{
    Data(self).GetDetailDatabase().SetWavingGrassStrength(value);
}

extern "C" float ZorvaEngine_TerrainData_get_wavingGrassAmount(MonoObject* self)
{
    return Data(self).GetDetailDatabase().GetWavingGrassAmount();
}

extern "C" void ZorvaEngine_TerrainData_set_wavingGrassAmount(MonoObject* self, float value)
{
    Data(self).GetDetailDatabase().SetWavingGrassAmount(value);
}

extern "C" float ZorvaEngine_TerrainData_get_wavingGrassSpeed(MonoObject* self)
{
    return Data(self).GetDetailDatabase().GetWavingGrassSpeed();
}

extern "C" void ZorvaEngine_TerrainData_set_wavingGrassSpeed(MonoObject* self, float value)
{
    Data(self).GetDetailDatabase().SetWavingGrassSpeed(value);
}

extern "C" void ZorvaEngine_TerrainData_INTERNAL_get_wavingGrassTint(MonoObject* self, ColorRGBAf* value)
{
    *value = Data(self).GetDetailDatabase().GetWavingGrassTint();
}

extern "C" void ZorvaEngine_TerrainData_INTERNAL_set_wavingGrassTint(MonoObject* self, ColorRGBAf* value)
{
    Data(self).GetDetailDatabase().SetWavingGrassTint(*value);
}

// The detail grid is square, so width, height and resolution all return the same number.
extern "C" int ZorvaEngine_TerrainData_get_detailWidth(MonoObject* self)
{
    return Data(self).GetDetailDatabase().GetResolution();
}

extern "C" int ZorvaEngine_TerrainData_get_detailHeight(MonoObject* self)
{
    return Data(self).GetDetailDatabase().GetResolution();
}

extern "C" int ZorvaEngine_TerrainData_get_detailResolution(MonoObject* self)
{
    return Data(self).GetDetailDatabase().GetResolution();
}

extern "C" int ZorvaEngine_TerrainData_get_detailResolutionPerPatch(MonoObject* self)
{
    return Data(self).GetDetailDatabase().GetPatchSamples();
}

// Grid resolution and patch size are set in one call, so the database gets to see the two values
// together.
extern "C" void ZorvaEngine_TerrainData_SetDetailResolution(MonoObject* self, int detailResolution, int resolutionPerPatch)
{
    Data(self).GetDetailDatabase().SetDetailResolution(detailResolution, resolutionPerPatch);
}

extern "C" void ZorvaEngine_TerrainData_ResetDirtyDetails(MonoObject* self)
{
    Data(self).GetDetailDatabase().ResetDirtyDetails();
}

// Covers both kinds of prototypes, details first and then trees; the splat prototypes are not part
// of it.
extern "C" void ZorvaEngine_TerrainData_RefreshPrototypes(MonoObject* self)
{
    TerrainData& data = Data(self);
    data.GetDetailDatabase().RefreshPrototypes();
    data.GetTreeDatabase().RefreshPrototypes();
}

extern "C" MonoArray* ZorvaEngine_TerrainData_get_detailPrototypes(MonoObject* self)
{
    TerrainData& data = Data(self);
    const FieldOffsets<kDetailFieldCount>& fields = DetailOffsets();
    // Points into the global offset table, which outlives the call, so the fill function below can
    // capture the pointer by value.
    const int* at = fields.offsets;
    return BuildPrototypeArray(fields.klass, data.GetDetailDatabase().GetDetailPrototypes(),
                               [at](MonoObject* element, const DetailPrototype& record) {
                                   // Prefab and texture are stored as wrappers through the write
                                   // barrier; the fields after them are plain values and are
                                   // copied directly.
                                   SetReference(element, at[kDetailPrototype], WrapperOfReference(record.prototype.GetInstanceID()));
                                   SetReference(element, at[kDetailTexture],
                                                WrapperOfReference(record.prototypeTexture.GetInstanceID()));
                                   WriteAt(element, at[kDetailHealthyColor], record.healthyColor);
                                   WriteAt(element, at[kDetailDryColor], record.dryColor);
                                   WriteAt(element, at[kDetailMinWidth], record.minWidth);
                                   WriteAt(element, at[kDetailMaxWidth], record.maxWidth);
                                   WriteAt(element, at[kDetailMinHeight], record.minHeight);
                                   WriteAt(element, at[kDetailMaxHeight], record.maxHeight);
                                   WriteAt(element, at[kDetailNoiseSpread], record.noiseSpread);
                                   WriteAt(element, at[kDetailBendFactor], record.bendFactor);
                                   // The conversion fixes the size: WriteAt copies as many bytes
                                   // as its argument type has, and the managed field takes four.
                                   // Passing the native member directly would tie the copy to its
                                   // own type.
                                   WriteAt(element, at[kDetailRenderMode], int32_t(record.renderMode));
                                   WriteAt(element, at[kDetailUsePrototypeMesh], int32_t(record.usePrototypeMesh));
                               });
}

extern "C" void ZorvaEngine_TerrainData_set_detailPrototypes(MonoObject* self, MonoArray* value)
{
    TerrainData& data = Data(self);
    // The array, its elements and the class are all checked before the first record is touched, so
    // a refused array leaves the old prototypes in place.
    const int count = RequirePrototypeArray(value);
    const int* at = DetailOffsets().offsets;
    DetailDatabase& details = data.GetDetailDatabase();
    // Each record keeps what the managed class does not carry (its lightmap
    // factor, its geometry); new ones start as the engine's defaults.
    std::vector<DetailPrototype> records = details.GetDetailPrototypes();
    // Records are matched by index. With three stored and five given, 0 to 2 keep their
    // native-only values and 3 and 4 start from defaults; with two given, the third is dropped.
    // Reordering the managed array therefore does not move the native-only values along.
    records.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        MonoObject* element = GetScriptingArrayElement<MonoObject*>(value, i);
        DetailPrototype& record = records[static_cast<size_t>(i)];
        // Stored by instance ID, so a null reference becomes 0 and a destroyed prefab is no error.
        record.prototype = PPtr<GameObject>::FromInstanceID(InstanceIDOf(ReferenceAt(element, at[kDetailPrototype])));
        record.prototypeTexture = PPtr<Texture2D>::FromInstanceID(InstanceIDOf(ReferenceAt(element, at[kDetailTexture])));
        record.healthyColor = ReadAt<ColorRGBAf>(element, at[kDetailHealthyColor]);
        record.dryColor = ReadAt<ColorRGBAf>(element, at[kDetailDryColor]);
        record.minWidth = ReadAt<float>(element, at[kDetailMinWidth]);
        record.maxWidth = ReadAt<float>(element, at[kDetailMaxWidth]);
        record.minHeight = ReadAt<float>(element, at[kDetailMinHeight]);
        record.maxHeight = ReadAt<float>(element, at[kDetailMaxHeight]);
        record.noiseSpread = ReadAt<float>(element, at[kDetailNoiseSpread]);
        record.bendFactor = ReadAt<float>(element, at[kDetailBendFactor]);
        record.renderMode = ReadAt<int32_t>(element, at[kDetailRenderMode]);
        record.usePrototypeMesh = ReadAt<int32_t>(element, at[kDetailUsePrototypeMesh]);
    }
    // The loop worked on a copy, so the database receives the finished list in one step and never
    // holds a half-updated one.
    details.SetDetailPrototypes(records);
}

extern "C" MonoArray* ZorvaEngine_TerrainData_GetSupportedLayers(MonoObject* self, int xBase, int yBase, int totalWidth,
                                                                 int totalHeight)
{
    const DetailDatabase& details = Data(self).GetDetailDatabase();
    RequireDetailSizes(totalWidth, totalHeight);
    // The first call, without a buffer, only counts; the second fills an array of exactly that
    // length. Both must get the same rectangle, or the count would not fit what is written.
    const int count = details.GetSupportedLayers(xBase, yBase, totalWidth, totalHeight, nullptr);
    MonoArray* layers = CreateScriptingArray(Common().int32, count);
    if (count > 0)
        details.GetSupportedLayers(xBase, yBase, totalWidth, totalHeight, &GetScriptingArrayElement<int32_t>(layers, 0));
    return layers;
}

// Returns a [height, width] array of the full requested size, even where the rectangle runs past
// the grid.
extern "C" MonoArray* ZorvaEngine_TerrainData_GetDetailLayer(MonoObject* self, int xBase, int yBase, int width, int height,
                                                             int layer)
{
    const DetailDatabase& details = Data(self).GetDetailDatabase();
    RequireDetailSizes(width, height);
    MonoArray* densities = CreateScripting2DArray(height, width, Common().int32);
    // The address of element 0 exists only when both sizes are positive; otherwise the empty array
    // is returned without asking the database.
    if (width > 0 && height > 0)
        details.GetLayer(xBase, yBase, width, height, layer, &GetScriptingArrayElement<int32_t>(densities, 0));
    return densities;
}

extern "C" void ZorvaEngine_TerrainData_Internal_SetDetailLayer(MonoObject* self, int xBase, int yBase, int width, int height,
                                                                int layer, MonoArray* details)
{
    DetailDatabase& database = Data(self).GetDetailDatabase();
    RequireDetailSizes(width, height);
    if (details == nullptr)
        RaiseNullReferenceExceptionFormat("%s", "");
    int lengths[2] = { 0, 0 };
    // Compares the number of elements, not the shape: for width 3 and height 2, six are enough, so
    // [2,3] and [4,4] pass and [1,5] does not. The products are made in 64 bits, since 65536 *
    // 65536 would wrap to 0 in 32 bits and let a short array through.
    if (!GetScriptingArrayLengths(details, 2, lengths) || int64_t(lengths[0]) * lengths[1] < int64_t(width) * height)
        RaiseZorvaException("%s", kOutOfBoundsHeights);
    // Comes after the checks, so an empty rectangle with a null array still raises.
    if (width == 0 || height == 0)
        return;
    database.SetLayers(xBase, yBase, width, height, layer, &GetScriptingArrayElement<int32_t>(details, 0));
}

// ------------------------------------------------------------------ TerrainData: trees

extern "C" MonoArray* ZorvaEngine_TerrainData_get_treeInstances(MonoObject* self)
{
    const std::vector<TreeInstance>& trees = Data(self).GetTreeDatabase().GetTreeInstances();
    // The records are copied as one block, so the native TreeInstance must keep the same fields,
    // order and size as the managed struct. An empty list passes null with length 0.
    return CreateScriptingArrayFromData(trees.empty() ? nullptr : trees.data(), static_cast<int>(trees.size()),
                                        Common().treeInstance);
}

extern "C" void ZorvaEngine_TerrainData_set_treeInstances(MonoObject* self, MonoArray* value)
{
    TreeDatabase& trees = Data(self).GetTreeDatabase();
    // Refused rather than emptying the list: nothing is lost to a mistake.
    if (value == nullptr)
        RaiseNullReferenceExceptionFormat("%s", "");
    // The list is replaced with each tree standing on the terrain.
    const int count = GetScriptingArrayLength(value);
    // A copy, so that correcting the heights below does not write into the script's own array.
    std::vector<TreeInstance> placed;
    if (count > 0)
        placed.assign(&GetScriptingArrayElement<TreeInstance>(value, 0), &GetScriptingArrayElement<TreeInstance>(value, 0) + count);
    // The height given by the script is replaced by the ground height at the tree; the other two
    // coordinates stay. The whole list is placed before the database gets it.
    for (TreeInstance& tree : placed)
        tree.position.y = trees.TreeHeightAt(tree);
    // An empty array arrives here with size 0, which makes it the way to clear the trees, whereas
    // null was refused above.
    trees.SetTreeInstances(placed.data(), placed.size());
}

extern "C" MonoArray* ZorvaEngine_TerrainData_get_treePrototypes(MonoObject* self)
{
    TerrainData& data = Data(self);
    const FieldOffsets<2>& fields = TreePrototypeOffsets();
    const int* at = fields.offsets;
    return BuildPrototypeArray(fields.klass, data.GetTreeDatabase().GetTreePrototypes(),
                               [at](MonoObject* element, const TreePrototype& record) {
                                   // Index 0 holds a reference and needs the barrier; the bend
                                   // factor at index 1 is a plain float.
                                   SetReference(element, at[0], WrapperOfReference(record.prefab.GetInstanceID()));
                                   WriteAt(element, at[1], record.bendFactor);
                               });
}

extern "C" void ZorvaEngine_TerrainData_set_treePrototypes(MonoObject* self, MonoArray* value)
{
    TerrainData& data = Data(self);
    const int count = RequirePrototypeArray(value);
    const int* at = TreePrototypeOffsets().offsets;
    TreeDatabase& trees = data.GetTreeDatabase();
    // Starts from the stored records, as the detail setter does, so that whatever else a record
    // holds is kept by index; only the prefab and the bend factor are overwritten.
    std::vector<TreePrototype> records = trees.GetTreePrototypes();
    records.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        MonoObject* element = GetScriptingArrayElement<MonoObject*>(value, i);
        records[static_cast<size_t>(i)].prefab = PPtr<GameObject>::FromInstanceID(InstanceIDOf(ReferenceAt(element, at[0])));
        records[static_cast<size_t>(i)].bendFactor = ReadAt<float>(element, at[1]);
    }
    trees.SetTreePrototypes(records);
}

// The index goes to the database unchecked at this level, as it does for detail prototypes.
extern "C" void ZorvaEngine_TerrainData_RemoveTreePrototype(MonoObject* self, int index)
{
    Data(self).GetTreeDatabase().RemoveTreePrototype(index);
}

extern "C" void ZorvaEngine_TerrainData_RemoveDetailPrototype(MonoObject* self, int index)
{
    Data(self).GetDetailDatabase().RemoveDetailPrototype(index);
}

// Puts the trees back on the ground on request; needed after delayed height writes, which do not
// do it themselves.
extern "C" void ZorvaEngine_TerrainData_RecalculateTreePositions(MonoObject* self)
{
    Data(self).GetTreeDatabase().RecalculateTreePositions();
}

// ------------------------------------------------------------------ TerrainData: splat maps

extern "C" int ZorvaEngine_TerrainData_get_alphamapLayers(MonoObject* self)
{
    return Data(self).GetSplatDatabase().GetAlphamapLayers();
}

// The result is indexed [y, x, layer]. Width 4, height 2 and three layers give a [2,4,3] array of
// 24 weights, where element [1,2,0] is number (1 * 4 + 2) * 3 = 18.
extern "C" MonoArray* ZorvaEngine_TerrainData_GetAlphamaps(MonoObject* self, int x, int y, int width, int height)
{
    const SplatDatabase& splats = Data(self).GetSplatDatabase();
    RequireAlphamapArea(splats, x, y, width, height);
    const int layers = splats.GetAlphamapLayers();
    MonoArray* map = CreateScripting3DArray(height, width, layers, Common().floatSingle);
    // A terrain without splat layers gives an array whose last length is 0. It has no first
    // element, so the layer count is tested along with the sizes.
    if (width > 0 && height > 0 && layers > 0)
        splats.GetAlphamaps(x, y, width, height, &GetScriptingArrayElement<float>(map, 0));
    return map;
}

extern "C" int ZorvaEngine_TerrainData_get_alphamapResolution(MonoObject* self)
{
    return Data(self).GetSplatDatabase().GetAlphamapResolution();
}

// Width and height both return the resolution, in line with the square area that
// RequireAlphamapArea checks.
extern "C" int ZorvaEngine_TerrainData_get_alphamapWidth(MonoObject* self)
{
    return Data(self).GetSplatDatabase().GetAlphamapResolution();
}

extern "C" int ZorvaEngine_TerrainData_get_alphamapHeight(MonoObject* self)
{
    return Data(self).GetSplatDatabase().GetAlphamapResolution();
}

extern "C" void ZorvaEngine_TerrainData_set_alphamapResolution(MonoObject* self, int value)
{
    Data(self).GetSplatDatabase().SetAlphamapResolution(value);
}

extern "C" int ZorvaEngine_TerrainData_get_baseMapResolution(MonoObject* self)
{
    return Data(self).GetSplatDatabase().GetBaseMapResolution();
}

extern "C" void ZorvaEngine_TerrainData_set_baseMapResolution(MonoObject* self, int value)
{
    Data(self).GetSplatDatabase().SetBaseMapResolution(value);
}

extern "C" void ZorvaEngine_TerrainData_Internal_SetAlphamaps(MonoObject* self, int x, int y, int width, int height,
                                                              MonoArray* map)
{
    SplatDatabase& splats = Data(self).GetSplatDatabase();
    RequireAlphamapArea(splats, x, y, width, height);
    if (map == nullptr)
        RaiseNullReferenceExceptionFormat("%s", "");
    const int layers = splats.GetAlphamapLayers();
    // The third length must equal the current layer count exactly. An array read before a splat
    // prototype was added or removed may therefore no longer be accepted.
    if (!ArrayOfShape(map, { height, width, layers }))
        RaiseZorvaException("%s", kOutOfBoundsHeights);
    // Nothing to write; tested after the shape, so a wrongly shaped array raises even for an empty
    // rectangle.
    if (width == 0 || height == 0 || layers == 0)
        return;
    splats.SetAlphamaps(x, y, width, height, &GetScriptingArrayElement<float>(map, 0));
}

extern "C" void ZorvaEngine_TerrainData_RecalculateBasemapIfDirty(MonoObject* self)
{
    Data(self).GetSplatDatabase().RecalculateBasemapIfDirty();
}

// Lets a script set or clear the mark by hand; RecalculateBasemapIfDirty is the call that acts on
// it.
extern "C" void ZorvaEngine_TerrainData_SetBasemapDirty(MonoObject* self, MonoBoolean dirty)
{
    Data(self).GetSplatDatabase().SetBasemapDirty(dirty != 0);
}

extern "C" MonoObject* ZorvaEngine_TerrainData_GetAlphamapTexture(MonoObject* self, int index)
{
    // Null outside the alpha maps.
    return ObjectToScriptingWrapper(Data(self).GetSplatDatabase().GetAlphamapTexture(index));
}

extern "C" int ZorvaEngine_TerrainData_get_alphamapTextureCount(MonoObject* self)
{
    return Data(self).GetSplatDatabase().GetAlphamapTextureCount();
}

extern "C" MonoArray* ZorvaEngine_TerrainData_get_splatPrototypes(MonoObject* self)
{
    TerrainData& data = Data(self);
    const FieldOffsets<3>& fields = SplatOffsets();
    const int* at = fields.offsets;
    return BuildPrototypeArray(fields.klass, data.GetSplatDatabase().GetSplatPrototypes(),
                               [at](MonoObject* element, const SplatPrototype& record) {
                                   SetReference(element, at[0], WrapperOfReference(record.texture.GetInstanceID()));
                                   WriteAt(element, at[1], record.tileSize);
                                   WriteAt(element, at[2], record.tileOffset);
                               });
}

extern "C" void ZorvaEngine_TerrainData_set_splatPrototypes(MonoObject* self, MonoArray* value)
{
    TerrainData& data = Data(self);
    const int count = RequirePrototypeArray(value);
    const int* at = SplatOffsets().offsets;
    // Starts from fresh records, unlike the detail and tree setters: a splat record is set from
    // the managed fields alone, and nothing from the old list is carried over.
    std::vector<SplatPrototype> records(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        MonoObject* element = GetScriptingArrayElement<MonoObject*>(value, i);
        SplatPrototype& record = records[static_cast<size_t>(i)];
        record.texture = PPtr<Texture2D>::FromInstanceID(InstanceIDOf(ReferenceAt(element, at[0])));
        record.tileSize = ReadAt<Vector2f>(element, at[1]);
        record.tileOffset = ReadAt<Vector2f>(element, at[2]);
    }
    // Handed over only after all elements were read, so the splat database changes in a single
    // step.
    data.GetSplatDatabase().SetSplatPrototypes(records);
}

extern "C" MonoBoolean ZorvaEngine_TerrainData_HasTreeInstances(MonoObject* self)
{
    return Data(self).GetTreeDatabase().HasTreeInstances();
}

// The tree is passed as the script gave it; unlike set_treeInstances, this call does not set its
// height beforehand.
extern "C" void ZorvaEngine_TerrainData_AddTree(MonoObject* self, TreeInstance* tree)
{
    Data(self).GetTreeDatabase().AddTree(*tree);
}

// Here the receiver arrives as the parameter named data. The count returned by the database goes
// back to the script unchanged.
extern "C" int ZorvaEngine_TerrainData_INTERNAL_CALL_RemoveTrees(MonoObject* data, Vector2f* position, float radius,
                                                                 int prototypeIndex)
{
    return Data(data).GetTreeDatabase().RemoveTrees(position->x, position->y, radius, prototypeIndex);
}

// ------------------------------------------------------------------ TreeRenderer

extern "C" void ZorvaEngine_TreeRenderer_INTERNAL_CALL_TreeRenderer(MonoObject* renderer, MonoObject* terrainData,
                                                                    Vector3f* position, int lightmapIndex)
{
    if (renderer == nullptr)
        RaiseNullReferenceException();
    // Stricter than the other two renderers: the data must resolve now, so null or a destroyed
    // asset raises before any native renderer is created.
    TerrainData* data = ScriptingWrapperTo<TerrainData>(terrainData);
    if (data == nullptr)
        RaiseNullReferenceException(terrainData);
    SetHandle(renderer, new TreeRenderer(PPtr<TerrainData>(data), *position, lightmapIndex));
}

extern "C" void ZorvaEngine_TreeRenderer_ReloadTrees(MonoObject* self)
{
    Handle<TreeRenderer>(self).ReloadTrees();
}

// The arguments point to the bare data of a RenderArguments value, not to an object, which is why
// its offsets are shifted. The call turns the managed references into native pointers and hands
// one native record to the renderer.
extern "C" void ZorvaEngine_TreeRenderer_Render(MonoObject* self, void* arguments)
{
    TreeRenderer& renderer = Handle<TreeRenderer>(self);
    const int* at = RenderArgumentOffsets().offsets;
    // The first lights, as native lights (none for a null array; a missing
    // or destroyed light is no light).
    Light* lights[kMaxTreeLights];
    MonoArray* lightArray = reinterpret_cast<MonoArray*>(ReferenceAt(arguments, at[kArgumentLights]));
    // A script may pass more lights than fit: with 20 given, the first 16 are used. The limit also
    // keeps the loop inside the fixed array above.
    const int lightCount = std::min(GetScriptingArrayLengthOrZero(lightArray), kMaxTreeLights);
    for (int i = 0; i < lightCount; ++i)
        lights[i] = ScriptingWrapperTo<Light>(GetScriptingArrayElement<MonoObject*>(lightArray, i));
    TreeRenderArguments native;
    // Raises for a missing camera before anything is drawn.
    native.camera = &RequiredCamera(ReferenceAt(arguments, at[kArgumentCamera]));
    // Points to the local array, so it is valid only until this function returns. Slots from
    // lightCount on are never set; an entry without a light keeps its slot as a null pointer and
    // is counted.
    native.lights = lights;
    native.lightCount = lightCount;
    native.billboardStart = ReadAt<float>(arguments, at[kArgumentBillboardStart]);
    native.treeDistance = ReadAt<float>(arguments, at[kArgumentTreeDistance]);
    native.crossFadeLength = ReadAt<float>(arguments, at[kArgumentCrossFadeLength]);
    native.maxMeshTrees = ReadAt<int32_t>(arguments, at[kArgumentMaxMeshTrees]);
    native.layer = ReadAt<int32_t>(arguments, at[kArgumentLayer]);
    renderer.Render(native);
}

extern "C" void ZorvaEngine_TreeRenderer_RenderShadowCasters(MonoObject* self, MonoObject* light, MonoObject* camera, float,
                                                             int, int)
{
    // No shadow is drawn by this call. It checks the handle, the light and the camera, in this
    // order, so that wrong arguments still raise.
    Handle<TreeRenderer>(self);
    if (ScriptingWrapperTo<Light>(light) == nullptr)
        RaiseNullReferenceException(light);
    RequiredCamera(camera);
}

// The tree renderer's counterpart to Dispose: it deletes the native renderer and clears the
// handle, after which further calls raise.
extern "C" void ZorvaEngine_TreeRenderer_Cleanup(MonoObject* self)
{
    delete &Handle<TreeRenderer>(self);
    SetHandle(self, nullptr);
}

extern "C" void ZorvaEngine_TreeRenderer_InjectTree(MonoObject* self, TreeInstance* tree)
{
    Handle<TreeRenderer>(self).InjectTree(*tree);
}

extern "C" void ZorvaEngine_TreeRenderer_INTERNAL_CALL_RemoveTrees(MonoObject* renderer, Vector3f*, float, int)
{
    // The position, radius and prototype are not used: the renderer reloads its trees as a whole.
    // Taking instances out of the data is the job of the TerrainData call of the same name.
    Handle<TreeRenderer>(renderer).ReloadTrees();
}

extern "C" void ZorvaEngine_TreeRenderer_InvalidateImposters(MonoObject* self)
{
    Handle<TreeRenderer>(self).InvalidateImposters();
}

extern "C" int ZorvaEngine_TreeRenderer_get_lightmapIndex(MonoObject* self)
{
    return Handle<TreeRenderer>(self).GetLightmapIndex();
}

extern "C" void ZorvaEngine_TreeRenderer_set_lightmapIndex(MonoObject* self, int value)
{
    Handle<TreeRenderer>(self).SetLightmapIndex(value);
}

// ------------------------------------------------------------------ WindZone

namespace
{
// The wind zone calls read and write the component's public fields directly, so values are stored
// as given, with no clamping and no notification.
WindZone& Zone(MonoObject* self)
{
    return ScriptingWrapperToReceiver<WindZone>(self);
}
} // namespace

extern "C" int ZorvaEngine_WindZone_get_mode(MonoObject* self)
{
    return Zone(self).m_Mode;
}

// The mode is kept as a plain integer; a number outside the managed enum is stored like any other.
extern "C" void ZorvaEngine_WindZone_set_mode(MonoObject* self, int value)
{
    Zone(self).m_Mode = value;
}

extern "C" float ZorvaEngine_WindZone_get_radius(MonoObject* self)
{
    return Zone(self).m_Radius;
}

extern "C" void ZorvaEngine_WindZone_set_radius(MonoObject* self, float value)
{
    Zone(self).m_Radius = value;
}

extern "C" float ZorvaEngine_WindZone_get_windMain(MonoObject* self)
{
    return Zone(self).m_WindMain;
}

extern "C" void ZorvaEngine_WindZone_set_windMain(MonoObject* self, float value)
{
    Zone(self).m_WindMain = value;
}

extern "C" float ZorvaEngine_WindZone_get_windTurbulence(MonoObject* self)
{
    return Zone(self).m_WindTurbulence;
}

extern "C" void ZorvaEngine_WindZone_set_windTurbulence(MonoObject* self, float value)
{
    Zone(self).m_WindTurbulence = value;
}

extern "C" float ZorvaEngine_WindZone_get_windPulseMagnitude(MonoObject* self)
{
    return Zone(self).m_WindPulseMagnitude;
}

extern "C" void ZorvaEngine_WindZone_set_windPulseMagnitude(MonoObject* self, float value)
{
    Zone(self).m_WindPulseMagnitude = value;
}

extern "C" float ZorvaEngine_WindZone_get_windPulseFrequency(MonoObject* self)
{
    return Zone(self).m_WindPulseFrequency;
}

extern "C" void ZorvaEngine_WindZone_set_windPulseFrequency(MonoObject* self, float value)
{
    Zone(self).m_WindPulseFrequency = value;
}

// ------------------------------------------------------------------ Tree

extern "C" MonoObject* ZorvaEngine_Tree_get_data(MonoObject* self)
{
    // The tree's data is always empty in this player.
    ScriptingWrapperToReceiver<Tree>(self);
    // The receiver was resolved only to raise when it is missing.
    return nullptr;
}

// The value is dropped, so reading the property after setting it still gives null; a missing
// receiver raises all the same.
extern "C" void ZorvaEngine_Tree_set_data(MonoObject* self, MonoObject*)
{
    ScriptingWrapperToReceiver<Tree>(self);
}
