#pragma once
// A material: a shader and the property values saved with it. The run-time
// property sheet is built lazily from the shader's defaults overlaid with the
// saved values, and passes read it when they are applied. The queue follows
// the shader's unless bit 31 (a custom queue) is set.
#include <cstdint>
#include <map>
#include <string>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include <mutex>
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Utilities/IntrusiveList.h"

class ChannelAssigns;
class Shader;
class Texture;
namespace Vorlex { class PropertySheet; }

// Stored by name, looked up by ID.
template<> struct SerializeTraits<FastPropertyName>
{
    static const char* GetTypeString() { return "FastPropertyName"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMightContainReferences = false;
    static constexpr bool kIsPlainRecord = false;
    static constexpr int kVersion = 1;
    static constexpr int kNodeFlags = 0;
    template<class TransferFunction> static void Transfer(FastPropertyName& data, TransferFunction& transfer)
    {
        std::string name;
        if (!transfer.IsReading() && data.index != kShaderPropertyNone)
            name = data.GetName();
        transfer.Transfer(name, "name");
        if (transfer.IsReading())
            data.index = GetShaderPropertyID(name.c_str());
    }
};

// A saved texture property.
struct ZorvaTexEnv
{
    Vector2f m_Scale = Vector2f(1.0f, 1.0f);
    Vector2f m_Offset = Vector2f(0.0f, 0.0f);
    Vector2f pivot = Vector2f(0.0f, 0.0f);    // not stored
    float rotation = 0.0f;                      // not stored, degrees
    PPtr<Texture> m_Texture;

    static const char* GetTypeString() { return "ZorvaTexEnv"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Texture, "m_Texture");
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_Offset, "m_Offset");
        if (transfer.IsReading())
        {
            pivot = Vector2f(0.0f, 0.0f);
            rotation = 0.0f;
        }
    }
};

struct ZorvaPropertySheet
{
    typedef std::map<FastPropertyName, ZorvaTexEnv> TexEnvMap;
    typedef std::map<FastPropertyName, float> FloatMap;
    typedef std::map<FastPropertyName, ColorRGBAf> ColorMap;

    TexEnvMap m_TexEnvs;
    FloatMap m_Floats;
    ColorMap m_Colors;

    static const char* GetTypeString() { return "ZorvaPropertySheet"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_TexEnvs, "m_TexEnvs");
        transfer.Transfer(m_Floats, "m_Floats");
        transfer.Transfer(m_Colors, "m_Colors");
    }
    void Clear()
    {
        m_TexEnvs.clear();
        m_Floats.clear();
        m_Colors.clear();
    }
};

