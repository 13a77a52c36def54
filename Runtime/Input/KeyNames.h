#pragma once
// Key codes and their names. Codes 1-529 are keys (0 means no key); 323-329
// are the mouse buttons 0-6 and 330-529 the buttons of 10 joysticks, 20 each.
// Serialized axes store their buttons as these names.
#include <string>

enum
{
    kKeyCodeCount = 530,
    kFirstMouseButtonKeyCode = 323,
    kFirstJoystickButtonKeyCode = 330,
    kJoystickCount = 10,
    kButtonsPerJoystick = 20,
};

// Builds the code -> name and name -> code tables, once per process; later
// calls do nothing. The look-ups below call it themselves.
void BuildKeyNameTables();
// 0 for a name that is not in the table.
int KeyNameToKeyCode(const std::string& name);
// "" for a code without a name.
std::string KeyCodeToKeyName(int keyCode);
