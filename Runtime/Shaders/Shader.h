#pragma once
// A shader asset: its Vorlex text (the text asset's script) and the run-time
// shader parsed from it. A text that does not parse, or has no subshader the
// device can run, gets the shared magenta error shader instead, so a broken
// shader never stops rendering. The shader also knows the materials that use
// it, to refresh their queues when its level-of-detail limit changes.
#include <string>

#include "Runtime/Serialize/TextAsset.h"
#include "Runtime/Utilities/IntrusiveList.h"

namespace Vorlex
{
class IntShader;
class Pass;
class PropertySheet;
}
class ChannelAssigns;
class ReferenceRemapTransfer;
namespace Zorva { class Material; }

class Shader : public TextAsset
{
    DECLARE_OBJECT_CLASS(Shader, TextAsset)
    DECLARE_OBJECT_SERIALIZE()
public:
    Shader(BaseAllocator* allocator, int mode);
    ~Shader() override;

    void PostLoad(int mode) override;
    // A shader loaded while the error shader stood in is parsed again later.
    void PostLoadOnLoadingThread() override;
    // A shader is named by its text, not by its serialized object name.
    const char* GetName() const override;
    // Stores the text and parses it; true unless the error shader stands in.
    bool SetScriptText(const std::string& text) override;
    const std::string& GetContentName() const override { return m_ParsedName; }

    bool SetScriptAndParse(const std::string& text) { return SetScriptText(text); }
    void Parse(const char* text, size_t length);
    void PostParse();
    bool IsSupported() const;
    // Parses again a shader whose run-time form was dropped.
    void ParseIfNeeded();

    // The parsed form; the error shader when the text could not be used;
    // null while there is no device to parse for.
    Vorlex::IntShader* GetIntShader() { ParseIfNeeded(); return m_IntShader; }
    bool NeedsParse() const { return m_NeedsParse; }
    // While its text is parsed, name lookups do not find it (fallback cycles end).
    bool IsBeingParsed() const { return m_BeingParsed; }
    const std::string& GetParsedName() const { return m_ParsedName; }
    Vorlex::Pass* GetShadowCasterPass() const { return m_ShadowCasterPass; }
    Vorlex::Pass* GetShadowCollectorPass() const { return m_ShadowCollectorPass; }

    // The indices are the caller's to keep in range.
    const ChannelAssigns* ApplyPass(int subShaderIndex, int passIndex, const Vorlex::PropertySheet* sheet);
    // The valid passes of subshader 0.
    int GetPassCount();
    int FindSubShaderWithTag(int tagName, int tagValue);
    int GetMaximumLOD();
    void SetMaximumLOD(int lod);
    static int GetGlobalMaximumLOD();
    static void SetGlobalMaximumLOD(int lod);

    // Links a material's node into the users (out of any other list first).
    void AddMaterialUser(IntrusiveListNode& node);
    size_t GetMaterialUserCount() const { return m_MaterialUsers.Count(); }
    // A new copy of the parsed form's default properties; the caller owns it.
    Vorlex::PropertySheet* NewPropertySheetCopy();
    // Null while the shader has no parsed form.
    const Vorlex::PropertySheet* GetDefaultProperties();

    // The shader whose parsed form is the error shader, made on first call.
    static Shader* GetDefaultShader();
    // The device lost its resources: every shader but the default one parses again.
    static void ReloadAllShaders();
    // Shutdown: the default shader, the error shader, then the shader library.
    static void CleanupShaders();
    static Vorlex::IntShader* GetErrorShader();

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        if constexpr (TransferFunction::IsRemapping())
            TransferDependencies(transfer);
    }

private:
    // The reference passes see the shaders this one uses, as
    // "usedScriptsPPtrHack" and "m_Fallback"; neither is stored, and the
    // pass changes nothing here.
    void TransferDependencies(ReferenceRemapTransfer& transfer);
    void ClearParsedForm();
    // Materials whose queue follows the shader take the parsed queue and keep it.
    void UpdateMaterialQueues();

    Vorlex::IntShader* m_IntShader;
    Vorlex::Pass* m_ShadowCasterPass;
    Vorlex::Pass* m_ShadowCollectorPass;
    IntrusiveList m_MaterialUsers;
    std::string m_ParsedName;
    bool m_NeedsParse;
    bool m_BeingParsed;
};

// A stored GPU program text.
class CGProgram : public TextAsset
{
    DECLARE_OBJECT_CLASS(CGProgram, TextAsset)
public:
    CGProgram(BaseAllocator* allocator, int mode);
    ~CGProgram() override;
    const std::string& GetContentName() const override { return m_ProgramName; }

private:
    std::string m_ProgramSource;
    std::string m_ProgramName;
};
