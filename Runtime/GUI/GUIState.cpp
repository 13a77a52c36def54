#include "Runtime/GUI/GUIState.h"

#include <cstddef>

GUIState& GetGlobalGUIState()
{
    static GUIState state;
    return state;
}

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
