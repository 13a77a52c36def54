/*
 * Keeps a material's values in two stores and packs property overrides into a byte buffer. The
 * saved properties are the lasting store; the property sheet is built on demand from the shader's
 * own sheet with the saved values laid over it, and can be dropped and rebuilt. Setters write to
 * both, while changing the shader adds its defaults to the saved values and rebuilds the sheet.
 * MaterialPropertyBlock appends entries under a lock and later replays them onto a material's
 * sheet.
 */
#include "Runtime/Shaders/Material.h"

#include <cstring>

#include "External/vorlex/Library/intshader.h"
#include "External/vorlex/Library/properties.h"
#include "External/vorlex/Library/texenv.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Shaders/Shader.h"
#include "External/vorlex/Library/ShaderTags.h"
#include "Runtime/Utilities/LogAssert.h"

namespace Zorva
{
IMPLEMENT_CLASS(Material, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(Material)

namespace
{
const char kInstanceSuffix[] = " (Instance)";
const int kScratchHideFlags = 13;
// Created on the first request and cleared by its own destructor, so that a destroyed scratch
// material is replaced on the next request.
Material* gScratchMaterial = nullptr;

// The parsed queue; the default one while the shader has no parsed form.
int QueueOf(Shader* shader)
{
    Vorlex::IntShader* parsed = shader->GetIntShader();
    return parsed != nullptr ? parsed->queue : int(Material::kDefaultQueue);
}

// Returns a pointer into the map, or null for an unknown ID. It never inserts, so a setter that
// writes through it cannot create a saved entry.
template<class Map> typename Map::mapped_type* FindSaved(Map& map, int id)
{
    typename Map::iterator it = map.find(FastPropertyName(id));
    return it != map.end() ? &it->second : nullptr;
}
} // namespace

Material::Material(BaseAllocator* allocator, int mode)
    : NamedObject(allocator, mode), m_PropertySheet(nullptr), m_RenderQueue(kDefaultQueue), m_Owner(0),
      m_UserNode(this)
{
}

Material::~Material()
{
    delete m_PropertySheet;
    UnlinkFromShader();
    if (gScratchMaterial == this)
        gScratchMaterial = nullptr;
}

// Loading may have replaced the shader reference or the saved values, so a sheet built earlier can
// no longer be relied on. The next access builds a new one.
void Material::PostLoad(int)
{
    InvalidateProperties();
}

void Material::InvalidateProperties()
{
    delete m_PropertySheet;
    m_PropertySheet = nullptr;
    UnlinkFromShader();
}

void Material::Reset()
{
    Super::Reset();
    InvalidateProperties();
    // The clear must come before the defaults are added, because adding keeps entries that exist
    // already.
    m_SavedProperties.Clear();
    AddDefaultPropertiesOf(GetShader());
    BuildProperties();
}

// Does not build the sheet, so the figure rises once a property has been accessed.
int Material::GetRuntimeMemorySize() const
{
    return int(sizeof(Material) + (m_PropertySheet != nullptr ? m_PropertySheet->GetMemoryEstimate() : 0));
}

// Falls back to the default shader when the reference does not resolve. GetTag and
// GetShaderDependency read the reference directly and so do not get this fallback.
Shader* Material::GetShader() const
{
    Shader* shader = m_Shader.Dereference();
    return shader != nullptr ? shader : Shader::GetDefaultShader();
}

// Rebuilds the sheet from nothing, so values that were set only on the old sheet are lost.
// Whatever must survive has to be in the saved properties.
void Material::BuildProperties()
{
    delete m_PropertySheet;
    m_PropertySheet = nullptr;
    Shader* referenced = m_Shader.Dereference();
    Shader* shader = referenced != nullptr ? referenced : Shader::GetDefaultShader();
    // While the custom bit is clear, the queue follows the shader; with the bit set, the stored
    // queue is kept.
    if ((m_RenderQueue & kCustomQueueBit) == 0)
        m_RenderQueue = QueueOf(shader);
    // The copy belongs to this material, which deletes it; setters change the copy and not the
    // shader's sheet.
    m_PropertySheet = shader->NewPropertySheetCopy();

    // Saved values count only for the properties the shader declares.
    for (const auto& entry : m_PropertySheet->GetFloats())
        if (float* saved = FindSaved(m_SavedProperties.m_Floats, entry.first))
            m_PropertySheet->SetFloat(entry.first, *saved);
    // The colours are gathered first and written in a second loop, so the vector map is not
    // written to while it is being walked.
    std::vector<std::pair<int, ColorRGBAf>> colors;
    for (const auto& entry : m_PropertySheet->GetVectors())
        if (ColorRGBAf* saved = FindSaved(m_SavedProperties.m_Colors, entry.first))
            colors.push_back(std::make_pair(entry.first, *saved));
    for (const auto& color : colors)
        m_PropertySheet->SetVector(color.first, color.second.r, color.second.g, color.second.b, color.second.a);
    for (const auto& entry : m_PropertySheet->GetTexEnvs())
        if (ZorvaTexEnv* saved = FindSaved(m_SavedProperties.m_TexEnvs, entry.first))
            m_PropertySheet->SetTextureWithPlacement(entry.first, saved->m_Texture.Dereference(), saved->m_Scale.x,
                                                     saved->m_Scale.y, saved->m_Offset.x, saved->m_Offset.y,
                                                     saved->pivot.x, saved->pivot.y, saved->rotation);
    // Only a shader that the material really refers to records it as a user; the fallback shader
    // does not. That is why the two pointers are kept apart.
    if (referenced != nullptr)
        referenced->AddMaterialUser(m_UserNode);
}

// The reference holds only until the sheet is next dropped or rebuilt, for example by SetShader,
// PostLoad or Reset, so it should not be stored.
Vorlex::PropertySheet& Material::GetProperties()
{
    if (m_PropertySheet == nullptr)
        BuildProperties();
    return *m_PropertySheet;
}

// Insertion leaves existing entries alone: a saved float of 0.5 stays 0.5 when the new shader's
// default is 1. Values set earlier thus survive a change of shader.
void Material::AddDefaultProperties(const Vorlex::PropertySheet& defaults)
{
    for (const auto& entry : defaults.GetFloats())
        m_SavedProperties.m_Floats.insert(std::make_pair(FastPropertyName(entry.first), entry.second));
    for (const auto& entry : defaults.GetVectors())
    {
        // The "_ST" and "_TexelSize" companions of the textures are not colours.
        bool companion = false;
        // Companions are recognised by address, so the loop variable must stay a reference to the
        // map's own element; a copy would match nothing.
        for (const auto& texEnv : defaults.GetTexEnvs())
            if (&entry.second == texEnv.second.scaleOffset || &entry.second == texEnv.second.texelSizeVector)
                companion = true;
        if (companion)
            continue;
        const Vector4f& v = entry.second;
        m_SavedProperties.m_Colors.insert(std::make_pair(FastPropertyName(entry.first), ColorRGBAf(v.x, v.y, v.z, v.w)));
    }
    for (const auto& entry : defaults.GetTexEnvs())
    {
        FastPropertyName name(entry.first);
        if (m_SavedProperties.m_TexEnvs.count(name) != 0)
            continue;
        ZorvaTexEnv saved;
        if (entry.second.texEnv != nullptr)
        {
            // Scale is read from the diagonal and offset from the last column. A texture scaled by
            // 2 and shifted by 0.5 along x has 2 at (0, 0) and 0.5 at (0, 3).
            const Matrix4x4f& m = entry.second.texEnv->matrix;
            saved.m_Scale = Vector2f(m.Get(0, 0), m.Get(1, 1));
            saved.m_Offset = Vector2f(m.Get(0, 3), m.Get(1, 3));
        }
        m_SavedProperties.m_TexEnvs.insert(std::make_pair(name, saved));
    }
}

void Material::AddDefaultPropertiesOf(Shader* shader)
{
    if (const Vorlex::PropertySheet* defaults = shader->GetDefaultProperties())
        AddDefaultProperties(*defaults);
}

// The old link is removed before BuildProperties makes the new one. Defaults are added before the
// build, since the build reads the saved values. A null shader clears the reference and leaves the
// saved values as they are.
void Material::SetShader(Shader* shader)
{
    UnlinkFromShader();
    if (shader != nullptr)
    {
        m_Shader = PPtr<Shader>(shader);
        AddDefaultPropertiesOf(shader);
        BuildProperties();
        return;
    }
    m_Shader = PPtr<Shader>();
    if ((m_RenderQueue & kCustomQueueBit) == 0)
        m_RenderQueue = QueueOf(Shader::GetDefaultShader());
}

int Material::GetPassCount() const
{
    return GetShader()->GetPassCount();
}

// Uses sub-shader 0 of the material's shader, or of the default shader when the reference does not
// resolve.
const ChannelAssigns* Material::SetPass(int passIndex)
{
    Vorlex::PropertySheet& sheet = GetProperties();
    return GetShader()->ApplyPass(0, passIndex, &sheet);
}

// The shader must not be null. The sheet still comes from the material's own shader, so it holds
// the properties which that shader declares.
const ChannelAssigns* Material::SetPassWithShader(int passIndex, Shader* shader, int subShaderIndex)
{
    Vorlex::PropertySheet& sheet = GetProperties();
    return shader->ApplyPass(subShaderIndex, passIndex, &sheet);
}

std::string Material::GetTag(const std::string& tag, bool firstSubShaderOnly, const std::string& defaultValue) const
{
    Shader* shader = m_Shader.Dereference();
    if (shader == nullptr)
        return defaultValue;
    if (shader->GetIntShader() == nullptr)
        return defaultValue;
    const int value = shader->GetIntShader()->GetTag(GetShaderTagID(tag.c_str()), firstSubShaderOnly);
    // A negative value means that the tag was not found, and the caller's default is returned, as
    // it is for an unresolved or unparsed shader.
    return value < 0 ? defaultValue : std::string(GetShaderTagName(value));
}

const std::string* Material::GetShaderDependency(const std::string& dependencyName) const
{
    Shader* shader = m_Shader.Dereference();
    return shader != nullptr && shader->GetIntShader() != nullptr ? shader->GetIntShader()->FindDependency(dependencyName)
                                                                  : nullptr;
}

int Material::GetRenderQueue()
{
    // Called for its side effect: when there is no sheet, the build also refreshes the queue from
    // the shader. The custom bit is a marker and is stripped from the result.
    GetProperties();
    return m_RenderQueue & ~kCustomQueueBit;
}

bool Material::HasProperty(int id)
{
    return GetProperties().HasProperty(id);
}

float Material::GetFloat(int id)
{
    return GetProperties().GetFloat(id);
}

ColorRGBAf Material::GetColor(int id)
{
    const Vector4f* v = GetProperties().GetVector(id);
    // A missing vector reads as all zeros, alpha included; a missing matrix reads as the identity.
    return v != nullptr ? ColorRGBAf(v->x, v->y, v->z, v->w) : ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
}

Matrix4x4f Material::GetMatrix(int id)
{
    const Matrix4x4f* m = GetProperties().GetMatrix(id);
    return m != nullptr ? *m : Matrix4x4f(Matrix4x4fIdentityTag());
}

// The texture comes from the saved properties and not from the sheet, so a property without a
// saved entry gives null.
Texture* Material::GetTexture(int id)
{
    GetProperties();
    ZorvaTexEnv* saved = FindSaved(m_SavedProperties.m_TexEnvs, id);
    return saved != nullptr ? saved->m_Texture.Dereference() : nullptr;
}

// Reads the placement from the sheet. An unknown texture gives the neutral scale of 1, just as the
// offset below gives 0.
Vector2f Material::GetTextureScale(int id)
{
    const Vorlex::TexEnv* texEnv = GetProperties().GetTexEnv(id);
    if (texEnv == nullptr)
        return Vector2f(1.0f, 1.0f);
    return Vector2f(texEnv->GetPlacement(Vorlex::TexEnv::kPlacementScaleX), texEnv->GetPlacement(Vorlex::TexEnv::kPlacementScaleY));
}

Vector2f Material::GetTextureOffset(int id)
{
    const Vorlex::TexEnv* texEnv = GetProperties().GetTexEnv(id);
    if (texEnv == nullptr)
        return Vector2f(0.0f, 0.0f);
    return Vector2f(texEnv->GetPlacement(Vorlex::TexEnv::kPlacementOffsetX), texEnv->GetPlacement(Vorlex::TexEnv::kPlacementOffsetY));
}

Vector2f Material::GetTexturePivot(int id)
{
    const Vorlex::TexEnv* texEnv = GetProperties().GetTexEnv(id);
    if (texEnv == nullptr)
        return Vector2f(0.0f, 0.0f);
    return Vector2f(texEnv->GetPlacement(Vorlex::TexEnv::kPlacementPivotX), texEnv->GetPlacement(Vorlex::TexEnv::kPlacementPivotY));
}

// The sheet always gets the value, the saved store only when it has an entry for the ID. Without
// one the value lasts until the sheet is rebuilt. The other setters with a saved counterpart
// follow the same pattern.
void Material::SetFloat(int id, float value)
{
    GetProperties().SetFloat(id, value);
    if (float* saved = FindSaved(m_SavedProperties.m_Floats, id))
        *saved = value;
}

void Material::SetColor(int id, const ColorRGBAf& color)
{
    GetProperties().SetVector(id, color.r, color.g, color.b, color.a);
    if (ColorRGBAf* saved = FindSaved(m_SavedProperties.m_Colors, id))
        *saved = color;
}

// The component is an index counted from r and must be 0 to 3; 2 reaches the third float of the
// colour.
void Material::SetColorComponent(int id, int component, float value)
{
    GetProperties().SetVectorComponent(id, component, value);
    if (ColorRGBAf* saved = FindSaved(m_SavedProperties.m_Colors, id))
        (&saved->r)[component] = value;
}

void Material::SetTexture(int id, Texture* texture)
{
    GetProperties().SetTexture(id, texture);
    if (ZorvaTexEnv* saved = FindSaved(m_SavedProperties.m_TexEnvs, id))
        saved->m_Texture = PPtr<Texture>(texture);
}

void Material::SetTextureScale(int id, const Vector2f& scale)
{
    GetProperties().SetTextureScale(id, scale.x, scale.y);
    if (ZorvaTexEnv* saved = FindSaved(m_SavedProperties.m_TexEnvs, id))
        saved->m_Scale = scale;
}

void Material::SetTextureOffset(int id, const Vector2f& offset)
{
    GetProperties().SetTextureOffset(id, offset.x, offset.y);
    if (ZorvaTexEnv* saved = FindSaved(m_SavedProperties.m_TexEnvs, id))
        saved->m_Offset = offset;
}

void Material::SetTextureScaleOffsetComponent(int id, int component, float value)
{
    GetProperties().SetTextureScaleOffsetComponent(id, component, value);
    if (ZorvaTexEnv* saved = FindSaved(m_SavedProperties.m_TexEnvs, id))
    {
        // Components 0 and 1 are the scale, 2 and 3 the offset: 3 becomes index 1 of the offset,
        // its y. From 4 on, the saved entry is left unchanged.
        if (component < 2)
            (&saved->m_Scale.x)[component] = value;
        else if (component < 4)
            (&saved->m_Offset.x)[component - 2] = value;
    }
}

void Material::SetTextureRotation(int id, float degrees)
{
    GetProperties().SetTextureRotation(id, degrees);
    if (ZorvaTexEnv* saved = FindSaved(m_SavedProperties.m_TexEnvs, id))
        saved->rotation = degrees;
}

// Matrices have no saved counterpart here, so the value is gone once the sheet is rebuilt.
void Material::SetMatrix(int id, const Matrix4x4f& matrix)
{
    GetProperties().SetMatrix(id, matrix.GetPtr());
}

void Material::CopyPropertiesFromMaterial(Material& source)
{
    m_SavedProperties = source.m_SavedProperties;
    Vorlex::PropertySheet& sourceSheet = source.GetProperties();
    delete m_PropertySheet;
    m_PropertySheet = new Vorlex::PropertySheet(sourceSheet);
    // The shader reference is not copied, so the queue is taken from this material's own shader
    // and not from the source's.
    if ((m_RenderQueue & kCustomQueueBit) == 0)
        m_RenderQueue = QueueOf(GetShader());
}

// Reset builds a sheet and PostLoad drops it again, so the result has saved defaults but no sheet.
// The callers below can set a shader before the first real build.
Material* Material::NewMaterial(int awakeMode)
{
    Material* material = Object::Produce<Material>();
    material->Reset();
    material->PostLoad(awakeMode);
    return material;
}

Material* Material::CreateFromShader(Shader* shader, int hideFlags)
{
    Material* material = NewMaterial(4);
    material->SetHideFlags(hideFlags);
    material->SetName(shader->GetName());
    material->m_Shader = PPtr<Shader>(shader);
    material->AddDefaultPropertiesOf(shader);
    // The shader is assigned directly, without SetShader, so this call is what builds the sheet
    // and registers the material with the shader.
    material->BuildProperties();
    return material;
}

Material* Material::CloneMaterial(Material& source, int hideFlags)
{
    Material* material = NewMaterial(4);
    material->SetHideFlags(hideFlags);
    material->SetName(source.GetName());
    material->m_Shader = source.m_Shader;
    material->m_SavedProperties.m_Floats.insert(source.m_SavedProperties.m_Floats.begin(), source.m_SavedProperties.m_Floats.end());
    material->m_SavedProperties.m_Colors.insert(source.m_SavedProperties.m_Colors.begin(), source.m_SavedProperties.m_Colors.end());
    material->m_SavedProperties.m_TexEnvs.insert(source.m_SavedProperties.m_TexEnvs.begin(), source.m_SavedProperties.m_TexEnvs.end());
    // Must follow the inserts, since the sheet takes its values from the saved properties.
    material->BuildProperties();
    return material;
}

// Each call makes a new shader with the same hide flags as the material. The material only refers
// to it, and destroying the material does not delete the shader.
Material* Material::CreateFromShaderText(const std::string& text, int hideFlags)
{
    Shader* shader = Object::Produce<Shader>();
    shader->Reset();
    shader->SetHideFlags(hideFlags);
    shader->SetScriptAndParse(text);
    shader->PostLoad(4);
    return CreateFromShader(shader, hideFlags);
}

// Gives an owner its own copy once: for owner 42 the copy is marked with 42, and passing that copy
// in again returns it unchanged. A null material is replaced by the built-in default, and null is
// returned only if that is missing too.
Material* Material::InstantiateForOwner(Material* material, Object* owner, bool noWarning)
{
    if (material == nullptr)
        material = static_cast<Material*>(GetBuiltinResourceManager().GetResource(ClassID(Material), "Default-Diffuse.mat"));
    if (material == nullptr)
        return nullptr;
    // A null owner counts as 0, the value an unowned material carries, so such a material is
    // returned without copying.
    const int ownerID = owner != nullptr ? owner->GetInstanceID() : 0;
    if (material->m_Owner == ownerID)
        return material;
    if (!noWarning && !IsWorldPlaying())
        LogMessageString("Instantiating material due to calling renderer.material during edit mode. This will leak "
                         "materials into the scene. You most likely want to use renderer.sharedMaterial instead.",
                         0, ZORVA_SOURCE_FILE, 369, kLogModeError, ownerID, 0);
    Material* instance = NewMaterial(4);
    instance->SetName((std::string(material->GetName()) + kInstanceSuffix).c_str());
    instance->m_Shader = material->m_Shader;
    instance->m_Owner = ownerID;
    // A built sheet is copied because it may hold values that the saved properties lack, such as
    // matrices. Without one, the instance builds its own on first access.
    if (material->m_PropertySheet != nullptr)
    {
        delete instance->m_PropertySheet;
        instance->m_PropertySheet = new Vorlex::PropertySheet(*material->m_PropertySheet);
    }
    instance->m_RenderQueue = material->m_RenderQueue;
    instance->m_SavedProperties = material->m_SavedProperties;
    // BuildProperties is not called here, so the link to the shader has to be made by hand.
    if (Shader* shader = instance->m_Shader.Dereference())
        shader->AddMaterialUser(instance->m_UserNode);
    return instance;
}

// All callers share one material, so it may still carry what an earlier caller set.
Material* Material::GetScratchMaterial()
{
    if (gScratchMaterial == nullptr)
    {
        gScratchMaterial = NewMaterial(4);
        gScratchMaterial->SetHideFlags(kScratchHideFlags);
    }
    return gScratchMaterial;
}
} // namespace Zorva

// Takes all the bytes or none: on failure the buffer and the used count stay as they were. The
// lock covers both the check and the copy, so two threads cannot claim the same space.
bool MaterialPropertyBlock::AppendBytes(const void* data, int length)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    if (length < 0 || m_Used + length > kCapacity)
        return false;
    std::memcpy(m_Buffer + m_Used, data, size_t(length));
    m_Used += length;
    return true;
}

