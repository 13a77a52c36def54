/*
 * Maps strings to small integers through one registry, built on first use, that keeps the spelling
 * registered first.
 */
#include "External/vorlex/Library/ShaderTags.h"

#include <string>

#include "Runtime/Utilities/Word.h"

namespace
{
struct IgnoreCaseLess
{
    bool operator()(const std::string& a, const std::string& b) const
    {
        return CompareStringsIgnoreCase(a.c_str(), b.c_str()) < 0;
    }
};

typedef std::map<std::string, int, IgnoreCaseLess> TagRegistry;

TagRegistry& Registry()
{
    static TagRegistry registry;
    return registry;
}
} // namespace

int GetShaderTagID(const char* text)
{
    TagRegistry& registry = Registry();
    std::string key(text != nullptr ? text : "");
    TagRegistry::iterator found = registry.find(key);
    if (found != registry.end())
        return found->second;
    // The size is a free ID because entries are not removed singly: after IDs 0 to 2 the next is
    // 3.
    int id = static_cast<int>(registry.size());
    registry.insert(std::make_pair(key, id));
    return id;
}

const char* GetShaderTagName(int id)
{
    for (const TagRegistry::value_type& entry : Registry())
        if (entry.second == id)
            return entry.first.c_str();
    return "<unknown tag>";
}

// IDs already stored in tag maps no longer match the registry after this.
void ClearShaderTags()
{
    Registry().clear();
}
