#include "Runtime/BaseClasses/ScriptingInterface.h"

namespace
{
class NoScriptRuntime : public ScriptingInterface
{
public:
    uint32_t NewPinnedHandle(ScriptingObjectPtr) override { return 0; }
    uint32_t NewWeakHandle(ScriptingObjectPtr) override { return 0; }
    ScriptingObjectPtr GetHandleTarget(uint32_t) override { return nullptr; }
    void FreeHandle(uint32_t) override {}
    void ClearCachedNativePointer(ScriptingObjectPtr) override {}
};

NoScriptRuntime gNoScriptRuntime;
ScriptingInterface* gScripting = &gNoScriptRuntime;
}

ScriptingInterface& GetScriptingInterface()
{
    return *gScripting;
}

void SetScriptingInterface(ScriptingInterface* scripting)
{
    gScripting = scripting ? scripting : &gNoScriptRuntime;
}
