#pragma once
// What the input layer queued for the GUI manager, taken out of its queue.
#include <vector>

#include "Runtime/GUI/GUIManager.h"

// Empty without a manager.
inline std::vector<InputEvent> TakeQueuedGUIEvents()
{
    std::vector<InputEvent> events;
    if (GUIManager* manager = GetGUIManagerPtr())
    {
        events.assign(manager->GetEventQueue().begin(), manager->GetEventQueue().end());
        manager->ClearEventQueue();
    }
    return events;
}
