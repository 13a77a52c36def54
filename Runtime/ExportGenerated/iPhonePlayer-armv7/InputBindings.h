#pragma once
// What the input classes' internal calls and the device's own share: the
// element queries with their failures.
#include "Runtime/ExportGenerated/DeviceScripting.h"
#include "Runtime/Misc/PlayerPlatform.h"

// The index-th touch of the frame; raises "Index out of bounds." for an index
// outside the frame's touches and "Internal error." when none answers it.
TouchRecord GetTouchChecked(int index);
// The index-th sample of the frame; raises "Index out of bounds." outside them.
AccelerationEvent GetAccelerationEventChecked(int index);