namespace
{
// An entry: property ID, kind, then the kind's floats.
template<int kCount>
struct PropertyBlockEntry
{
    int32_t id;
    int32_t kind;
    float values[kCount];
};
// ApplyToMaterial reads the ID at byte 0, the kind at 4 and the values from 8, so the struct must
// have no padding: 8 + 16 * 4 = 72 for a matrix.
static_assert(sizeof(PropertyBlockEntry<1>) == 12 && sizeof(PropertyBlockEntry<4>) == 24 &&
                  sizeof(PropertyBlockEntry<16>) == 72,
              "entries of 12, 24 and 72 bytes");
} // namespace

// The values must point to kCount floats. The entry is appended in a single call, so a full buffer
// never leaves half an entry behind.
template<int kCount>
bool MaterialPropertyBlock::AddEntry(int id, int kind, const float* values)
{
    PropertyBlockEntry<kCount> entry;
    entry.id = id;
    entry.kind = kind;
    std::memcpy(entry.values, values, sizeof(entry.values));
    return AppendBytes(&entry, sizeof(entry));
}

bool MaterialPropertyBlock::AddFloat(int id, float value)
{
    return AddEntry<1>(id, kKindFloat, &value);
}

bool MaterialPropertyBlock::AddVector(int id, const Vector4f& value)
{
    const float values[4] = { value.x, value.y, value.z, value.w };
    return AddEntry<4>(id, kKindVector, values);
}

