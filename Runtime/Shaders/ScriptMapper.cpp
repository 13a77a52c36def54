/*
 * Keeps the two-way registry of shader references and names, and turns a name into a shader or
 * into its parsed form. A lookup tries the name as given, then goes once through the table of old
 * names. The shader library gets FindParsedShaderByName as a callback, which goes through the
 * manager to a Shader, has it parsed if its form was dropped, and returns that form. Since this
 * can happen in the middle of another shader's parse, the lookup has to put back the parser's
 * current name.
 */
#include "Runtime/Shaders/ScriptMapper.h"

#include <cstring>

#include "External/vorlex/Library/ShaderParser.h"
#include "External/vorlex/Library/intshader.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Shaders/Shader.h"

IMPLEMENT_CLASS(ScriptMapper, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(ScriptMapper)

const OldShaderName kOldShaderNames[36] = {
    { " VertexLit", "VertexLit" },
    { " Diffuse", "Diffuse" },
    { " Glossy", "Specular" },
    { " Bumped", "Bumped Diffuse" },
    { " BumpedSpecular", "Bumped Specular" },
    { "ParallaxBump/Diffuse", "Parallax Diffuse" },
    { "ParallaxBump/Specular", "Parallax Specular" },
    { "Alpha/VertexLit", "Transparent/VertexLit" },
    { "Alpha/Diffuse", "Transparent/Diffuse" },
    { "Alpha/Glossy", "Transparent/Specular" },
    { "Alpha/Bumped", "Transparent/Bumped Diffuse" },
    { "Alpha/BumpedSpecular", "Transparent/Bumped Specular" },
    { "ParallaxBump/AlphaDiffuse", "Transparent/Parallax Diffuse" },
    { "ParallaxBump/AlphaSpecular", "Transparent/Parallax Specular" },
    { "Reflective/Glossy", "Reflective/Specular" },
    { "Reflective/Bumped", "Reflective/Bumped Diffuse" },
    { "Reflective/BumpedSpecular", "Reflective/Bumped Specular" },
    { "ParallaxBump/ReflectDiffuse", "Reflective/Parallax Diffuse" },
    { "ParallaxBump/ReflectSpecular", "Reflective/Parallax Specular" },
    { "Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular" },
    { "Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse" },
    { "Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular" },
    { "Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit" },
    { "Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse" },
    { "Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular" },
    { "Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse" },
    { "Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular" },
    { "Diffuse Fast", "Legacy Shaders/Diffuse Fast" },
    { "Self-Illumin/Glossy", "Self-Illumin/Specular" },
    { "Self-Illumin/Bumped", "Self-Illumin/Bumped Diffuse" },
    { "Self-Illumin/BumpedSpecular", "Self-Illumin/Bumped Specular" },
    { "ParallaxBump/IlluminDiffuse", "Self-Illumin/Parallax Diffuse" },
    { "ParallaxBump/IlluminSpecular", "Self-Illumin/Parallax Specular" },
    { " DiffuseDetail", "Diffuse Detail" },
    { " Diffuse (fast)", "Legacy Shaders/Diffuse Fast" },
    { " Decal", "Decal" },
};

namespace
{
// Hide flags 1, 4 and 8 together mark a shader that only stands in.
const int kStandInHideFlags = 1 | 4 | 8;
}

// The reference map decides: the name map gets an entry only when the reference was new. Adding a
// known shader under a second name therefore changes neither map, and the two stay in step.
void NameToObjectMap::Add(PPtr<Shader> shader, const std::string& name)
{
    if (m_ObjectToName.insert(ObjectToName::value_type(shader, name)).second)
        m_NameToObject.insert(NameToObject::value_type(name, shader));
}

// The name map is keyed by name, so finding a reference in it takes a walk over all its entries.
// The result tells whether that map shrank.
bool NameToObjectMap::Remove(int instanceID)
{
    const PPtr<Shader> key = PPtr<Shader>::FromInstanceID(instanceID);
    const size_t before = m_NameToObject.size();
    for (NameToObject::iterator it = m_NameToObject.begin(); it != m_NameToObject.end();)
    {
        // Erasing invalidates the iterator, so the walk goes on from the one that erase returns.
        if (it->second == key)
            it = m_NameToObject.erase(it);
        else
            ++it;
    }
    m_ObjectToName.erase(key);
    return m_NameToObject.size() != before;
}

Shader* NameToObjectMap::Find(const std::string& name) const
{
    Shader* result = nullptr;
    std::pair<NameToObject::const_iterator, NameToObject::const_iterator> range = m_NameToObject.equal_range(name);
    for (NameToObject::const_iterator it = range.first; it != range.second; ++it)
    {
        // A reference that resolves to nothing is passed over, so it can't hide a later entry of
        // the same name.
        Shader* shader = it->second.Dereference();
        if (shader == nullptr)
            continue;
        if ((shader->GetHideFlags() & kStandInHideFlags) != kStandInHideFlags || result == nullptr)
            result = shader;
    }
    return result;
}

void NameToObjectMap::RebuildNameToObject()
{
    // A multimap keeps duplicates, so without the clear a second read would list the shaders
    // twice.
    m_NameToObject.clear();
    for (const ObjectToName::value_type& entry : m_ObjectToName)
        m_NameToObject.insert(NameToObject::value_type(entry.second, entry.first));
}

ScriptMapper::ScriptMapper(BaseAllocator* allocator, int mode)
    : GlobalGameManager(allocator, mode)
{
}

Shader* ScriptMapper::FindShader(const std::string& name)
{
    if (Shader* shader = m_Shaders.Find(name))
        return shader;
    // The given name is tried first, so a shader registered under an old name still wins over its
    // replacement. The new name is looked up directly and not run through the table again:
    // "Alpha/Glossy" leads to "Transparent/Specular", and to null if that is not registered.
    for (const OldShaderName& pair : kOldShaderNames)
        if (name == pair.oldName)
            return m_Shaders.Find(pair.newName);
    return nullptr;
}

bool ScriptMapper::RemoveShader(Shader* shader)
{
    // A null shader is looked up as instance ID 0.
    return m_Shaders.Remove(shader != nullptr ? shader->GetInstanceID() : 0);
}

void ScriptMapper::AddShader(Shader* shader, const std::string& name)
{
    m_Shaders.Add(PPtr<Shader>(shader), name);
}

ScriptMapper& GetScriptMapper()
{
    return static_cast<ScriptMapper&>(GetManagerFromContext(ManagerContext::kScriptMapper));
}

// For callers that may run while there is no manager, such as the shader destructor; they must
// test the result.
ScriptMapper* GetScriptMapperPtr()
{
    return static_cast<ScriptMapper*>(GetManagerPtrFromContext(ManagerContext::kScriptMapper));
}

Vorlex::IntShader* FindParsedShaderByName(const std::string& name, int* instanceID)
{
    // Kept as a copy, because finding the shader may load and parse it, which changes the parser's
    // current name. Shader::Parse reads that name after its text is parsed, so without the restore
    // an outer shader would take the name of its fallback.
    const std::string currentName = Vorlex::GetCurrentShaderName();
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader(name) : nullptr;
    Vorlex::SetCurrentShaderName(currentName);
    // A shader whose text is being parsed has no form to hand out yet.
    if (shader == nullptr || shader->IsBeingParsed())
    {
        if (instanceID != nullptr)
            *instanceID = 0;
        return nullptr;
    }
    if (shader->NeedsParse())
    {
        // This parse changes the current name again, hence the second restore.
        shader->ParseIfNeeded();
        Vorlex::SetCurrentShaderName(currentName);
    }
    if (instanceID != nullptr)
        *instanceID = shader->GetInstanceID();
    return shader->GetIntShader();
}

void RemapPPtrShader(ReferenceRemapTransfer& transfer, PPtr<Shader>& shader, const char* name, int metaFlags)
{
    transfer.Transfer(shader, name, metaFlags);
}

void InstallShaderNameLookup()
{
    Vorlex::SetFindParsedShaderByNameFunc(&FindParsedShaderByName);
}
