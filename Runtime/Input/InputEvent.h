#pragma once
// The immediate-mode GUI's event record and the queue of events waiting for
// the GUI's next pass. The touch layer's emulated mouse fills the queue at the
// input step; the GUI pass of the frame takes the events out in order, and
// the player loop drops what it leaves, so the queue never holds more than
// one frame's events.
#include <string>
#include <vector>

#include "Runtime/Math/Vector2.h"

struct InputEvent
{
    enum Type
    {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseMove = 2,
        kMouseDrag = 3,
        kIgnore = 11,
    };

    // Every field but the type starts zeroed.
    InputEvent()
        : type(kIgnore), mousePosition(0, 0), delta(0, 0), button(0), modifiers(0), pressure(0), clickCount(0),
          character(0), keyCode(0)
    {
    }

    int type;
    // GUI coordinates: origin at the top left.
    Vector2f mousePosition;
    Vector2f delta;
    int button;
    int modifiers;
    float pressure;
    int clickCount;
    unsigned short character;
    unsigned short keyCode;
    std::string commandName;
};

// Appends a copy. Main thread only.
void QueueGUIEvent(const InputEvent& event);
// The waiting events in queue order; the queue is left empty.
std::vector<InputEvent> TakeQueuedGUIEvents();
// Empties the queue.
void DiscardQueuedGUIEvents();
