/*
 * Copies, assigns and frees the GUI event record, whose one owned resource is the command name.
 * Copying a record duplicates that text through CopyText, so each record can free its own in the
 * destructor.
 */
#include "Runtime/Input/InputEvent.h"

#include <cstdlib>
#include <cstring>

namespace
{
char* CopyText(const char* text)
{
    // Null comes back both for null text and when the allocation fails.
    if (text == nullptr)
        return nullptr;
    const size_t size = std::strlen(text) + 1;
    // malloc pairs with the free in the destructor, Assign and SetCommandName.
    char* copy = static_cast<char*>(std::malloc(size));
    if (copy != nullptr)
        std::memcpy(copy, text, size);
    return copy;
}
} // namespace

InputEvent::InputEvent()
    : type(kIgnore), mousePosition(0, 0), delta(0, 0), button(0), modifiers(0), pressure(0), clickCount(0),
      character(0), keyCode(0), commandName(nullptr)
{
}

InputEvent::InputEvent(const InputEvent& other)
    : type(other.type), mousePosition(other.mousePosition), delta(other.delta), button(other.button),
      modifiers(other.modifiers), pressure(other.pressure), clickCount(other.clickCount), character(other.character),
      keyCode(other.keyCode), commandName(CopyText(other.commandName))
{
}

InputEvent::~InputEvent()
{
    std::free(commandName);
}

void InputEvent::Assign(const InputEvent& other)
{
    // The copy is made before the old text goes: the source may be this record.
    char* name = CopyText(other.commandName);
    type = other.type;
    mousePosition = other.mousePosition;
    delta = other.delta;
    button = other.button;
    modifiers = other.modifiers;
    pressure = other.pressure;
    clickCount = other.clickCount;
    character = other.character;
    keyCode = other.keyCode;
    std::free(commandName);
    commandName = name;
}

void InputEvent::SetCommandName(const char* name)
{
    // Copied before the free, since name may point into the text being replaced.
    char* copy = CopyText(name);
    std::free(commandName);
    commandName = copy;
}
