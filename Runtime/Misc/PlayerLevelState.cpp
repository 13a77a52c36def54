#include "Runtime/Misc/PlayerLevelState.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Serialize/TransferUtility.h"

namespace
{
LoadedLevelState gLevelState;
const int kSurvivesLevelLoadHideFlag = 4;
}

LoadedLevelState& GetLoadedLevelState()
{
    return gLevelState;
}

void ResetLevelState(int levelIndex)
{
    gLevelState.keptObjects.clear();
    gLevelState.loadedLevelIndex = levelIndex;
}

int GetLoadedLevel()
{
    return gLevelState.loadedLevelIndex;
}

void DontDestroyOnLoad(Object* object)
{
    gLevelState.keptObjects.insert(object ? object->GetInstanceID() : 0);
}

void DontDestroyOnLoadIfPlaying(Object* object)
{
    if (IsWorldPlaying() && object != nullptr)
        DontDestroyOnLoad(object);
}

void PlayerIntegrateLoadedLevel(int levelIndex, const std::string& levelPath, const std::vector<int>& managers)
{
    // The on-screen keyboard goes.
    CallLoadingHook(GetEngineLoadingHooks().dismissKeyboard);

    // Everything the kept objects reference is kept too.
    std::set<int> kept;
    for (int id : gLevelState.keptObjects)
        if (Object* object = Object::FindInstanceInMemory(id))
            CollectReferences(*object, kept);

    // Kept objects carry the keep-alive flag through the scene's destruction;
    // kept game objects are deactivated meanwhile.
    std::vector<int> flagged;
    std::vector<int> deactivated;
    for (int id : kept)
    {
        Object* object = Object::FindInstanceInMemory(id);
        if (object == nullptr)
            continue;
        if ((object->GetHideFlags() & kSurvivesLevelLoadHideFlag) == 0)
        {
            flagged.push_back(id);
            object->SetHideFlags(object->GetHideFlags() | kSurvivesLevelLoadHideFlag);
        }
        // Mode 1 tells the components that this is a level change they
        // live through: a kept sound source plays on.
        if (object->GetClassID() == ClassID(GameObject) && static_cast<GameObject*>(object)->IsActive())
        {
            deactivated.push_back(id);
            static_cast<GameObject*>(object)->Deactivate(1);
        }
    }

    DestroySceneObjects();

    // The flag goes again once the scene is gone.
    for (int id : flagged)
        if (Object* object = Object::FindInstanceInMemory(id))
            object->SetHideFlags(object->GetHideFlags() & ~kSurvivesLevelLoadHideFlag);

    gLevelState.loadedLevelIndex = levelIndex;

    FinishLevelLoad(levelPath, managers);

    // Kept game objects that were deactivated for the change are active again.
    for (int id : deactivated)
    {
        Object* object = Object::FindInstanceInMemory(id);
        if (object != nullptr && !static_cast<GameObject*>(object)->IsActive())
            static_cast<GameObject*>(object)->Activate();
    }

    // Scripts hear that the level was loaded.
    MessageData data;
    data.SetInt(levelIndex);
    SendMessageToAllActiveGameObjects(kOnLevelWasLoaded, data);

    // Particle emitters are seeded again.
    if (void (*reseed)(int, int, int, int) = GetEngineLoadingHooks().reseedParticleEmitters)
        reseed(2, 3, 4, 5);

    if (TimeManager* time = GetTimeManagerPtr())
        time->DidLoadLevel();
}
