#pragma once
// Scripts name shader properties with managed strings; every binding that
// takes a property name turns it into the property ID here.
#include <cstdint>
#include <cstring>

#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Runtime/Mono/MonoTypes.h"

// The look-up without the cache: a name of at most 255 characters all below
// 128 is narrowed on the stack, any other converted to UTF-8 by the runtime;
// null is the empty name. A name not seen before is registered.
int ScriptingStringToPropertyIDUncached(MonoString* name);

// The cache: direct-mapped, one name per slot, one cache per thread.
const int kPropertyNameCacheSlots = 256;
const int kPropertyNameCacheUnits = 27;
// The slot of a name's UTF-16 code units (tests build collisions with it).
int PropertyNameCacheSlot(const mono_unichar2* units, int length);

namespace propertynamecache
{
// A name with the ID it had in one generation of the name registry. The
// characters themselves are kept and compared: a string's address says
// nothing once the string is collected and its memory reused.
struct CachedName
{
    uint32_t generation; // 0: the slot is empty
    int32_t id;
    uint16_t length;
    mono_unichar2 units[kPropertyNameCacheUnits];
};
static_assert(sizeof(CachedName) == 64, "one cache line per slot");

// A string's header and characters as the runtime lays them out. A thread's
// cache is made only once a string the runtime made was found laid out so.
struct StringLayout
{
    void* vtable;
    void* synchronisation;
    int32_t length;
    mono_unichar2 chars[1];
};

// The bindings run on the main thread, and a script thread that calls them
// anyway shares nothing with it: a check for the main thread on every call
// would cost as much as the rest of a hit. Null until the thread's first
// miss makes it.
inline thread_local CachedName* tCache = nullptr;

inline uint64_t FourUnits(const mono_unichar2* units)
{
    uint64_t word;
    memcpy(&word, units, sizeof(word));
    return word;
}

// Names of four units or more are read four at a time, their last one to
// three units as the last four (overlapping); shorter ones unit by unit. The
// first and last four units are multiplied side by side: most names are
// eight units or fewer, and then nothing else is.
inline int SlotOf(const mono_unichar2* units, int length)
{
    const uint64_t kFirst = 0x9E3779B97F4A7C15ull;
    const uint64_t kLast = 0xC2B2AE3D27D4EB4Full;
    uint64_t hash;
    if (length < 4)
    {
        hash = uint64_t(length) + 1;
        for (int i = 0; i < length; ++i)
            hash = (hash << 16) | units[i];
        hash *= kFirst;
    }
    else
    {
        hash = (FourUnits(units) + uint64_t(length)) * kFirst + FourUnits(units + length - 4) * kLast;
        for (int i = 4; i < length - 4; i += 4)
            hash = (hash ^ FourUnits(units + i)) * kFirst;
    }
    // The top bits depend on every bit that went in.
    return int(hash >> 56) & (kPropertyNameCacheSlots - 1);
}
static_assert(kPropertyNameCacheSlots <= 256, "the slot is taken from the top 8 bits");

inline bool SameUnits(const mono_unichar2* a, const mono_unichar2* b, int length)
{
    if (length < 4)
    {
        for (int i = 0; i < length; ++i)
            if (a[i] != b[i])
                return false;
        return true;
    }
    int i = 0;
    for (; i + 4 <= length; i += 4)
        if (FourUnits(a + i) != FourUnits(b + i))
            return false;
    return i == length || FourUnits(a + length - 4) == FourUnits(b + length - 4);
}

// Everything but a hit: null, long names, a thread without its cache yet,
// an empty or other slot.
int LookUpAndRemember(MonoString* name);
} // namespace propertynamecache

// The property ID of the name, as ScriptingStringToPropertyIDUncached gives
// it. Names of at most kPropertyNameCacheUnits characters that this thread
// looked up before are answered from its cache: inline, so that a hit costs
// the bindings no call.
inline int ScriptingStringToPropertyID(MonoString* name)
{
    using namespace propertynamecache;
    const CachedName* cache = tCache;
    if (cache != nullptr && name != nullptr)
    {
        const StringLayout* string = reinterpret_cast<const StringLayout*>(name);
        const int length = string->length;
        if (length <= kPropertyNameCacheUnits)
        {
            const CachedName& slot = cache[SlotOf(string->chars, length)];
            if (slot.generation == GetShaderPropertyNamesGeneration() && slot.length == length &&
                SameUnits(slot.units, string->chars, length))
                return slot.id;
        }
    }
    return LookUpAndRemember(name);
}
