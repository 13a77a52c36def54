#pragma once
// A behaviour that joins the Update, FixedUpdate and LateUpdate lists and
// records what happens to it, for the tests of the update lists and the
// delayed calls.
#include <functional>
#include <string>
#include <vector>

#include "Runtime/GameCode/Behaviour.h"

// What the test behaviours did, in order ("A.Update", "B.AddToManager", ...).
std::vector<std::string>& BehaviourEvents();

class TestBehaviour : public Behaviour
{
public:
    // A class ID the class table leaves free.
    enum { kClassID = 196 };
    TestBehaviour(BaseAllocator* allocator, int mode);
    int GetClassID() const override { return kClassID; }
    static void RegisterClass();

    void Update() override { Run("Update", onUpdate); }
    void FixedUpdate() override { Run("FixedUpdate", onFixedUpdate); }
    void LateUpdate() override { Run("LateUpdate", onLateUpdate); }
    void AddToManager() override;
    void RemoveFromManager() override;

    std::string label = "?";
    int executionOrder = 0;
    std::function<void(TestBehaviour&)> onUpdate;
    std::function<void(TestBehaviour&)> onFixedUpdate;
    std::function<void(TestBehaviour&)> onLateUpdate;

private:
    void Run(const char* what, const std::function<void(TestBehaviour&)>& hook)
    {
        BehaviourEvents().push_back(label + "." + what);
        // A copy: the hook may destroy this behaviour, and the hook with it.
        const std::function<void(TestBehaviour&)> call = hook;
        if (call)
            call(*this);
    }

    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
};
