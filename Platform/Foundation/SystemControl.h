#pragma once
// Named kernel facts of the device. Only "hw.machine" (the hardware model
// name, e.g. "iPhone3,1") is known; other names fail.
#include <string>

bool SystemControlByName(const std::string& name, std::string* value);
