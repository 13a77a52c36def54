// What a player run writes stays in the device's home: the GL driver's
// cache lands in the home's Caches folder, whatever the user's own cache
// folder is, and two runs on two homes each keep their own.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Tests/Classes/Main/PlayerTestSupport.h"

namespace
{
// Every file and folder below the folder, as paths relative to it, sorted.
std::vector<std::string> Tree(const std::string& folder)
{
    std::vector<std::string> paths;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        paths.push_back(std::filesystem::relative(it->path(), folder).string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST(PlayerHome, TheDriversCacheStaysInTheHomeWhateverTheUsersCacheFolder)
{
    PlayerTestFolder folder;
    const std::string bundle = folder.Sub("Bundle");
    ASSERT_EQ("", BuildPlayerBundle(StartingBundle("OrientationProbeScene.bundle.txt"), bundle));

    // The user's home and cache folders, as the driver would find them; the
    // second cache folder cannot be written (not even by root: a file
    // stands where its parent folder would be).
    const std::string user = folder.Sub("User");
    std::filesystem::create_directories(user + "/cache");
    std::filesystem::create_directories(user + "/locked");
    ASSERT_EQ(0, chmod((user + "/locked").c_str(), 0555));
    ASSERT_TRUE(std::filesystem::copy_file(PlayerFixturePath("orientation-tap.txt"), user + "/file"));
    struct Case
    {
        const char* what;
        std::string cacheFolder;
        const char* api;
    };
    const Case cases[] = {
        {"a writable cache folder", user + "/cache", "2"},
        {"a read-only cache folder", user + "/locked", "2"},
        {"a cache folder that cannot be made", user + "/file/cache", "1"},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string home = folder.Sub("Home" + std::to_string(i));
        const std::map<std::string, std::string> environment = {
            {"HOME", user}, {"XDG_CACHE_HOME", c.cacheFolder}, {"MESA_SHADER_CACHE_DISABLE", "false"}};
        PlayerRun run = RunPlayer({"--bundle", bundle, "--home", home, "--gl-api", c.api, "--frames", "3"}, environment);
        ASSERT_TRUE(run.exited) << run.Describe();
        EXPECT_EQ(0, run.exitCode) << run.Describe();
        // Nothing speaks of a cache that cannot be had.
        EXPECT_EQ(std::string::npos, run.out.find("cache")) << run.Describe();
        EXPECT_EQ(std::string::npos, run.err.find("cache")) << run.Describe();

        // The user's folders are as they were; the driver's cache (Mesa's
        // folder) is in the home's own Caches folder, made afresh for each home.
        EXPECT_EQ((std::vector<std::string>{"cache", "file", "locked"}), Tree(user));
        const std::string driverCache = home + "/Library/Caches/mesa_shader_cache";
        size_t cached = 0;
        for (const std::string& path : Tree(driverCache))
            cached += std::filesystem::is_regular_file(driverCache + "/" + path) ? 1 : 0;
        EXPECT_GT(cached, 0u) << run.Describe();
    }
    chmod((user + "/locked").c_str(), 0755);
}
} // namespace