namespace Zorva
{
class Material : public NamedObject
{
    DECLARE_OBJECT_CLASS(Material, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum { kCustomQueueBit = int(0x80000000u), kDefaultQueue = 2000 };

    Material(BaseAllocator* allocator, int mode);
    ~Material() override;

    void PostLoad(int mode) override;
    void Reset() override;
    int GetRuntimeMemorySize() const override;

    // Never null: the default shader when the reference resolves to nothing.
    Shader* GetShader() const;
    PPtr<Shader> GetShaderReference() const { return m_Shader; }
    void SetShader(Shader* shader);
    int GetPassCount() const;
    const ChannelAssigns* SetPass(int passIndex);
    const ChannelAssigns* SetPassWithShader(int passIndex, Shader* shader, int subShaderIndex);
    std::string GetTag(const std::string& tag, bool firstSubShaderOnly, const std::string& defaultValue) const;
    const std::string* GetShaderDependency(const std::string& dependencyName) const;
    int GetRenderQueue();
    // A script's queue: kept whatever the shader's becomes.
    void SetCustomRenderQueue(int queue) { m_RenderQueue = queue | kCustomQueueBit; }
    int GetRenderQueueWord() const { return m_RenderQueue; }
    void SetRenderQueueWord(int word) { m_RenderQueue = word; }
    int GetOwner() const { return m_Owner; }

    bool HasProperty(int id);
    float GetFloat(int id);
    ColorRGBAf GetColor(int id);
    Matrix4x4f GetMatrix(int id);
    Texture* GetTexture(int id);
    Vector2f GetTextureScale(int id);
    Vector2f GetTextureOffset(int id);
    Vector2f GetTexturePivot(int id);

    void SetFloat(int id, float value);
    void SetColor(int id, const ColorRGBAf& color);
    void SetColorComponent(int id, int component, float value);
    void SetTexture(int id, Texture* texture);
    void SetTextureScale(int id, const Vector2f& scale);
    void SetTextureOffset(int id, const Vector2f& offset);
    void SetTextureScaleOffsetComponent(int id, int component, float value);
    void SetTextureRotation(int id, float degrees);
    void SetMatrix(int id, const Matrix4x4f& matrix);

    // The sheet, built when needed.
    Vorlex::PropertySheet& GetProperties();
    bool HasPropertySheet() const { return m_PropertySheet != nullptr; }
    const ZorvaPropertySheet& GetSavedProperties() const { return m_SavedProperties; }
    ZorvaPropertySheet& GetSavedProperties() { return m_SavedProperties; }

    void InvalidateProperties();
    void BuildProperties();
    // Adds what the saved properties lack; never overwrites.
    void AddDefaultProperties(const Vorlex::PropertySheet& defaults);
    void AddDefaultPropertiesOf(Shader* shader);
    void CopyPropertiesFromMaterial(Material& source);

    static Material* NewMaterial(int awakeMode = 4);
    static Material* CreateFromShader(Shader* shader, int hideFlags);
    static Material* CloneMaterial(Material& source, int hideFlags);
    static Material* CreateFromShaderText(const std::string& text, int hideFlags);
    // Null owner: a shared material. Null material: the built-in default material.
    static Material* InstantiateForOwner(Material* material, Object* owner, bool noWarning);
    // One shared material for the render loops.
    static Material* GetScratchMaterial();

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.SetVersion(3);
        if constexpr (TransferFunction::IsRemapping())
            RemapPPtrShader(transfer, m_Shader, "m_Shader", 0);
        else
            transfer.Transfer(m_Shader, "m_Shader");
        transfer.Transfer(m_SavedProperties, "m_SavedProperties");
    }

private:
    void UnlinkFromShader() { m_UserNode.RemoveFromList(); }

    PPtr<Shader> m_Shader;
    Vorlex::PropertySheet* m_PropertySheet;
    int m_RenderQueue;
    int m_Owner;
    ZorvaPropertySheet m_SavedProperties;
    ListNode<Material> m_UserNode;
};
} // namespace Zorva

// Per-draw property overrides, packed back to back: property ID and kind
// (0 float, 1 vector, 2 matrix), then the value.
class MaterialPropertyBlock
{
public:
    enum { kCapacity = 192 };
    enum { kKindFloat = 0, kKindVector = 1, kKindMatrix = 2 };

    MaterialPropertyBlock() : m_Used(0), m_RefCount(1) {}

    // False, and nothing written, when the bytes do not fit.
    bool AppendBytes(const void* data, int length);
    // One entry each; false, and nothing written, when it does not fit.
    bool AddFloat(int id, float value);
    bool AddVector(int id, const Vector4f& value);
    bool AddMatrix(int id, const Matrix4x4f& value);
    void Clear() { m_Used = 0; }
    // Sets the entries on the material's sheet; a corrupt entry ends the walk.
    void ApplyToMaterial(Zorva::Material& material);
    int GetUsedBytes() const { return m_Used; }
    const uint8_t* GetBytes() const { return m_Buffer; }

    // The count changes under the block's lock, so that code holding the
    // block may release it from another thread; the caller frees the block
    // after Release answered true, outside the lock.
    void Retain()
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        ++m_RefCount;
    }
    // True when that was the last reference.
    bool Release()
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        return --m_RefCount <= 0;
    }

private:
    template<int kCount> bool AddEntry(int id, int kind, const float* values);

    uint8_t m_Buffer[kCapacity];
    int m_Used;
    std::recursive_mutex m_Mutex;
    int m_RefCount;
};
