/*
 * Implements the list handling of TestBehaviour and makes its class known to the test program.
 * Each behaviour owns one node per update list; joining and leaving handle all three together and
 * log an event first. The class is registered through a callback that the scene environment passes
 * on when it starts the class registry.
 */
#include "Tests/Runtime/GameCode/GameCodeTestSupport.h"

#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"

std::vector<std::string>& BehaviourEvents()
{
    static std::vector<std::string> events;
    return events;
}

TestBehaviour::TestBehaviour(BaseAllocator* allocator, int mode)
    : Behaviour(allocator, mode)
    , m_UpdateNode(this)
    , m_FixedUpdateNode(this)
    , m_LateUpdateNode(this)
{
}

void TestBehaviour::RegisterClass()
{
    Object::RegisterClass(kClassID, ClassID(Behaviour), "TestBehaviour", sizeof(TestBehaviour),
                          &ProduceClassInstance<TestBehaviour>, false);
}

void TestBehaviour::AddToManager()
{
    BehaviourEvents().push_back(label + ".AddToManager");
    GetBehaviourManager()->AddBehaviour(m_UpdateNode, executionOrder);
    GetFixedBehaviourManager()->AddBehaviour(m_FixedUpdateNode, executionOrder);
    GetLateBehaviourManager()->AddBehaviour(m_LateUpdateNode, executionOrder);
}

void TestBehaviour::RemoveFromManager()
{
    BehaviourEvents().push_back(label + ".RemoveFromManager");
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
}

namespace
{
void RegisterGameCodeTestClasses()
{
    Object::RegisterClassCallbacks(TestBehaviour::kClassID, &TestBehaviour::RegisterClass, nullptr, nullptr);
}

// The constant exists for its initializer, which adds the environment before main can start the
// tests.
const bool gEnvironmentAdded = AddSceneTestEnvironment(&RegisterGameCodeTestClasses);
}
