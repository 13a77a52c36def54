#include "Runtime/Input/InputEvent.h"

namespace
{
std::vector<InputEvent>& GetQueue()
{
    static std::vector<InputEvent> queue;
    return queue;
}
}

void QueueGUIEvent(const InputEvent& event)
{
    GetQueue().push_back(event);
}

std::vector<InputEvent> TakeQueuedGUIEvents()
{
    std::vector<InputEvent> events;
    events.swap(GetQueue());
    return events;
}

void DiscardQueuedGUIEvents()
{
    GetQueue().clear();
}
