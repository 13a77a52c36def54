/*
 * Looks up assets in a bundle by name and managed type, and ties the bundle to the web stream its
 * data comes from. A lookup copies the matching table entries, validates each entry's preload
 * range, dereferences the asset to test its type, and reads the rest of the range once the type
 * fits. Entries with a bad range or the wrong type are skipped, so one damaged entry does not stop
 * the others from loading.
 */
#include "Runtime/Misc/AssetBundle.h"

#include <utility>

#include "PlatformDependent/CommonWebPlugin/ZorvaWebStream.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

IMPLEMENT_CLASS(AssetBundle, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(AssetBundle)

namespace
{
// What an asset gives for the type: itself, or its component of the type.
Object* MatchAsset(const PPtr<Object>& asset, MonoReflectionType* type, MonoClass* klass)
{
    Object* object = asset.Dereference();
    const ScriptingTypeMatch match = MatchObjectToScriptingType(object, type, klass);
    // The object itself is preferred; a component is considered only when the object's own wrapper
    // does not fit.
    if (match.object != nullptr)
        return object;
    return match.component != nullptr ? ScriptingWrapperTo<Object>(match.component) : nullptr;
}

// Reading objects runs their loading steps, script constructors among them:
// what is read is taken from copies, not from the bundle's own tables.
void ReadAll(const std::vector<PPtr<Object> >& objects)
{
    for (const PPtr<Object>& object : objects)
        object.Dereference();
}
}

Object* AssetBundle::Load(const std::string& name, MonoReflectionType* type)
{
    MonoClass* klass = ScriptingTypeToClass(type);
    if (klass == nullptr)
        return nullptr;
    const std::string key = ToLowerString(name);
    // Several assets can share a name, so the whole range of equal keys is walked and the type
    // decides between them.
    const std::pair<Container::const_iterator, Container::const_iterator> range = m_Container.equal_range(key);
    const std::vector<std::pair<std::string, AssetInfo> > entries(range.first, range.second);
    for (const std::pair<std::string, AssetInfo>& entry : entries)
    {
        size_t begin = 0;
        size_t end = 0;
        if (!GetPreloadRange(entry.second, entry.first, begin, end))
            continue;
        // Copied before MatchAsset, whose dereference may already run script code.
        const std::vector<PPtr<Object> > preload(m_PreloadTable.begin() + (long)begin, m_PreloadTable.begin() + (long)end);
        Object* match = MatchAsset(entry.second.asset, type, klass);
        if (match == nullptr)
            continue;
        // Read after the match, so an entry of the wrong type does not pull in its preload
        // objects.
        ReadAll(preload);
        return match;
    }
    return nullptr;
}

std::vector<Object*> AssetBundle::LoadAll(MonoReflectionType* type)
{
    std::vector<Object*> found;
    MonoClass* klass = ScriptingTypeToClass(type);
    if (klass == nullptr)
        return found;
    const std::vector<std::pair<std::string, AssetInfo> > entries(m_Container.begin(), m_Container.end());
    const std::vector<PPtr<Object> > table = m_PreloadTable;
    for (const std::pair<std::string, AssetInfo>& entry : entries)
    {
        size_t begin = 0;
        size_t end = 0;
        if (!GetPreloadRange(entry.second, entry.first, begin, end))
            continue;
        Object* match = MatchAsset(entry.second.asset, type, klass);
        if (match == nullptr)
            continue;
        ReadAll(std::vector<PPtr<Object> >(table.begin() + (long)begin, table.begin() + (long)end));
        found.push_back(match);
    }
    return found;
}

const AssetBundle::AssetInfo* AssetBundle::FindAsset(const std::string& name) const
{
    const std::string key = ToLowerString(name);
    // lower_bound gives the first key not less than the one asked for, which may be a different
    // name, so equality is tested as well.
    Container::const_iterator found = m_Container.lower_bound(key);
    return found != m_Container.end() && found->first == key ? &found->second : nullptr;
}

bool AssetBundle::GetPreloadRange(const AssetInfo& info, const std::string& assetName, size_t& begin, size_t& end) const
{
    // Widened to 64 bits so that index plus size cannot overflow: 2147483647 + 1 stays positive
    // and fails the table test. With 5 entries, index 2 and size 3 end at 5 and pass, while size 4
    // ends at 6 and is refused.
    const int64_t first = info.preloadIndex;
    const int64_t last = first + info.preloadSize;
    if (first < 0 || info.preloadSize < 0 || last > (int64_t)m_PreloadTable.size())
    {
        ErrorString(FormatString("The preload range %d + %d of the asset '%s' lies outside the preload table of the asset "
                                 "bundle '%s' (%d entries); the asset is not loaded.",
                                 info.preloadIndex, info.preloadSize, assetName.c_str(), GetName(),
                                 (int)m_PreloadTable.size()));
        return false;
    }
    begin = (size_t)first;
    end = (size_t)last;
    return true;
}

AssetBundle::AssetBundle(BaseAllocator* allocator, int mode) : NamedObject(allocator, mode), m_WebStream(nullptr)
{
    // Unloading unused assets keeps a bundle as a root.
    SetHideFlags(4);
}

AssetBundle::~AssetBundle()
{
    if (m_WebStream != nullptr)
        m_WebStream->Release();
}

void AssetBundle::LinkToWebStream(ZorvaWebStream& stream)
{
    // Retained before the old stream is released, so linking the same stream again cannot drop its
    // last reference.
    stream.Retain();
    if (m_WebStream != nullptr)
        m_WebStream->Release();
    m_WebStream = &stream;
    // ExtractAssetBundle uses this ID to find the bundle again instead of extracting the files
    // twice.
    stream.SetAssetBundleInstanceID(GetInstanceID());
}