bool MaterialPropertyBlock::AddMatrix(int id, const Matrix4x4f& value)
{
    return AddEntry<16>(id, kKindMatrix, value.GetPtr());
}

// Writes to the sheet only, so the saved properties keep their values and a rebuild undoes the
// overrides. The buffer is not emptied, so the block can be applied again.
void MaterialPropertyBlock::ApplyToMaterial(Zorva::Material& material)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    Vorlex::PropertySheet& sheet = material.GetProperties();
    const int headerSize = 2 * int(sizeof(int32_t));
    int offset = 0;
    // Entries lie end to end: after a float at 0 and a vector at 12, the next one starts at 36.
    // Later entries for the same ID and kind overwrite earlier ones.
    while (offset + headerSize <= m_Used)
    {
        int32_t id, kind;
        std::memcpy(&id, m_Buffer + offset, sizeof(id));
        std::memcpy(&kind, m_Buffer + offset + 4, sizeof(kind));
        // An unknown kind has no known length, so the start of the next entry cannot be found and
        // the walk ends. Entries applied before it stay in effect.
        int valueCount;
        if (kind == kKindFloat)
            valueCount = 1;
        else if (kind == kKindVector)
            valueCount = 4;
        else if (kind == kKindMatrix)
            valueCount = 16;
        else
            return;
        const int entrySize = headerSize + valueCount * int(sizeof(float));
        // An entry cut off by the used count is not read.
        if (offset + entrySize > m_Used)
            return;
        float values[16];
        std::memcpy(values, m_Buffer + offset + headerSize, size_t(valueCount) * sizeof(float));
        if (kind == kKindFloat)
            sheet.SetFloat(id, values[0]);
        else if (kind == kKindVector)
            sheet.SetVector(id, values);
        else
            sheet.SetMatrix(id, values);
        offset += entrySize;
    }
}
