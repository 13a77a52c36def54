#include "Runtime/ExportGenerated/ScriptingPropertyNames.h"

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"

namespace propertynamecache
{
namespace
{
// Frees the thread's cache when the thread ends; made with the cache.
struct CacheOwner
{
    ~CacheOwner()
    {
        delete[] tCache;
        tCache = nullptr;
    }
};

// Whether strings the runtime makes have the layout the hits read, checked
// once on one it made; when they do not, no cache is made and the runtime is
// asked every time.
bool RuntimeStringsHaveTheKnownLayout()
{
    static const bool known = [] {
        const char kProbe[] = "probe";
        const int probeLength = int(sizeof(kProbe)) - 1;
        MonoString* probe = mono_string_new_len(mono_domain_get(), kProbe, probeLength);
        const StringLayout* layout = reinterpret_cast<const StringLayout*>(probe);
        return probe != nullptr && mono_string_length(probe) == probeLength && layout->length == probeLength &&
               mono_string_chars(probe) == layout->chars &&
               layout->vtable == mono_object_get_vtable(reinterpret_cast<MonoObject*>(probe));
    }();
    return known;
}
} // namespace

int LookUpAndRemember(MonoString* name)
{
    if (name == nullptr || !RuntimeStringsHaveTheKnownLayout())
        return ScriptingStringToPropertyIDUncached(name);
    const StringLayout* string = reinterpret_cast<const StringLayout*>(name);
    const int length = string->length;
    if (length > kPropertyNameCacheUnits)
        return ScriptingStringToPropertyIDUncached(name);

    // Read before the registry is asked, so that a clear in between leaves
    // the slot stale rather than an old ID marked current.
    const uint32_t generation = GetShaderPropertyNamesGeneration();
    if (tCache == nullptr)
    {
        static thread_local CacheOwner owner;
        (void)owner;
        tCache = new CachedName[kPropertyNameCacheSlots]();
    }
    const int id = ScriptingStringToPropertyIDUncached(name);
    CachedName& slot = tCache[SlotOf(string->chars, length)];
    slot.generation = generation;
    slot.id = id;
    slot.length = uint16_t(length);
    memcpy(slot.units, string->chars, size_t(length) * sizeof(mono_unichar2));
    return id;
}
} // namespace propertynamecache

int PropertyNameCacheSlot(const mono_unichar2* units, int length)
{
    return propertynamecache::SlotOf(units, length);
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
