/*
 * Builds named game objects with transforms for the tests, logs the transform messages their
 * listeners receive and destroys the objects again. The scene environment is handed a callback
 * that registers the listener class and its message handler. The created IDs and the log are
 * static lists shared by the tests, so DestroyTestTransforms has to empty both between tests.
 */
#include "Tests/Runtime/Graphics/Transform/TransformTestSupport.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"

std::vector<TransformMessage>& TransformMessages()
{
    static std::vector<TransformMessage> messages;
    return messages;
}

namespace
{
std::vector<int>& TestGameObjectIDs()
{
    static std::vector<int> ids;
    return ids;
}

void ListenerOnTransformChanged(Object* receiver, int, MessageData& data)
{
    TransformMessages().push_back({ static_cast<Component*>(receiver)->GetName(), data.GetInt() });
}

void InitializeTransformListener()
{
    RegisterMessageCallback(TransformListener::kClassID, kOnTransformChanged, &ListenerOnTransformChanged,
                            MessageIdentifier::kIntParameter);
}

void RegisterTransformTestClasses()
{
    Object::RegisterClassCallbacks(TransformListener::kClassID, &TransformListener::RegisterClass,
                                   &InitializeTransformListener, nullptr);
}

// Initializing this constant makes the call during static initialization, before any test body
// runs.
const bool gEnvironmentAdded = AddSceneTestEnvironment(&RegisterTransformTestClasses);
}

void TransformListener::RegisterClass()
{
    Object::RegisterClass(kClassID, ClassID(Component), "TransformListener", sizeof(TransformListener),
                          &ProduceClassInstance<TransformListener>, false);
}

Transform* NewTransform(const char* name, Transform* father, bool listening)
{
    GameObject* go = NewGameObject(name);
    TestGameObjectIDs().push_back(go->GetInstanceID());
    Transform* transform = Object::Produce<Transform>();
    transform->Reset();
    go->AddComponentInternal(transform);
    if (listening)
        go->AddComponentInternal(Object::Produce<TransformListener>());
    go->Activate();
    if (father != nullptr)
        transform->SetParent(father, false);
    // Clears the whole log, so a test must create its objects before it triggers the messages it
    // wants to compare.
    TransformMessages().clear();
    return transform;
}

void DestroyTestTransforms()
{
    // An object that is already gone is not found by its ID and is skipped.
    for (int id : TestGameObjectIDs())
        if (Object* go = Object::FindInstanceInMemory(id))
            DestroyGameObjectAndComponents(static_cast<GameObject*>(go));
    TestGameObjectIDs().clear();
    TransformMessages().clear();
}
