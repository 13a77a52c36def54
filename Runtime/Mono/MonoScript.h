#pragma once
// The asset that names one script class. When loaded or created it resolves
// the class in the loaded assemblies, classifies it and builds the method
// cache every behaviour of the script shares: 19 well-known methods, then
// one entry per registered message, with the signature checks done once here.
#include <string>

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Serialize/TextAsset.h"

class MonoScript : public TextAsset
{
    DECLARE_OBJECT_CLASS(MonoScript, TextAsset)
    DECLARE_OBJECT_SERIALIZE()
public:
    // The state of the script class.
    enum
    {
        kNotInitialized = -1,
        kScriptTypeMonoBehaviourDerived = 0,
        kScriptTypeScriptableObjectDerived = 1,
        kScriptTypeNothingDerived = 2,
        kScriptTypeEditorScriptableObjectDerived = 3,
        kScriptTypeClassNotFound = 4,
        kScriptTypeClassIsAbstract = 5,
    };
    // The fixed entries before the message entries.
    enum { kFixedMethodCount = MonoBehaviour::kMessageMethodsStart };

    MonoScript(BaseAllocator* allocator, int mode);
    // Releases the instances of the behaviours that use this script.
    ~MonoScript() override;

    void PostLoad(int mode) override;
    void PostLoadOnLoadingThread() override;
    bool SkipReferenceCollection() const override { return true; }
    const std::string& GetContentName() const override { return m_ClassName; }

    // Resolves the class by name, namespace and assembly, then Init.
    void Rebuild();
    // Classifies the class and fills the method map, table and direct entries.
    void Init(MonoClass* klass);

    MonoClass* GetClass() const { return m_Class; }
    int GetScriptType() const { return m_ScriptType; }
    const ScriptMethodTable& GetMethods() const { return m_Methods; }
    const ScriptDirectEntries& GetDirectEntries() const { return m_DirectEntries; }
    const ScriptMethodMap& GetMethodMap() const { return m_MethodMap; }
    MonoMethod* FindMethodInMap(const char* name) const;

    const std::string& GetScriptClassName() const { return m_ClassName; }
    const std::string& GetNameSpace() const { return m_Namespace; }
    const std::string& GetAssemblyName() const { return m_AssemblyName; }
    std::string GetFullClassName() const;
    int GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int order) { m_ExecutionOrder = order; }
    bool IsEditorScript() const { return m_IsEditorScript; }
    uint32_t GetPropertiesHash() const { return m_PropertiesHash; }
    // The data builder names the class a script asset stands for.
    void SetClassIdentity(const std::string& className, const std::string& nameSpace, const std::string& assemblyName,
                          bool isEditorScript);

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    void FreeMethodMap();
    void BuildMethodMap(MonoClass* klass);
    void FillFixedEntries();
    void FillMessageEntries();
    void ScriptError(const std::string& message) const;

    int m_ExecutionOrder;
    uint32_t m_PropertiesHash;
    std::string m_ClassName;
    std::string m_Namespace;
    std::string m_AssemblyName;
    bool m_IsEditorScript;
    MonoClass* m_Class;
    int m_ScriptType;
    ScriptMethodTable m_Methods;
    ScriptDirectEntries m_DirectEntries;
    ScriptMethodMap m_MethodMap;
};

// A new script asset for a class that has none, entered in the manager's set.
MonoScript* CreateMonoScriptForClass(MonoClass* klass);

// Lookups over the manager's script set; each walk drops references that no
// longer resolve to a loaded script.
MonoScript* FindMonoScriptByClassName(const std::string& name);
MonoScript* FindMonoScriptByClass(MonoClass* klass);
MonoScript* FindMonoScriptByFullName(const std::string& className, const std::string& nameSpace, const std::string& assemblyName);
void AddMonoScript(MonoScript* script);

// Set by the network view class: reports each method of a script class that
// carries the "RPC" attribute.
typedef void (*RPCNameHook)(const char* methodName);
void SetRPCNameHook(RPCNameHook hook);

template<class TransferFunction>
void MonoScript::Transfer(TransferFunction& transfer)
{
    // The text asset's own strings are not part of a script asset.
    TextAsset::Super::Transfer(transfer);
    transfer.SetVersion(4);
    transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", 16);
    transfer.Transfer(m_PropertiesHash, "m_PropertiesHash", 16);
    transfer.Transfer(m_ClassName, "m_ClassName", 16);
    transfer.Align();
    transfer.Transfer(m_Namespace, "m_Namespace", 16);
    transfer.Align();
    transfer.Transfer(m_AssemblyName, "m_AssemblyName", 16);
    transfer.Align();
    transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", 1);
    transfer.Align();
}
