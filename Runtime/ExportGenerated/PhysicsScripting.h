#pragma once
// What the physics bindings tell the engine beyond the internal calls.
#include <cstdint>

// How many Collision objects the bindings have made for script handlers
// since start-up; a handler without a parameter costs none.
uint64_t GetScriptingCollisionCount();
