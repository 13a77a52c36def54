#include "Runtime/Misc/LoadingScriptingInterface.h"

namespace
{
class NoLoadingScripting : public LoadingScriptingInterface
{
public:
    void* GetCurrentDomain() override { return nullptr; }
    void AttachCurrentThread(void*) override {}
    void DetachCurrentThread() override {}
    void CollectGarbage() override {}
    void ReleaseScriptInstance(Object&) override {}
    // Without a runtime no behaviour holds a managed instance.
    bool PrepareBehaviourForUnload(Object&) override { return true; }
};

NoLoadingScripting gNoLoadingScripting;
LoadingScriptingInterface* gLoadingScripting = &gNoLoadingScripting;
}

LoadingScriptingInterface& GetLoadingScriptingInterface()
{
    return *gLoadingScripting;
}

void SetLoadingScriptingInterface(LoadingScriptingInterface* scripting)
{
    // Only the address is stored and nothing here deletes it, so an installed object must outlive
    // its use.
    gLoadingScripting = scripting ? scripting : &gNoLoadingScripting;
}
