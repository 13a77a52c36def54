/*
 * Keeps shader property values in maps keyed by property ID, with an index of pointers beside the
 * vector and environment maps for quick reads. Setting a texture goes through GetOrCreateTexEnv,
 * which finds or makes the entry and aims its two companion vectors; the texture is then handed to
 * the entry's TexEnv, the companions are written from texture and placement, and the dimension is
 * checked last. A companion lives either in the sheet's own vector map or among the device's
 * built-in values. Indexes and companions are raw pointers into map nodes, so code that inserts or
 * erases must keep them in step.
 */
#include "External/vorlex/Library/properties.h"

#include <string>

#include "External/vorlex/Library/texenv.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// GetVectorOrZero hands out this object's address, so it has to be a lasting object and not a
// temporary.
const Vector4f kZeroVector(0.0f, 0.0f, 0.0f, 0.0f);
const Vector4f kDefaultScaleOffset(1.0f, 1.0f, 0.0f, 0.0f);
const Vector4f kDefaultTexelSize(1.0f, 1.0f, 1.0f, 1.0f);
// The dimension messages keep the lines they have always been reported with.
const int kSetTextureMismatchLine = 104;
const int kSetTextureWithPlacementMismatchLine = 154;

// Where a companion of a built-in name is written while there is no device.
Vector4f gNoDeviceCompanion;

// The pointer is good only as long as the current device, so callers ask again before writing.
// With no device, all built-in companions share one vector that merely absorbs the writes.
Vector4f* BuiltinCompanion(int index)
{
    GfxDevice* device = GetGfxDevicePtr();
    return device != nullptr ? &device->builtinParamValues.vectors[index] : &gNoDeviceCompanion;
}
} // namespace

