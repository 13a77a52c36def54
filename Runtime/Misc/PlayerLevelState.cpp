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
    // 1.
    CallLoadingHook(GetEngineLoadingHooks().dismissKeyboard);

    // 2.
    std::set<int> kept;
    for (int id : gLevelState.keptObjects)
        if (Object* object = Object::FindInstanceInMemory(id))
            CollectReferences(*object, kept);

    // 3. Kept objects carry the keep-alive flag through the scene's destruction.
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
        if (object->GetClassID() == ClassID(GameObject) && static_cast<GameObject*>(object)->IsActive())
        {
            deactivated.push_back(id);
            static_cast<GameObject*>(object)->Deactivate(0);
        }
    }

    // 4.
    DestroySceneObjects();

    // 5.
    for (int id : flagged)
        if (Object* object = Object::FindInstanceInMemory(id))
            object->SetHideFlags(object->GetHideFlags() & ~kSurvivesLevelLoadHideFlag);

    // 6.
    gLevelState.loadedLevelIndex = levelIndex;

    // 7.
    FinishLevelLoad(levelPath, managers);

    // 8.
    for (int id : deactivated)
    {
        Object* object = Object::FindInstanceInMemory(id);
        if (object != nullptr && !static_cast<GameObject*>(object)->IsActive())
            static_cast<GameObject*>(object)->Activate();
    }

    // 9.
    MessageData data;
    data.SetInt(levelIndex);
    SendMessageToAllActiveGameObjects(kOnLevelWasLoaded, data);

    // 10.
    if (void (*reseed)(int, int, int, int) = GetEngineLoadingHooks().reseedParticleEmitters)
        reseed(2, 3, 4, 5);

    // 11.
    if (TimeManager* time = GetTimeManagerPtr())
        time->DidLoadLevel();
}
