/*
 * Turns shader text into a parsed form and hands out its passes, tags, default properties and
 * queue. A shader holds a form of its own, the shared error shader when its text gives nothing
 * that can run, or null with m_NeedsParse set. Parse replaces the form and PostParse then sets it
 * up and finds the shadow passes, so the two are called in that order. Most queries start with
 * ParseIfNeeded, which brings back a dropped form on first use. Reloading and cleanup rely on this
 * and work by dropping forms.
 */
#include "Runtime/Shaders/Shader.h"

#include <memory>

#include "External/vorlex/Library/ShaderBuilder.h"
#include "External/vorlex/Library/ShaderLibrary.h"
#include "External/vorlex/Library/ShaderParser.h"
#include "External/vorlex/Library/intshader.h"
#include "External/vorlex/Library/pass.h"
#include "External/vorlex/Library/properties.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(Shader, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(Shader)
IMPLEMENT_CLASS(CGProgram, nullptr, nullptr)

namespace
{
// Draws everything magenta, kept even where its pass cannot run.
const char kErrorShaderText[] =
    "Shader \"Default\" {\tSubShader { Tags { \"ForceSupported\" = \"True\" } Pass{ Cull Off SetTexture[_Dummy] { constantColor (1,0,1,1) combine constant }}}\t \n}";

// Shared by every shader without a usable form of its own and freed only in CleanupShaders. Code
// that deletes an m_IntShader must first compare it with this pointer.
Vorlex::IntShader* gErrorShader = nullptr;
// Made on first request by GetDefaultShader; the shader's destructor resets it, so it doesn't
// dangle.
Shader* gDefaultShader = nullptr;

const int kDefaultShaderHideFlags = 13;
const int kCustomQueueBit = int(0x80000000u);

// A null result with parsed filled in means that the text was read but gave no usable shader;
// Parse tells its two failures apart by this.
Vorlex::IntShader* ParseText(const char* text, size_t length, std::unique_ptr<Vorlex::ParsedShader>& parsed,
                             ShaderErrors& errors)
{
    return Vorlex::ParseShader(text, length, parsed, errors);
}

void CreateErrorShader()
{
    InitializeShaderLibrary();
    ShaderErrors errors;
    std::unique_ptr<Vorlex::ParsedShader> parsed;
    // The length leaves out the terminating zero that sizeof counts.
    gErrorShader = ParseText(kErrorShaderText, sizeof(kErrorShaderText) - 1, parsed, errors);
    if (errors.HasErrors())
        LogMessageString("Default Shader has errors! Something is wrong.", 0, ZORVA_SOURCE_FILE, 506, kLogModeError, 0, 0);
}

// The first pass, subshaders and passes in order, of that light mode that the
// device can run.
Vorlex::Pass* FindPassOfLightMode(Vorlex::IntShader& shader, int lightMode)
{
    for (Vorlex::SubShader* subShader : shader.subShaders)
        for (int i = 0; i < subShader->GetValidPassCount(); ++i)
        {
            Vorlex::Pass* pass = subShader->GetPass(i);
            if (pass->GetLightMode() == lightMode && pass->IsSupported(shader.properties.get()))
                return pass;
        }
    return nullptr;
}
} // namespace

Shader::Shader(BaseAllocator* allocator, int mode)
    : TextAsset(allocator, mode)
{
    // Shaders need a device to be parsed for; one made before there is one
    // (by tools) waits with no form.
    if (gErrorShader == nullptr && GetGfxDevicePtr() != nullptr)
        CreateErrorShader();
    // Until its text is parsed, a new shader draws with the error shader.
    m_IntShader = gErrorShader;
    m_ShadowCasterPass = nullptr;
    m_ShadowCollectorPass = nullptr;
    m_NeedsParse = m_IntShader == nullptr;
    m_BeingParsed = false;
    // PostParse sets up the form, which here is the shared error shader, so objects made off the
    // main thread leave it to PostLoad.
    if (mode != kCreateObjectFromNonMainThread)
        PostParse();
}

