/*
 * Checks which assets an asynchronous request to an asset bundle brings into memory, and that the
 * bundle's own tables survive being written and read back. Both tests write the same small file,
 * read the bundle object from it by instance ID and then look at which of the assets at local IDs
 * 2 to 5 are in memory. The table-driven test clears the loaded objects before each case, because
 * an asset left over from an earlier case would change both the decision to queue and the final
 * set.
 */
#include <climits>
#include <set>

#include "Tests/Runtime/Serialize/Loading/LoadingTestSupport.h"

#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const char* const kPackPath = "pack.assets";

// "pack.assets": the bundle "Pack" (1) and the assets 2-5, each in the
// preload table in that order (entries 0-3).
void WritePack()
{
    FixtureFile file;
    AssetBundle& bundle = file.Add<AssetBundle>(1, "Pack");
    LoadingTestAsset* assets[4];
    for (int i = 0; i < 4; ++i)
    {
        assets[i] = &file.Add<LoadingTestAsset>(i + 2, "Asset");
        assets[i]->m_Value = i + 2;
        bundle.m_PreloadTable.push_back(PPtr<Object>(assets[i]));
    }
    auto entry = [&](const char* name, int index, int size, int asset) {
        AssetBundle::AssetInfo info;
        info.preloadIndex = index;
        info.preloadSize = size;
        info.asset = PPtr<Object>(assets[asset - 2]);
        bundle.m_Container.insert(std::make_pair(std::string(name), info));
    };
    // Index and size select entries of the preload table, while the last argument is the local ID
    // of the asset itself. "hero" covers entries 0 and 1, so it brings in assets 2 and 3; "broken"
    // would end at 3 + 5 = 8 in a table of 4.
    entry("hero", 0, 2, 2);
    entry("villain", 2, 1, 4);
    entry("ghost", 1, 0, 3);
    entry("broken", 3, 5, 5);
    entry("before", -1, 2, 5);
    // The sum of index and size does not fit an int: cut to 32 bits it is -2, which a plain
    // comparison of the end with the table size would let through.
    entry("wrapping", INT_MAX, INT_MAX, 5);
    // The end, 2 + -1 = 1, lies inside the table, so only the sign of the size gives this range
    // away.
    entry("backwards", 2, -1, 5);
    // The main asset has a range of its own, entries 2 and 3, so loading it brings in assets 4 and
    // 5.
    bundle.m_MainAsset.preloadIndex = 2;
    bundle.m_MainAsset.preloadSize = 2;
    bundle.m_MainAsset.asset = PPtr<Object>(assets[2]);
    file.Write(kPackPath);
}

int PackID(int localID)
{
    return GetPersistentManager().PathAndLocalIDToInstanceID(kPackPath, localID);
}

// The local IDs of the pack's assets that are in memory.
std::set<int> LoadedAssets()
{
    // Looks only at what is in memory, so taking the set does not load an asset and change the
    // result.
    std::set<int> loaded;
    for (int localID = 2; localID <= 5; ++localID)
        if (Object::FindInstanceInMemory(PackID(localID)) != nullptr)
            loaded.insert(localID);
    return loaded;
}

class AssetBundleLoadingTest : public LoadingTest
{
};
}

TEST_F(AssetBundleLoadingTest, AnAssetIsReadWithItsPreloadRange)
{
    WritePack();
    struct Case
    {
        const char* what;
        const char* name;
        // Loaded before the request.
        std::set<int> before;
        bool queued;
        std::set<int> after;
        // The refused range as the error gives it.
        const char* refusedRange;
    };
    // With asset 2 already loaded, "hero" leaves asset 3 out although its range covers it: the
    // presence of the requested asset is enough to skip the range.
    const Case cases[] = {
        { "an asset and its range", "hero", {}, true, { 2, 3 }, nullptr },
        { "names are looked up lower-cased", "VILLAIN", {}, true, { 4 }, nullptr },
        { "the main asset for no name", "", {}, true, { 4, 5 }, nullptr },
        { "a name the bundle does not hold", "nobody", {}, false, {}, nullptr },
        { "an asset already loaded", "hero", { 2 }, false, { 2 }, nullptr },
        { "an empty range", "ghost", {}, false, {}, nullptr },
        { "a range past the table's end", "broken", {}, false, {}, "3 + 5" },
        { "a range before the table", "before", {}, false, {}, "-1 + 2" },
        { "a range whose end wraps around", "wrapping", {}, false, {}, "2147483647 + 2147483647" },
        { "a negative size", "backwards", {}, false, {}, "2 + -1" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        DeleteAllObjects();
        AssetBundle* bundle = PPtr<AssetBundle>::FromInstanceID(PackID(1)).Dereference();
        ASSERT_NE(nullptr, bundle);
        for (int localID : c.before)
            ASSERT_NE(nullptr, Object::FindOrLoadObject(PackID(localID)));

        // Opened after the bundle and the earlier assets are read, so the counts below cover just
        // what the request logs.
        LogCapture log;
        PreloadLevelOperation* operation = GetPreloadManager().LoadAssetAsync(*bundle, c.name);
        ASSERT_NE(nullptr, operation);
        EXPECT_EQ(c.queued ? 1 : 0, GetPreloadManager().GetQueuedCount());
        // A request with nothing to read, or with a refused range, comes back already done instead
        // of null, so the caller can treat it like the others and must release it too.
        EXPECT_EQ(!c.queued, operation->IsDone());
        if (c.queued)
        {
            EXPECT_EQ(PreloadLevelOperation::kLoadAssetBundle, operation->GetLoadMode());
            PumpUntilDone(*operation);
            EXPECT_TRUE(operation->IsDone());
        }
        EXPECT_FLOAT_EQ(1.0f, operation->GetProgress());
        EXPECT_EQ(c.after, LoadedAssets());
        if (c.refusedRange != nullptr)
        {
            ASSERT_EQ(1u, log.Count());
            EXPECT_EQ(std::string("The preload range ") + c.refusedRange + " of the asset '" + c.name +
                          "' lies outside the preload table of the asset bundle 'Pack' (4 entries); the asset is not loaded.",
                      log.Entries()[0].message);
            EXPECT_EQ(kLogModeError, log.Entries()[0].mode);
        }
        else
        {
            EXPECT_EQ(0u, log.Count());
        }
        operation->Release();
    }
}

TEST_F(AssetBundleLoadingTest, TheBundleKeepsItsTableOfContentsThroughAFile)
{
    WritePack();
    AssetBundle* bundle = PPtr<AssetBundle>::FromInstanceID(PackID(1)).Dereference();
    ASSERT_NE(nullptr, bundle);
    ASSERT_EQ(4u, bundle->m_PreloadTable.size());
    // References are compared by instance ID and not dereferenced, since a dereference would load
    // the asset and spoil the last check of this test.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(PackID(i + 2), bundle->m_PreloadTable[i].GetInstanceID());
    EXPECT_EQ(7u, bundle->m_Container.size());
    const AssetBundle::AssetInfo* villain = bundle->FindAsset("Villain");
    ASSERT_NE(nullptr, villain);
    EXPECT_EQ(2, villain->preloadIndex);
    EXPECT_EQ(1, villain->preloadSize);
    EXPECT_EQ(PackID(4), villain->asset.GetInstanceID());
    EXPECT_EQ(PackID(4), bundle->m_MainAsset.asset.GetInstanceID());
    EXPECT_TRUE(LoadedAssets().empty()) << "reading the bundle reads none of its assets";
}
