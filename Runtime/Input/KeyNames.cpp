/*
 * Translates between key codes and key names through two maps held by a single object. Its
 * constructor fills the code-to-name map block by block, then inverts it to get the name-to-code
 * map, so both directions come from the same entries. Each look-up fetches that object, which is
 * constructed by whichever call comes first and stays constant afterwards. A failed look-up gives
 * 0 or an empty string instead of an error.
 */
#include "Runtime/Input/KeyNames.h"

#include <map>

#include "Runtime/Utilities/LogAssert.h"

namespace
{
struct KeyNameTables
{
    std::map<int, std::string> codeToName;
    std::map<std::string, int> nameToCode;

    KeyNameTables()
    {
        Name(8, "backspace");
        Name(9, "tab");
        Name(12, "clear");
        Name(13, "return");
        Name(19, "pause");
        Name(27, "escape");
        Name(32, "space");
        Name(127, "delete");

        // Printable characters name themselves; 37 ('%') has no name.
        NameCharacters(33, 36);
        NameCharacters(38, 64);
        // Codes 65-90 are skipped, so letters are named in lower case only and "A" converts to 0.
        NameCharacters(91, 96);
        NameCharacters(97, 122);

        for (int i = 0; i <= 95; ++i)
            Name(160 + i, FormatString("world %d", i));

        // The brackets keep these apart from the plain digits: "[1]" is 257 while "1" is 49.
        for (int i = 0; i <= 9; ++i)
            Name(256 + i, FormatString("[%d]", i));
        Name(266, "[.]");
        Name(267, "[/]");
        Name(268, "[*]");
        Name(269, "[-]");
        Name(270, "[+]");
        Name(271, "enter");
        Name(272, "equals");

        Name(273, "up");
        Name(274, "down");
        Name(275, "right");
        Name(276, "left");
        Name(277, "insert");
        Name(278, "home");
        Name(279, "end");
        Name(280, "page up");
        Name(281, "page down");

        for (int i = 1; i <= 15; ++i)
            Name(281 + i, FormatString("f%d", i));

        // Position decides the code, starting at 300, so inserting or reordering entries renames
        // the later keys. The 23 names fill 300-322; one more would land on 323 and be overwritten
        // by "mouse 0".
        static const char* const kModifierAndSystemKeys[] = {
            "numlock", "caps lock", "scroll lock", "right shift", "left shift", "right ctrl", "left ctrl",
            "right alt", "left alt", "right cmd", "left cmd", "left super", "right super", "alt gr",
            "compose", "help", "print screen", "sys req", "break", "menu", "power", "euro", "undo",
        };
        for (int i = 0; i < (int)(sizeof(kModifierAndSystemKeys) / sizeof(kModifierAndSystemKeys[0])); ++i)
            Name(300 + i, kModifierAndSystemKeys[i]);

        for (int i = 0; i <= 6; ++i)
            Name(kFirstMouseButtonKeyCode + i, FormatString("mouse %d", i));

        for (int joystick = 0; joystick < kJoystickCount; ++joystick)
        {
            for (int button = 0; button < kButtonsPerJoystick; ++button)
            {
                // Joystick 3, button 5 gives 330 + 20 * 3 + 5 = 395; the last button of joystick 9
                // gives 529.
                const int code = kFirstJoystickButtonKeyCode + kButtonsPerJoystick * joystick + button;
                if (joystick == 0)
                    Name(code, FormatString("joystick button %d", button));
                else
                    Name(code, FormatString("joystick %d button %d", joystick, button));
            }
        }

        // Walked in ascending code order: a name given to two codes would keep the later one.
        for (std::map<int, std::string>::const_iterator it = codeToName.begin(); it != codeToName.end(); ++it)
            nameToCode[it->second] = it->first;
    }

    // A second call with the same code silently replaces the earlier name.
    void Name(int code, const std::string& name) { codeToName[code] = name; }
    void NameCharacters(int first, int last)
    {
        for (int code = first; code <= last; ++code)
            Name(code, std::string(1, (char)code));
    }
};

// Built on first use; the initialisation is thread-safe, so axes read on the
// loading thread may convert names too.
const KeyNameTables& GetKeyNameTables()
{
    static const KeyNameTables tables;
    return tables;
}
}

void BuildKeyNameTables()
{
    GetKeyNameTables();
}

int KeyNameToKeyCode(const std::string& name)
{
    const std::map<std::string, int>& table = GetKeyNameTables().nameToCode;
    std::map<std::string, int>::const_iterator it = table.find(name);
    // The match is exact and case-sensitive. No entry has code 0, so 0 always means not found.
    return it == table.end() ? 0 : it->second;
}

// A code without a name does not survive a round trip: 37 gives "", which converts back to 0.
std::string KeyCodeToKeyName(int keyCode)
{
    const std::map<int, std::string>& table = GetKeyNameTables().codeToName;
    std::map<int, std::string>::const_iterator it = table.find(keyCode);
    return it == table.end() ? std::string() : it->second;
}