Shader::~Shader()
{
    // The error shader belongs to all shaders and must outlive this one.
    if (m_IntShader != gErrorShader)
        delete m_IntShader;
    // A persistent shader stays registered, since a lookup by name can load it again. One that
    // isn't persistent is gone for good, so its entries go too.
    if (!IsPersistent())
        if (ScriptMapper* mapper = GetScriptMapperPtr())
            mapper->RemoveShader(this);
    if (gDefaultShader == this)
        gDefaultShader = nullptr;
    m_MaterialUsers.Clear();
}

void Shader::PostLoad(int mode)
{
    TextAsset::PostLoad(mode);
    Parse(GetScript().data(), GetScript().size());
    PostParse();
}

// Swaps the error shader for no form at all, so that the first use parses the real text through
// ParseIfNeeded. Nothing is deleted, because the form given up is the shared one; a shader with
// its own form is left alone.
void Shader::PostLoadOnLoadingThread()
{
    if (m_IntShader != gErrorShader)
        return;
    m_IntShader = nullptr;
    m_ShadowCasterPass = nullptr;
    m_ShadowCollectorPass = nullptr;
    m_NeedsParse = true;
}

// The name given in the text at the last Parse. The pointer holds only until the next one, which
// assigns the string anew.
const char* Shader::GetName() const
{
    return m_ParsedName.c_str();
}

bool Shader::SetScriptText(const std::string& text)
{
    SetScript(text, false);
    // Both passes belong to the form that Parse is about to free.
    m_ShadowCasterPass = nullptr;
    m_ShadowCollectorPass = nullptr;
    Parse(GetScript().data(), GetScript().size());
    PostParse();
    return IsSupported();
}

void Shader::Parse(const char* text, size_t length)
{
    // Without a device the shader ends up with no form but still marked for parsing, so a later
    // use tries again.
    if (GetGfxDevicePtr() == nullptr)
    {
        ClearParsedForm();
        return;
    }
    if (gErrorShader == nullptr)
        CreateErrorShader();
    m_NeedsParse = false;
    if (m_IntShader != gErrorShader)
        delete m_IntShader;
    m_IntShader = nullptr;

    ShaderErrors errors;
    std::unique_ptr<Vorlex::ParsedShader> parsed;
    // While this is set, FindParsedShaderByName doesn't find the shader. If A falls back to B and
    // B to A, the lookup of A from within B gives null and the recursion ends.
    m_BeingParsed = true;
    Vorlex::IntShader* result = ParseText(text, length, parsed, errors);
    m_BeingParsed = false;
    m_ShadowCasterPass = nullptr;
    m_ShadowCollectorPass = nullptr;
    // Must be read before another parse changes it. Lookups made during this one have already
    // restored it.
    m_ParsedName = Vorlex::GetCurrentShaderName();

    if (result == nullptr && parsed != nullptr && !errors.HasErrors())
    {
        // The text parsed, but none of its subshaders can run here.
        std::string name = m_ParsedName.substr(0, 255);
        LogMessageString(FormatString("No valid subshaders in '%s'.shader", name.c_str()), 0, ZORVA_SOURCE_FILE, 371,
                         kLogModeError, GetInstanceID(), 0);
        m_IntShader = gErrorShader;
        return;
    }
    // The text had errors or gave nothing at all; the name is still kept, and the error shader
    // stands in.
    if (result == nullptr)
    {
        ConsolePrintf("Unsupported: %s\n", m_ParsedName.c_str());
        m_IntShader = gErrorShader;
        return;
    }
    m_IntShader = result;
}

void Shader::PostParse()
{
    if (m_IntShader == nullptr)
        return;
    // Also runs when the form is the error shader. The two pass pointers point into the form and
    // must be cleared whenever it is dropped.
    m_IntShader->Setup();
    m_ShadowCasterPass = FindPassOfLightMode(*m_IntShader, Vorlex::kLightModeShadowCaster);
    m_ShadowCollectorPass = FindPassOfLightMode(*m_IntShader, Vorlex::kLightModeShadowCollector);
}

bool Shader::IsSupported() const
{
    return m_IntShader != gErrorShader;
}

// Without a device, Parse leaves the flag set and the form null, so callers still have to test
// m_IntShader afterwards.
void Shader::ParseIfNeeded()
{
    if (!m_NeedsParse)
        return;
    Parse(GetScript().data(), GetScript().size());
    PostParse();
}

