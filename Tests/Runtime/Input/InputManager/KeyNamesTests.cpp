/*
 * Checks the conversions between key codes and key names against a fixed table of pairs and
 * against each other. The table samples the ranges at their ends, and a sweep over the codes from
 * -10 to 599 covers what lies between. Missing entries are pinned as well: a code without a name
 * converts to empty text, and an unknown name converts to code 0.
 */
#include <gtest/gtest.h>

#include "Runtime/Input/KeyNames.h"

namespace
{
struct KeyName
{
    int code;
    const char* name;
};

// The ends of every range of the table and its single entries.
const KeyName kNamedKeys[] = {
    { 8, "backspace" }, { 9, "tab" }, { 12, "clear" }, { 13, "return" }, { 19, "pause" },
    { 27, "escape" }, { 32, "space" }, { 127, "delete" },
    { 33, "!" }, { 36, "$" }, { 38, "&" }, { 48, "0" }, { 64, "@" }, { 91, "[" }, { 96, "`" },
    { 97, "a" }, { 122, "z" },
    { 160, "world 0" }, { 255, "world 95" },
    { 256, "[0]" }, { 265, "[9]" }, { 266, "[.]" }, { 267, "[/]" }, { 268, "[*]" }, { 269, "[-]" },
    { 270, "[+]" }, { 271, "enter" }, { 272, "equals" },
    { 273, "up" }, { 274, "down" }, { 275, "right" }, { 276, "left" }, { 277, "insert" },
    { 278, "home" }, { 279, "end" }, { 280, "page up" }, { 281, "page down" },
    { 282, "f1" }, { 296, "f15" },
    { 300, "numlock" }, { 301, "caps lock" }, { 302, "scroll lock" }, { 303, "right shift" },
    { 304, "left shift" }, { 305, "right ctrl" }, { 306, "left ctrl" }, { 307, "right alt" },
    { 308, "left alt" }, { 309, "right cmd" }, { 310, "left cmd" }, { 311, "left super" },
    { 312, "right super" }, { 313, "alt gr" }, { 314, "compose" }, { 315, "help" },
    { 316, "print screen" }, { 317, "sys req" }, { 318, "break" }, { 319, "menu" }, { 320, "power" },
    { 321, "euro" }, { 322, "undo" },
    { 323, "mouse 0" }, { 329, "mouse 6" },
    { 330, "joystick button 0" }, { 349, "joystick button 19" },
    { 350, "joystick 1 button 0" }, { 369, "joystick 1 button 19" }, { 529, "joystick 9 button 19" },
};

TEST(KeyNames, NamedCodesConvertBothWays)
{
    for (const KeyName& key : kNamedKeys)
    {
        EXPECT_EQ(key.name, KeyCodeToKeyName(key.code)) << key.code;
        EXPECT_EQ(key.code, KeyNameToKeyCode(key.name)) << key.name;
    }
}

// Code 0 has to stay nameless, because KeyNameToKeyCode returns it for unknown names. Codes such
// as 297 and 299 lie in a gap, here between f15 at 296 and numlock at 300.
TEST(KeyNames, CodesWithoutNameGiveEmptyText)
{
    // 37 is left out of the characters, upper-case letters have no codes of their own.
    for (int code : { -1, 0, 1, 7, 31, 37, 65, 90, 128, 159, 297, 299, 530, 100000 })
        EXPECT_EQ("", KeyCodeToKeyName(code)) << code;
}

// Matching is exact: case and a leading space count, and a number past the end of its range, such
// as mouse 7 after mouse 6, finds nothing.
TEST(KeyNames, UnknownNamesGiveCodeZero)
{
    for (const char* name : { "", "A", "Mouse 0", "mouse 7", "world 96", "f16", "joystick 0 button 0",
                              "joystick button 20", "%", " space" })
        EXPECT_EQ(0, KeyNameToKeyCode(name)) << name;
}

TEST(KeyNames, EveryNameIsUniqueAndTheTableHasAllRanges)
{
    // 8 single keys, 63 characters, 96 world keys, 17 keypad keys, 9 arrows
    // and navigation keys, 15 function keys, 23 modifier and system keys, 7
    // mouse buttons and 200 joystick buttons.
    int named = 0;
    for (int code = -10; code < 600; ++code)
    {
        const std::string name = KeyCodeToKeyName(code);
        if (name.empty())
            continue;
        ++named;
        // Two codes sharing a name would fail here, since the name can lead back to only one of
        // them.
        EXPECT_EQ(code, KeyNameToKeyCode(name)) << name;
    }
    EXPECT_EQ(438, named);
}
}
