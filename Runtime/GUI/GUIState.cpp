/*
 * Keeps the process-wide counter of control identifiers and the hint lists that give a control the
 * same number again. A look-up walks its list forward and draws from the shared counter on a miss.
 * The script host reaches the lists through the installed hooks, and a further hook rebuilds the
 * managed wrapper of the window list after an assembly load.
 */
#include "Runtime/GUI/GUIState.h"

#include <cstddef>

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"

GUIState& GetGlobalGUIState()
{
    static GUIState state;
    return state;
}

// The search does not go back: with entries (5,1) and (7,2), index 0 and hint 7 return 2 and leave
// the index at 2, so hint 5 then gets a new entry.
int IDList::CalculateNextFromHintList(IDList& list, int hint)
{
    for (size_t i = (size_t)(list.index < 0 ? 0 : list.index); i < list.entries.size(); ++i)
    {
        if (list.entries[i].first != hint)
            continue;
        list.index = (int)i + 1;
        if (list.entries[i].second != 0)
            return list.entries[i].second;
        break;
    }
    GUIState& state = GetGlobalGUIState();
    const int id = state.nextControlID++;
    list.entries.push_back(std::make_pair(hint, id));
    list.index = (int)list.entries.size();
    return id;
}

void IDList::SkipToControlID(IDList& list, int id)
{
    for (size_t i = (size_t)(list.index < 0 ? 0 : list.index); i < list.entries.size(); ++i)
        if (list.entries[i].second == id)
        {
            list.index = (int)i;
            return;
        }
}

namespace
{
void* NewBehaviourIDList()
{
    return new IDList();
}

void DeleteBehaviourIDList(void* list)
{
    delete static_cast<IDList*>(list);
}

MonoObject* GlobalIDList()
{
    const uint32_t handle = GetGlobalGUIState().windowListHandle;
    return handle != 0 ? mono_gchandle_get_target(handle) : nullptr;
}
} // namespace

void RenewInGameWindowsIDList()
{
    GUIState& state = GetGlobalGUIState();
    if (state.windowListHandle != 0)
        mono_gchandle_free(state.windowListHandle);
    // Zeroed before the class look-up, so that GlobalIDList returns null when no new list can be
    // made.
    state.windowListHandle = 0;
    MonoManager* manager = GetMonoManagerIfExists();
    MonoClass* listClass = manager != nullptr ? manager->GetCommonClasses().idList : nullptr;
    if (listClass != nullptr)
        state.windowListHandle = CreateManagedObjectWithNativePointer(&state.inGameWindowList, listClass);
}

void InstallGUIScriptingHooks()
{
    MonoBehaviourGUIHooks hooks = {};
    hooks.newIDList = &NewBehaviourIDList;
    hooks.deleteIDList = &DeleteBehaviourIDList;
    hooks.getGlobalIDList = &GlobalIDList;
    SetMonoBehaviourGUIHooks(hooks);
    SetScriptAssembliesLoadedHook(&RenewInGameWindowsIDList);
}