// Null when there is no form. The indices are passed on without a check here, so they must fit the
// parsed form.
const ChannelAssigns* Shader::ApplyPass(int subShaderIndex, int passIndex, const Vorlex::PropertySheet* sheet)
{
    ParseIfNeeded();
    if (m_IntShader == nullptr)
        return nullptr;
    return m_IntShader->GetSubShader(subShaderIndex)->GetPass(passIndex)->ApplyPass(sheet);
}

// Counts the passes of the first subshader only.
int Shader::GetPassCount()
{
    ParseIfNeeded();
    if (m_IntShader == nullptr || m_IntShader->GetSubShaderCount() == 0)
        return 0;
    return m_IntShader->GetSubShader(0)->GetValidPassCount();
}

// Gives the first subshader whose tag has exactly that value, or -1 when none has or there is no
// form.
int Shader::FindSubShaderWithTag(int tagName, int tagValue)
{
    ParseIfNeeded();
    for (int i = 0; m_IntShader != nullptr && i < m_IntShader->GetSubShaderCount(); ++i)
    {
        const Vorlex::ShaderTagMap& tags = m_IntShader->GetSubShader(i)->tags;
        Vorlex::ShaderTagMap::const_iterator it = tags.find(tagName);
        if (it != tags.end() && it->second == tagValue)
            return i;
    }
    return -1;
}

int Shader::GetMaximumLOD()
{
    ParseIfNeeded();
    return m_IntShader != nullptr ? m_IntShader->lod : -1;
}

void Shader::SetMaximumLOD(int lod)
{
    ParseIfNeeded();
    if (m_IntShader == nullptr || m_IntShader->lod == lod)
        return;
    m_IntShader->SetMaximumLOD(lod);
    UpdateMaterialQueues();
}

int Shader::GetGlobalMaximumLOD()
{
    return Vorlex::g_GlobalMaximumLOD;
}

void Shader::SetGlobalMaximumLOD(int lod)
{
    if (lod == Vorlex::g_GlobalMaximumLOD)
        return;
    // Set before the loop, so that shaders parsed or set up in it already work under the new
    // limit.
    Vorlex::g_GlobalMaximumLOD = lod;
    std::vector<Shader*> shaders;
    Object::FindObjectsOfType(shaders);
    for (Shader* shader : shaders)
    {
        shader->ParseIfNeeded();
        if (shader->m_IntShader == nullptr)
            continue;
        shader->m_IntShader->Setup();
        shader->UpdateMaterialQueues();
    }
}

// Reads m_IntShader without a test, so callers must make sure that there is a form.
void Shader::UpdateMaterialQueues()
{
    for (IntrusiveListNode* node = m_MaterialUsers.First(); node != m_MaterialUsers.End(); node = node->GetNext())
    {
        Zorva::Material& material = *static_cast<ListNode<Zorva::Material>*>(node)->GetData();
        if ((material.GetRenderQueueWord() & kCustomQueueBit) == 0)
            material.SetRenderQueueWord(m_IntShader->queue | kCustomQueueBit);
    }
}

// The node must be a ListNode<Zorva::Material>, because UpdateMaterialQueues casts it to that
// without a check.
void Shader::AddMaterialUser(IntrusiveListNode& node)
{
    m_MaterialUsers.PushBack(node);
}

// Never null, and owned by the caller. It is a copy, so changes to it leave the shader's defaults
// alone.
Vorlex::PropertySheet* Shader::NewPropertySheetCopy()
{
    ParseIfNeeded();
    if (m_IntShader == nullptr || m_IntShader->properties == nullptr)
        return new Vorlex::PropertySheet();
    return new Vorlex::PropertySheet(*m_IntShader->properties);
}

// Points into the parsed form, so it is valid only until that form is dropped or parsed anew.
const Vorlex::PropertySheet* Shader::GetDefaultProperties()
{
    ParseIfNeeded();
    return m_IntShader != nullptr ? m_IntShader->properties.get() : nullptr;
}

