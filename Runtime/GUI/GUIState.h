#pragma once
// The process-wide GUI state: the control-identifier counter and the
// identifier list of the in-game windows; and the native identifier list a
// managed identifier list points to, which hands out control identifiers by
// hint so that a control keeps its identifier from pass to pass.
#include <cstdint>
#include <utility>
#include <vector>

struct IDList
{
    // Where the next look-up starts.
    int index = 0;
    // (hint, control ID)
    std::vector<std::pair<int, int>> entries;

    // The identifier of the next entry with this hint from the index on;
    // a new identifier, appended, when there is none.
    static int CalculateNextFromHintList(IDList& list, int hint);
    // Moves the index to the entry holding the identifier (not past it).
    static void SkipToControlID(IDList& list, int id);
};

struct GUIState
{
    // The identifier the next new entry takes.
    int nextControlID = 1;
    IDList inGameWindowList;
    // The collector handle of the managed list wrapping inGameWindowList;
    // the script host renews it after each script-assembly load.
    uint32_t windowListHandle = 0;
};

GUIState& GetGlobalGUIState();

// After each script-assembly load: a new managed list over the in-game
// window list, whose handle the state keeps (the old handle is let go).
void RenewInGameWindowsIDList();
// The script host's calls into the GUI's lists: the behaviours' native
// lists, the global list of passes without a behaviour, and the renewal
// above after each assembly load.
void InstallGUIScriptingHooks();
