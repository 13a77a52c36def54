#pragma once
// The immediate-mode GUI's event record. The managed event object holds
// exactly these fields in this order, so native code fills one by copying
// the record into it: keep the layout as it is (a test pins the offsets).
#include <cstdint>

#include "Runtime/Math/Vector2.h"

struct InputEvent
{
    // The numbers are part of the managed API.
    enum Type
    {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseMove = 2,
        kMouseDrag = 3,
        kKeyDown = 4,
        kKeyUp = 5,
        kScrollWheel = 6,
        kRepaint = 7,
        kLayout = 8,
        kIgnore = 11,
        kUsed = 12,
    };
    enum Modifiers
    {
        kShift = 1,
    };

    // Type ignore, every number 0, no command name.
    InputEvent();
    InputEvent(const InputEvent& other);
    InputEvent& operator=(const InputEvent& other)
    {
        Assign(other);
        return *this;
    }
    ~InputEvent();

    // Every field, with a copy of the command name of its own (a null name
    // copies as null). Assigning a record to itself leaves it as it was.
    void Assign(const InputEvent& other);
    // Replaces the command name with a copy of the text (null for none).
    void SetCommandName(const char* name);

    int32_t type;
    // GUI coordinates: pixels from the left and from the top of the screen.
    Vector2f mousePosition;
    Vector2f delta;
    int32_t button;
    int32_t modifiers;
    float pressure;
    int32_t clickCount;
    uint16_t character;
    int16_t keyCode;
    // Owned, NUL-terminated, or null.
    char* commandName;
};