Shader* Shader::GetDefaultShader()
{
    if (gDefaultShader != nullptr)
        return gDefaultShader;
    Shader* shader = Object::Produce<Shader>();
    shader->Reset();
    if (shader->m_IntShader != gErrorShader)
        delete shader->m_IntShader;
    // Takes the shared form directly instead of parsing text. If there is no error shader yet, the
    // form is null and the shader is marked for parsing.
    shader->m_IntShader = gErrorShader;
    shader->m_NeedsParse = gErrorShader == nullptr;
    shader->PostParse();
    shader->SetHideFlags(kDefaultShaderHideFlags);
    gDefaultShader = shader;
    return shader;
}

void Shader::ClearParsedForm()
{
    if (m_IntShader != gErrorShader)
        delete m_IntShader;
    m_IntShader = nullptr;
    m_ShadowCasterPass = nullptr;
    m_ShadowCollectorPass = nullptr;
    m_NeedsParse = true;
}

// Works in two rounds: all own forms are dropped before any text is parsed, so that no fallback
// lookup in the second round can pick up an old form.
void Shader::ReloadAllShaders()
{
    std::vector<int> ids;
    Object::FindAllDerivedObjectIDs(ClassID(Shader), &ids, false);
    for (int id : ids)
    {
        // Looked up again by ID in each round, so a shader destroyed meanwhile gives null and not
        // a stale pointer.
        Shader* shader = static_cast<Shader*>(Object::FindInstanceInMemory(id));
        if (shader != nullptr && shader->m_IntShader != gErrorShader && shader->m_IntShader != nullptr)
            shader->ClearParsedForm();
    }
    for (int id : ids)
    {
        Shader* shader = static_cast<Shader*>(Object::FindInstanceInMemory(id));
        if (shader == nullptr || shader == gDefaultShader)
            continue;
        // A fallback lookup may have parsed it already.
        if (!shader->m_NeedsParse && shader->m_IntShader != gErrorShader)
            continue;
        // Shaders on the error shader get here too, so a text that failed before has another try.
        // If A's parse already parsed its fallback B, B was skipped above.
        shader->Parse(shader->GetScript().data(), shader->GetScript().size());
        shader->PostParse();
    }
}

// Reports the shaders that the form uses and its fallback. Both go through local copies, so
// remapped references are not written back to the form. Nothing is parsed for this: a shader with
// no form reports nothing.
void Shader::TransferDependencies(ReferenceRemapTransfer& transfer)
{
    if (m_IntShader == nullptr)
        return;
    std::vector<PPtr<Shader>> used;
    for (int32_t id : m_IntShader->usedShaderIDs)
        used.push_back(PPtr<Shader>::FromInstanceID(id));
    transfer.Transfer(used, "usedScriptsPPtrHack");
    if (m_IntShader->fallbackName.empty())
        return;
    ScriptMapper* mapper = GetScriptMapperPtr();
    PPtr<Shader> fallback(mapper != nullptr ? mapper->FindShader(m_IntShader->fallbackName) : nullptr);
    RemapPPtrShader(transfer, fallback, "m_Fallback", 0);
}

Vorlex::IntShader* Shader::GetErrorShader()
{
    return gErrorShader;
}

void Shader::CleanupShaders()
{
    if (gDefaultShader != nullptr)
        DestroySingleObject(gDefaultShader);
    gDefaultShader = nullptr;
    // The shaders that stay lose their parsed forms: those drawing with the
    // error shader would point at it once freed, and every form names
    // properties of the library that stops here. They parse again when used.
    std::vector<int> ids;
    Object::FindAllDerivedObjectIDs(ClassID(Shader), &ids, false);
    for (int id : ids)
        if (Shader* shader = static_cast<Shader*>(Object::FindInstanceInMemory(id)))
            shader->ClearParsedForm();
    // Has to follow the loop: ClearParsedForm compares with this pointer, and once it is null, a
    // shader still holding the shared form would delete it a second time.
    delete gErrorShader;
    gErrorShader = nullptr;
    CleanupShaderLibrary();
}

// Only passes its arguments on; this class does no parsing of its own here.
CGProgram::CGProgram(BaseAllocator* allocator, int mode)
    : TextAsset(allocator, mode)
{
}

CGProgram::~CGProgram()
{
}
