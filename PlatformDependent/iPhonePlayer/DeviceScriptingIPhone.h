#pragma once
// The device's answers to the scripts' questions (DeviceScripting): its
// input, gyroscope, preferences, system facts, settings and names, location
// service, on-screen keyboard, vibration and movies. The engine entry installs them (InstallDevicePlatform).
#include "Runtime/ExportGenerated/DeviceScripting.h"

DeviceScripting& GetDeviceScriptingIPhone();
