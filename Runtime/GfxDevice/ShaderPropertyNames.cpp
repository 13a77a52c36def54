#include "Runtime/GfxDevice/ShaderPropertyNames.h"

#include <map>
#include <string_view>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Threads/Mutex.h"

namespace
{
struct PropertyNameRegistry
{
    // Keys are owned copies of the names, ordered byte by byte; map nodes never
    // move, so their text can be handed out. Looked up by a view of the name:
    // a key made for the look-up would go to the heap for names past the
    // string's inline capacity.
    std::map<std::string, int, std::less<> > ids;
    int counter = 0;
};

PropertyNameRegistry* gPropertyNames = nullptr;

// Saved materials register names on the loading thread while the main thread
// looks them up.
Mutex& PropertyNamesMutex()
{
    static Mutex mutex;
    return mutex;
}

const char* const kNoninitName = "<noninit>";
} // namespace

std::atomic<uint32_t> gShaderPropertyNamesGeneration(1);

int GetShaderPropertyID(const char* name)
{
    Mutex::AutoLock lock(PropertyNamesMutex());
    if (gPropertyNames == nullptr)
        gPropertyNames = new PropertyNameRegistry();

    const std::string_view key(name);
    std::map<std::string, int, std::less<> >::iterator it = gPropertyNames->ids.find(key);
    if (it != gPropertyNames->ids.end())
        return it->second;

    int index;
    int id;
    if (GetBuiltinVectorParamIndex(name, &index))
        id = index | kShaderPropBuiltinVectorBit;
    else if (GetBuiltinMatrixParamIndex(name, &index))
        id = index | kShaderPropBuiltinMatrixBit;
    else if (GetBuiltinTexParamIndex(name, &index))
        id = index | kShaderPropBuiltinTextureBits;
    else
        id = gPropertyNames->counter++;

    // Built-in names are cached too, so the tables are searched once per name.
    gPropertyNames->ids.emplace(key, id);
    return id;
}

const char* GetShaderPropertyName(int propertyID)
{
    if (propertyID == kShaderPropertyNone)
        return kNoninitName;

    const int index = propertyID & kShaderPropBuiltinIndexMask;
    const int kind = propertyID & kShaderPropBuiltinKindMask;
    if (kind != 0)
    {
        // An index past its table was never issued.
        const char* builtin = kind == kShaderPropBuiltinTextureBits ? GetBuiltinTexParamName(index)
                            : kind == kShaderPropBuiltinVectorBit ? GetBuiltinVectorParamName(index)
                            : GetBuiltinMatrixParamName(index);
        return builtin ? builtin : kNoninitName;
    }

    Mutex::AutoLock lock(PropertyNamesMutex());
    if (gPropertyNames == nullptr)
        return kNoninitName;
    for (const std::pair<const std::string, int>& entry : gPropertyNames->ids)
        if (entry.second == propertyID)
            return entry.first.c_str();
    return kNoninitName;
}

void ClearShaderPropertyNames()
{
    Mutex::AutoLock lock(PropertyNamesMutex());
    delete gPropertyNames;
    gPropertyNames = nullptr;
    // Only a clear writes it, under the lock; 0 is left out for good.
    const uint32_t next = gShaderPropertyNamesGeneration.load(std::memory_order_relaxed) + 1;
    gShaderPropertyNamesGeneration.store(next != 0 ? next : 1, std::memory_order_release);
}
