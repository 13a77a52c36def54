#include "Runtime/Misc/AssetBundle.h"

#include "Runtime/Utilities/Word.h"

IMPLEMENT_CLASS(AssetBundle, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(AssetBundle)

const AssetBundle::AssetInfo* AssetBundle::FindAsset(const std::string& name) const
{
    const std::string key = ToLowerString(name);
    Container::const_iterator found = m_Container.lower_bound(key);
    return found != m_Container.end() && found->first == key ? &found->second : nullptr;
}
