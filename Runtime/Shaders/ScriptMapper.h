#pragma once
// The shader name registry: the global manager that finds shader assets by
// the names their texts give, for Shader.Find, the cameras' and terrain's
// hidden shaders and the shader language's fallbacks, dependencies and
// UsePass. Filled only from its serialized form; it shrinks when shaders are
// destroyed.
#include <map>
#include <string>
#include <type_traits>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Serialize/SerializeTraits.h"

class Shader;
class ReferenceRemapTransfer;
namespace Vorlex { class IntShader; }

// The remapping of one shader reference, shared by the material's shader,
// a shader's fallback and the registry's entries: the reference goes
// through the transfer's functor (with the meta flags pushed while it does)
// and takes the answer only when the transfer writes back.
void RemapPPtrShader(ReferenceRemapTransfer& transfer, PPtr<Shader>& shader, const char* name, int metaFlags);

// Shader references and their names, both ways. Only the reference-to-name
// map is stored; the name-to-reference multimap is rebuilt from it after
// every read, so references that share a name stand in ascending ID order.
class NameToObjectMap
{
public:
    typedef std::map<PPtr<Shader>, std::string> ObjectToName;
    typedef std::multimap<std::string, PPtr<Shader>> NameToObject;

    static const char* GetTypeString() { return "NameToObjectMap"; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        if constexpr (std::is_same<TransferFunction, ReferenceRemapTransfer>::value)
        {
            // Dependencies are reported; the map itself keeps its references.
            for (const ObjectToName::value_type& entry : m_ObjectToName)
            {
                std::pair<PPtr<Shader>, std::string> data(entry.first, entry.second);
                RemapPPtrShader(transfer, data.first, "first", 0);
            }
        }
        else
        {
            transfer.Transfer(m_ObjectToName, "m_ObjectToName");
            if (transfer.IsReading())
                RebuildNameToObject();
        }
    }

    // Keeps the first name given for a reference.
    void Add(PPtr<Shader> shader, const std::string& name);
    bool Remove(int instanceID);
    Shader* Find(const std::string& name) const;
    const ObjectToName& GetObjectToName() const { return m_ObjectToName; }
    const NameToObject& GetNameToObject() const { return m_NameToObject; }

private:
    void RebuildNameToObject();

    ObjectToName m_ObjectToName;
    NameToObject m_NameToObject;
};

class ScriptMapper : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(ScriptMapper, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    ScriptMapper(BaseAllocator* allocator, int mode);

    bool SkipReferenceCollection() const override { return true; }

    // Loads the shader when it is not in memory; also finds shaders by
    // their old names. Null when neither name is registered.
    Shader* FindShader(const std::string& name);
    // Every entry of the shader; true when any was removed.
    bool RemoveShader(Shader* shader);
    // For the data builder and tests: registers a shader under a name.
    void AddShader(Shader* shader, const std::string& name);
    const NameToObjectMap& GetShaders() const { return m_Shaders; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Shaders, "m_Shaders");
    }

private:
    NameToObjectMap m_Shaders;
};

// The manager of context slot 4.
ScriptMapper& GetScriptMapper();
// Null while the manager does not exist.
ScriptMapper* GetScriptMapperPtr();

// The shader language's name lookup: the parsed form of the shader of that
// name, parsed first when it was dropped, with the parser's current-shader
// name left as it was. A shader being parsed is not found, so fallback
// cycles end. Installed into the shader library by InstallShaderNameLookup.
Vorlex::IntShader* FindParsedShaderByName(const std::string& name, int* instanceID);
void InstallShaderNameLookup();

// The pairs of old shader names and the names that replaced them.
struct OldShaderName
{
    const char* oldName;
    const char* newName;
};
extern const OldShaderName kOldShaderNames[36];