namespace Vorlex
{
PropertySheet::PropertySheet(const PropertySheet& other)
    : m_Floats(other.m_Floats), m_Vectors(other.m_Vectors), m_Matrices(other.m_Matrices)
{
    // The copied map has new nodes, so the index must be built from them. This comes before the
    // loop, where EmplaceVector may add to both.
    m_VectorIndex.Rebuild(m_Vectors);
    for (const TexEnvs::value_type& source : other.m_TexEnvs)
    {
        TexEnvEntry entry;
        entry.texEnv = new TexEnv();
        entry.texEnv->CopyTexEnv(*source.second.texEnv);
        // The vectors were copied above, so a companion held by the source sheet is found here
        // under the same ID and is not made anew.
        EnsureTexEnvCompanions(source.first, entry);
        // A built-in companion is the device's value already (and the
        // source's may still point at a device that is gone).
        if (source.second.scaleOffset != nullptr && source.second.scaleOffsetBuiltin < 0)
            *entry.scaleOffset = *source.second.scaleOffset;
        if (source.second.texelSizeVector != nullptr && source.second.texelSizeBuiltin < 0)
            *entry.texelSizeVector = *source.second.texelSizeVector;
        // The copied environment must write its own sheet's "_ST", not the
        // source's, which may go first.
        if (entry.texEnv->scaleOffsetTarget != nullptr && entry.texEnv->scaleOffsetTarget == source.second.scaleOffset)
            entry.texEnv->scaleOffsetTarget = entry.scaleOffset;
        // The map stores a copy of the entry, so its pointers must be final by now.
        EmplaceTexEnv(source.first, entry);
    }
}

// Only the environments are owned through the entries. The companions belong to m_Vectors or to
// the device and are not deleted here.
PropertySheet::~PropertySheet()
{
    for (TexEnvs::value_type& entry : m_TexEnvs)
        delete entry.second.texEnv;   // leaves the texture's user list
}

const Vector4f* PropertySheet::GetVectorOrZero(int id) const
{
    const Vector4f* v = GetVector(id);
    return v != nullptr ? v : &kZeroVector;
}

size_t PropertySheet::GetMemoryEstimate() const
{
    // Floats, vectors and matrices count as a 4-byte ID plus their value: 4 + 4, 4 + 16 and 4 +
    // 64. Two floats and one vector give 16 + 20 + 96 = 132.
    return 8 * m_Floats.size() + 20 * m_Vectors.size() + 68 * m_Matrices.size() + 16 * m_TexEnvs.size() + 96;
}

// An absent vector starts as zero, so the other three components then read 0. The component must
// be 0 to 3, as it indexes straight from x.
void PropertySheet::SetVectorComponent(int id, int component, float value)
{
    (&EmplaceVector(id, kZeroVector).x)[component] = value;
}

// An existing vector keeps its value and the initial one is ignored. Map nodes do not move and no
// member erases from m_Vectors, so the address can be held by the index and by companions for the
// life of the sheet.
Vector4f& PropertySheet::EmplaceVector(int id, const Vector4f& initial)
{
    std::pair<Vectors::iterator, bool> result = m_Vectors.emplace(id, initial);
    if (result.second)
        m_VectorIndex.Add(id, &result.first->second);
    return result.first->second;
}

// The ID must be new: for a known ID the given entry is dropped, and its environment would have no
// owner. The copy constructor fills an empty map and GetOrCreateTexEnv has looked first.
TexEnvEntry& PropertySheet::EmplaceTexEnv(int id, const TexEnvEntry& entry)
{
    std::pair<TexEnvs::iterator, bool> result = m_TexEnvs.emplace(id, entry);
    if (result.second)
        m_TexEnvIndex.Add(id, &result.first->second);
    return result.first->second;
}

bool PropertySheet::SetMatrix(int id, const float value[16])
{
    std::pair<Matrices::iterator, bool> result = m_Matrices.insert(Matrices::value_type(id, Matrix4x4f(value)));
    // insert leaves an existing matrix alone, so it is overwritten in place, and pointers from
    // GetMatrix stay valid.
    if (!result.second)
        result.first->second = Matrix4x4f(value);
    return result.second;
}

// Settles each companion in one of three ways: a known built-in is aimed at the current device
// again, a pointer already set is kept, and otherwise the name is built and resolved. A property
// named "_MainTex" gives "_MainTex_ST" and "_MainTex_TexelSize".
void PropertySheet::EnsureTexEnvCompanions(int id, TexEnvEntry& entry)
{
    struct Companion { Vector4f** slot; int* builtin; const char* suffix; const Vector4f* initial; };
    const Companion companions[] = {
        {&entry.scaleOffset, &entry.scaleOffsetBuiltin, "_ST", &kDefaultScaleOffset},
        {&entry.texelSizeVector, &entry.texelSizeBuiltin, "_TexelSize", &kDefaultTexelSize},
    };
    for (const Companion& c : companions)
    {
        if (*c.builtin >= 0)
        {
            *c.slot = BuiltinCompanion(*c.builtin);
            continue;
        }
        if (*c.slot != nullptr)
            continue;
        const std::string name = std::string(GetShaderPropertyName(id)) + c.suffix;
        int builtinIndex = -1;
        // Without a device the built-in names are not consulted, and the companion becomes an
        // ordinary vector of this sheet.
        if (GetGfxDevicePtr() != nullptr && GetBuiltinVectorParamIndex(name.c_str(), &builtinIndex))
        {
            *c.builtin = builtinIndex;
            *c.slot = BuiltinCompanion(builtinIndex);
            continue;
        }
        // A value stored under the companion's name before the texture property existed survives,
        // as the default is used only when the vector is new.
        const int companionID = GetShaderPropertyID(name.c_str());
        *c.slot = &EmplaceVector(companionID, *c.initial);
    }
}

// The reference stays valid until RemoveTexEnv is called for the same ID, even when other entries
// are added.
TexEnvEntry& PropertySheet::GetOrCreateTexEnv(int id)
{
    if (TexEnvEntry* existing = m_TexEnvIndex.Find(id))
    {
        EnsureTexEnvCompanions(id, *existing);
        return *existing;
    }
    TexEnvEntry entry;
    entry.texEnv = new TexEnv();
    EnsureTexEnvCompanions(id, entry);
    return EmplaceTexEnv(id, entry);
}

void PropertySheet::RemoveTexEnv(int id)
{
    TexEnvs::iterator it = m_TexEnvs.find(id);
    if (it == m_TexEnvs.end())
        return;
    delete it->second.texEnv;   // leaves the texture's user list
    m_TexEnvs.erase(it);
    // The rebuild must follow the erase, or the index would keep a pointer to the freed node.
    // Companions in m_Vectors stay there and are found again if the property returns.
    m_TexEnvIndex.Rebuild(m_TexEnvs);
}

// Call after the texture is assigned, since that is what loads uvScale. A scale of 2 with a
// uvScale of 0.5 gives 1 in x, while an offset of 0.25 is stored unchanged in z.
void PropertySheet::FillCompanions(TexEnvEntry& entry, Texture* texture)
{
    const TexEnv& env = *entry.texEnv;
    *entry.scaleOffset = Vector4f(env.GetPlacement(TexEnv::kPlacementScaleX) * env.uvScale.x,
                                  env.GetPlacement(TexEnv::kPlacementScaleY) * env.uvScale.y,
                                  env.GetPlacement(TexEnv::kPlacementOffsetX),
                                  env.GetPlacement(TexEnv::kPlacementOffsetY));
    const Vector2f& texel = texture->GetTexelSize();
    *entry.texelSizeVector = Vector4f(texel.x, texel.y, (float)texture->GetGLWidth(), (float)texture->GetGLHeight());
}

// Only reports: by this point the texture is assigned and stays so. A property declared as "any"
// accepts every dimension.
void PropertySheet::CheckDimension(int id, const TexEnvEntry& entry, Texture* texture, int line)
{
    const int declared = entry.texEnv->declaredDimension;
    if (declared == kTexDimAny || texture->GetDimension() == declared)
        return;
    ErrorStringAtLine(FormatString("Error assigning %s texture to %s texture property '%s': Dimensions must match",
                                   GetTextureDimensionName(texture->GetDimension()), GetTextureDimensionName(declared),
                                   GetShaderPropertyName(id)),
                      line);
}

// The texture must not be null; both callers deal with that case first. Passing scaleOffset lets
// the environment rewrite "_ST" by itself when the texture's uv scale changes later.
void PropertySheet::AssignTextureToEntry(int id, TexEnvEntry& entry, Texture* texture)
{
    EnsureTexEnvCompanions(id, entry);
    entry.texEnv->SetTextureRaw(texture->GetTextureID(), texture->GetDimension(), texture, entry.scaleOffset);
}

TexEnv* PropertySheet::SetTexture(int id, Texture* texture)
{
    TexEnvEntry& entry = GetOrCreateTexEnv(id);
    if (texture == nullptr)
    {
        // This also clears the environment's "_ST" target, so the companions have to be written
        // here.
        entry.texEnv->AssignTexture(nullptr);
        *entry.scaleOffset = kDefaultScaleOffset;
        *entry.texelSizeVector = kDefaultTexelSize;
        return entry.texEnv;
    }
    AssignTextureToEntry(id, entry, texture);
    FillCompanions(entry, texture);
    CheckDimension(id, entry, texture, kSetTextureMismatchLine);
    return entry.texEnv;
}

void PropertySheet::SetTextureWithPlacement(int id, Texture* texture, float scaleX, float scaleY, float offsetX,
                                            float offsetY, float pivotX, float pivotY, float rotation)
{
    // With no texture the placement arguments are not used.
    TexEnvEntry& entry = GetOrCreateTexEnv(id);
    if (texture == nullptr)
    {
        entry.texEnv->AssignTexture(nullptr);
        *entry.scaleOffset = kDefaultScaleOffset;
        *entry.texelSizeVector = kDefaultTexelSize;
        return;
    }
    AssignTextureToEntry(id, entry, texture);
    // The order of these four setters does not matter, as each rebuilds the matrix from the whole
    // stored placement. They must all precede FillCompanions, which reads scale and offset back.
    entry.texEnv->SetOffset(offsetX, offsetY);
    entry.texEnv->SetScale(scaleX, scaleY);
    entry.texEnv->SetPivot(pivotX, pivotY);
    entry.texEnv->SetRotation(rotation);
    FillCompanions(entry, texture);
    CheckDimension(id, entry, texture, kSetTextureWithPlacementMismatchLine);
}

void PropertySheet::SetTextureScale(int id, float x, float y)
{
    TexEnvEntry& entry = GetOrCreateTexEnv(id);
    entry.texEnv->SetScale(x, y);
    if (entry.scaleOffset != nullptr)
    {
        // The same product as in FillCompanions, so "_ST" agrees whether scale or texture is set
        // first.
        entry.scaleOffset->x = x * entry.texEnv->uvScale.x;
        entry.scaleOffset->y = y * entry.texEnv->uvScale.y;
    }
}

void PropertySheet::SetTextureOffset(int id, float x, float y)
{
    TexEnvEntry& entry = GetOrCreateTexEnv(id);
    entry.texEnv->SetOffset(x, y);
    if (entry.scaleOffset != nullptr)
    {
        entry.scaleOffset->z = x;
        entry.scaleOffset->w = y;
    }
}

// Placement indexes 0 to 3 match x, y, z, w of "_ST", so one number addresses both. Component 1
// with value 3 and a uvScale.y of 0.5 stores 3 in the placement and 1.5 in the vector.
void PropertySheet::SetTextureScaleOffsetComponent(int id, int component, float value)
{
    TexEnvEntry& entry = GetOrCreateTexEnv(id);
    entry.texEnv->SetPlacementComponent(component, value);
    if (entry.scaleOffset == nullptr)
        return;
    float scaled = value;
    if (component == 0)
        scaled = value * entry.texEnv->uvScale.x;
    else if (component == 1)
        scaled = value * entry.texEnv->uvScale.y;
    (&entry.scaleOffset->x)[component] = scaled;
}

// Rotation shows up only in the texture matrix; "_ST" has no component for it, so no companion is
// written.
void PropertySheet::SetTextureRotation(int id, float degrees)
{
    GetOrCreateTexEnv(id).texEnv->SetRotation(degrees);
}

// A property absent from the target counts as 0: 4 against nothing at t = 0.25 gives 3. Properties
// found only in the target or the destination are left out, as are matrices and textures. Each
// result is computed before it is stored, so the destination may be either input.
void PropertySheet::Lerp(PropertySheet& destination, const PropertySheet& from, const PropertySheet& to, float t)
{
    for (const Floats::value_type& f : from.m_Floats)
        destination.m_Floats[f.first] = f.second * (1.0f - t) + to.GetFloat(f.first) * t;
    for (const Vectors::value_type& v : from.m_Vectors)
    {
        const Vector4f& b = *to.GetVectorOrZero(v.first);
        const Vector4f& a = v.second;
        destination.StoreVector(v.first, Vector4f(a.x * (1.0f - t) + b.x * t, a.y * (1.0f - t) + b.y * t,
                                                  a.z * (1.0f - t) + b.z * t, a.w * (1.0f - t) + b.w * t));
    }
}
} // namespace Vorlex
