#pragma once
// Scripts name shader properties with managed strings; every binding that
// takes a property name turns it into the property ID here.
#include "Runtime/Mono/MonoTypes.h"

// The property ID of the name (null is the empty name); a name not seen
// before is registered. Names of at most kPropertyNameCacheUnits characters
// that the main thread looked up before are answered from a cache keyed by
// their characters; any other look-up is ScriptingStringToPropertyIDUncached.
int ScriptingStringToPropertyID(MonoString* name);

// The look-up without the cache: a name of at most 255 characters all below
// 128 is narrowed on the stack, any other converted to UTF-8 by the runtime.
int ScriptingStringToPropertyIDUncached(MonoString* name);

// The cache: direct-mapped, one name per slot.
const int kPropertyNameCacheSlots = 256;
const int kPropertyNameCacheUnits = 27;
// The slot of a name's UTF-16 code units (tests build collisions with it).
int PropertyNameCacheSlot(const mono_unichar2* units, int length);
