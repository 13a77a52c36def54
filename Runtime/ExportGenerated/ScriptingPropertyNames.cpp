#include "Runtime/ExportGenerated/ScriptingPropertyNames.h"

#include <cstring>

#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"

namespace
{
// A name with the ID it had in one generation of the name registry. The
// characters themselves are kept and compared: a string's address says
// nothing once the string is collected and its memory reused.
struct CachedPropertyName
{
    uint32_t generation; // 0: the slot is empty
    int32_t id;
    uint16_t length;
    mono_unichar2 units[kPropertyNameCacheUnits];
};
static_assert(sizeof(CachedPropertyName) == 64, "one cache line per slot");

// One cache per thread, made on the thread's first look-up: the bindings run
// on the main thread, and a script thread that calls them anyway shares
// nothing with it (a check for the main thread on every call would cost as
// much as the rest of a hit). The hit path reads only the plain pointer; the
// owner, made with the cache, frees it when the thread ends.
thread_local CachedPropertyName* tCache = nullptr;

struct CacheOwner
{
    ~CacheOwner()
    {
        delete[] tCache;
        tCache = nullptr;
    }
};

const mono_unichar2 kNoUnits[1] = { 0 };

// A string's header and characters as the runtime lays them out; read in
// place, the length and characters cost two calls into the runtime less.
struct ScriptingStringLayout
{
    MonoVTable* vtable;
    void* synchronisation;
    int32_t length;
    mono_unichar2 chars[1];
};

// Whether strings the runtime makes have that layout, checked once on one it
// made; when they do not, the runtime is asked every time.
bool RuntimeStringsHaveTheKnownLayout()
{
    static const bool known = [] {
        const char kProbe[] = "probe";
        const int probeLength = int(sizeof(kProbe)) - 1;
        MonoString* probe = mono_string_new_len(mono_domain_get(), kProbe, probeLength);
        const ScriptingStringLayout* layout = reinterpret_cast<const ScriptingStringLayout*>(probe);
        return probe != nullptr && mono_string_length(probe) == probeLength && layout->length == probeLength &&
               mono_string_chars(probe) == layout->chars &&
               layout->vtable == mono_object_get_vtable(reinterpret_cast<MonoObject*>(probe));
    }();
    return known;
}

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
} // namespace

int PropertyNameCacheSlot(const mono_unichar2* units, int length)
{
    return SlotOf(units, length);
}

int ScriptingStringToPropertyIDUncached(MonoString* name)
{
    if (name == nullptr)
        return GetShaderPropertyID("");
    const int length = mono_string_length(name);
    if (length <= 255)
    {
        char buffer[256];
        if (NarrowAsciiUTF16(buffer, mono_string_chars(name), length))
        {
            buffer[length] = '\0';
            return GetShaderPropertyID(buffer);
        }
    }
    char* utf8 = mono_string_to_utf8(name);
    const int id = GetShaderPropertyID(utf8 != nullptr ? utf8 : "");
    mono_free(utf8);
    return id;
}

namespace
{
// A miss: the general look-up, remembered in the slot (the thread's cache is
// made first when it has none).
__attribute__((noinline)) int LookUpAndRemember(MonoString* name, const mono_unichar2* units, int length,
                                                uint32_t generation)
{
    if (tCache == nullptr)
    {
        static thread_local CacheOwner owner;
        (void)owner;
        tCache = new CachedPropertyName[kPropertyNameCacheSlots]();
    }
    const int id = ScriptingStringToPropertyIDUncached(name);
    CachedPropertyName& slot = tCache[SlotOf(units, length)];
    slot.generation = generation;
    slot.id = id;
    slot.length = uint16_t(length);
    memcpy(slot.units, units, size_t(length) * sizeof(mono_unichar2));
    return id;
}
} // namespace

int ScriptingStringToPropertyID(MonoString* name)
{
    const bool inPlace = RuntimeStringsHaveTheKnownLayout();
    const ScriptingStringLayout* layout = reinterpret_cast<const ScriptingStringLayout*>(name);
    const int length = name == nullptr ? 0 : inPlace ? layout->length : mono_string_length(name);
    if (length > kPropertyNameCacheUnits)
        return ScriptingStringToPropertyIDUncached(name);

    const mono_unichar2* units = name == nullptr ? kNoUnits : inPlace ? layout->chars : mono_string_chars(name);
    // Read before a miss asks the registry, so that a clear in between leaves
    // the slot stale rather than an old ID marked current.
    const uint32_t generation = GetShaderPropertyNamesGeneration();
    if (CachedPropertyName* cache = tCache)
    {
        const CachedPropertyName& slot = cache[SlotOf(units, length)];
        if (slot.generation == generation && slot.length == length && SameUnits(slot.units, units, length))
            return slot.id;
    }
    return LookUpAndRemember(name, units, length, generation);
}
