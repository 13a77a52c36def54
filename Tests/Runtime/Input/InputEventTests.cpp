// The GUI event record: its layout (the managed event copies it field by
// field), its defaults, and copies that own their command names.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "Runtime/Input/InputEvent.h"

namespace
{
// Gives a null name a text of its own, so that comparing names tells null from an empty string and
// no std::string is built from null.
std::string Name(const InputEvent& event)
{
    return event.commandName != nullptr ? event.commandName : "(null)";
}

// Every number here is nonzero, so a field left out of a copy shows up against the zero defaults.
// The character needs more than one byte and the key code is negative, which catches narrowing and
// lost signs.
InputEvent MakeEvent(const char* name)
{
    InputEvent event;
    event.type = InputEvent::kMouseDrag;
    event.mousePosition = Vector2f(12.5f, 40.0f);
    event.delta = Vector2f(-1.0f, 2.0f);
    event.button = 1;
    event.modifiers = InputEvent::kShift;
    event.pressure = 1.0f;
    event.clickCount = 3;
    event.character = 0x263A;
    event.keyCode = -5;
    event.SetCommandName(name);
    return event;
}

// Floats are compared exactly because a copy must not change them. The command name is left to the
// callers, who check its text and its pointer separately.
void ExpectSameNumbers(const InputEvent& expected, const InputEvent& actual, const char* label)
{
    EXPECT_EQ(expected.type, actual.type) << label;
    EXPECT_EQ(expected.mousePosition.x, actual.mousePosition.x) << label;
    EXPECT_EQ(expected.mousePosition.y, actual.mousePosition.y) << label;
    EXPECT_EQ(expected.delta.x, actual.delta.x) << label;
    EXPECT_EQ(expected.delta.y, actual.delta.y) << label;
    EXPECT_EQ(expected.button, actual.button) << label;
    EXPECT_EQ(expected.modifiers, actual.modifiers) << label;
    EXPECT_EQ(expected.pressure, actual.pressure) << label;
    EXPECT_EQ(expected.clickCount, actual.clickCount) << label;
    EXPECT_EQ(expected.character, actual.character) << label;
    EXPECT_EQ(expected.keyCode, actual.keyCode) << label;
}

TEST(InputEventTest, FieldsLieOneAfterAnotherInTheManagedEventsOrder)
{
    const struct
    {
        const char* field;
        size_t offset;
        size_t expected;
    } cases[] = {
        { "type", offsetof(InputEvent, type), 0 },
        { "mousePosition", offsetof(InputEvent, mousePosition), 4 },
        { "delta", offsetof(InputEvent, delta), 12 },
        { "button", offsetof(InputEvent, button), 20 },
        { "modifiers", offsetof(InputEvent, modifiers), 24 },
        { "pressure", offsetof(InputEvent, pressure), 28 },
        { "clickCount", offsetof(InputEvent, clickCount), 32 },
        { "character", offsetof(InputEvent, character), 36 },
        { "keyCode", offsetof(InputEvent, keyCode), 38 },
        { "commandName", offsetof(InputEvent, commandName), 40 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, c.offset) << c.field;
    // No padding may follow the pointer: the record is 48 bytes with 8-byte pointers and 44 with
    // 4-byte ones.
    EXPECT_EQ(40 + sizeof(char*), sizeof(InputEvent));
}

TEST(InputEventTest, ADefaultRecordIsAnIgnoredEventWithNothingSet)
{
    const InputEvent event;
    EXPECT_EQ(InputEvent::kIgnore, event.type);
    InputEvent zeros;
    // Wiping the whole record also clears the type, which is why kIgnore is set again afterwards.
    std::memset(static_cast<void*>(&zeros), 0, sizeof(zeros));
    zeros.type = InputEvent::kIgnore;
    ExpectSameNumbers(zeros, event, "default");
    EXPECT_EQ(nullptr, event.commandName);
}

TEST(InputEventTest, TheKeyCodeIsSigned)
{
    InputEvent event;
    // All sixteen bits set read as -1 in a signed field; an unsigned one would give 65535.
    event.keyCode = (int16_t)0xFFFF;
    EXPECT_EQ(-1, (int)event.keyCode);
}

TEST(InputEventTest, CopiesAndAssignmentsOwnTheirCommandNames)
{
    // The pairs cover a name set on an empty target, one replacing another, null clearing an old
    // name, null over null, and an empty name, which must stay distinct from null.
    const struct
    {
        const char* source;
        const char* target;
    } cases[] = {
        { "Copy", nullptr },
        { "Copy", "SelectAll" },
        { nullptr, "SelectAll" },
        { nullptr, nullptr },
        { "", "Paste" },
    };
    for (const auto& c : cases)
    {
        const std::string label = std::string(c.source ? c.source : "null") + " over " + (c.target ? c.target : "null");
        const InputEvent source = MakeEvent(c.source);

        InputEvent target;
        target.SetCommandName(c.target);
        target.Assign(source);
        ExpectSameNumbers(source, target, label.c_str());
        EXPECT_EQ(Name(source), Name(target)) << label;
        // Only real names can be told apart by address, since two null pointers compare equal.
        if (c.source != nullptr)
        {
            EXPECT_NE(source.commandName, target.commandName) << label << ": the target has a copy of its own";
        }

        // The assignment operator gets the same treatment as Assign, again over a target that may
        // already hold a name.
        InputEvent assigned;
        assigned.SetCommandName(c.target);
        assigned = source;
        EXPECT_EQ(Name(source), Name(assigned)) << label;

        const InputEvent copied(source);
        ExpectSameNumbers(source, copied, label.c_str());
        EXPECT_EQ(Name(source), Name(copied)) << label;
        if (c.source != nullptr)
        {
            EXPECT_NE(source.commandName, copied.commandName) << label;
        }
    }
}

TEST(InputEventTest, ACopyOutlivesItsSource)
{
    // Allocated on the heap so that the source can be destroyed before its copies are read. A copy
    // that shared the pointer would be left with freed memory.
    InputEvent* source = new InputEvent(MakeEvent("Duplicate"));
    InputEvent copy(*source);
    InputEvent assigned;
    assigned.Assign(*source);
    delete source;
    EXPECT_EQ("Duplicate", Name(copy));
    EXPECT_EQ("Duplicate", Name(assigned));
}

TEST(InputEventTest, AssigningARecordToItselfKeepsItsCommandName)
{
    InputEvent event = MakeEvent("Delete");
    // Taken before the self-assignment, since comparing the event with itself afterwards would
    // prove nothing.
    const InputEvent before(event);
    InputEvent& same = event;
    // An Assign that released the old name before duplicating the source's would lose the text
    // here, because both are the same buffer.
    event.Assign(same);
    ExpectSameNumbers(before, event, "self");
    EXPECT_EQ("Delete", Name(event));
    event = same;
    EXPECT_EQ("Delete", Name(event));
}
} // namespace
