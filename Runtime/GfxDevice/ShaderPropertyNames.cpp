#include "Runtime/GfxDevice/ShaderPropertyNames.h"

#include <map>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Threads/Mutex.h"

namespace
{
struct PropertyNameRegistry
{
    // Keys are owned copies of the names, ordered byte by byte; map nodes never
    // move, so their text can be handed out.
    std::map<std::string, int> ids;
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

int GetShaderPropertyID(const char* name)
{
    Mutex::AutoLock lock(PropertyNamesMutex());
    if (gPropertyNames == nullptr)
        gPropertyNames = new PropertyNameRegistry();

    std::map<std::string, int>::iterator it = gPropertyNames->ids.find(name);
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
    gPropertyNames->ids.emplace(name, id);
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
}
