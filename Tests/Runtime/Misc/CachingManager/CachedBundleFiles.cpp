// The cache tests' bundle: serialized files made with the loading tests' objects.
#include <gtest/gtest.h>

#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Utilities/File.h"
#include "Tests/Runtime/Misc/CachingManager/CacheTestSupport.h"
#include "Tests/Runtime/Serialize/Loading/LoadingTestSupport.h"

// Each file is written to disk through a fixture, read back as bytes and given the name it has
// inside the bundle. The scratch names on disk do not reach the result.
std::vector<ZorvaWebFileEntry> CachedBundleTestFiles()
{
    {
        FixtureFile file;
        AssetBundle& bundle = file.Add<AssetBundle>(1, "Pack");
        LoadingTestAsset& hero = file.Add<LoadingTestAsset>(2, "Hero");
        hero.m_Value = 42;
        bundle.m_PreloadTable.push_back(PPtr<Object>(&hero));
        AssetBundle::AssetInfo info;
        // Selects the first entry of the preload table, so it must match the position at which
        // hero was added.
        info.preloadIndex = 0;
        info.preloadSize = 1;
        info.asset = PPtr<Object>(&hero);
        bundle.m_Container.insert(std::make_pair(std::string("hero"), info));
        // Hero is both the named asset and the main asset, sharing one preload range.
        bundle.m_MainAsset = info;
        file.Write("written-bundle");
    }
    {
        FixtureFile file;
        file.Add<LoadingTestAsset>(1, "Extra").m_Value = 7;
        file.Write("written-shared");
    }
    std::vector<ZorvaWebFileEntry> files(2);
    files[0].name = "CustomAssetBundle-pack";
    files[1].name = "pack.sharedAssets";
    std::string text;
    // Non-fatal, since this function returns a value.
    EXPECT_TRUE(ReadFileToString(text, "written-bundle"));
    files[0].bytes.assign(text.begin(), text.end());
    EXPECT_TRUE(ReadFileToString(text, "written-shared"));
    files[1].bytes.assign(text.begin(), text.end());
    return files;
}
