// What a player run writes stays in the device's home: the GL driver's
// cache lands in the home's Caches folder, whatever the user's own cache
// folder is, and two runs on two homes each keep their own; the script
// runtime writes nothing into the host's temporary folder or shared memory.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Tests/Classes/Main/PlayerTestSupport.h"
#include "Tests/Support/ChildProcess.h"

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
#ifdef ZORVA_CONTENT_DIR
// The names made in watched folders while it watches.
class FolderWatch
{
public:
    FolderWatch() : m_Fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~FolderWatch()
    {
        if (m_Fd >= 0)
            close(m_Fd);
    }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    bool Watch(const std::string& folder)
    {
        const int watch = inotify_add_watch(m_Fd, folder.c_str(), IN_CREATE | IN_MOVED_TO);
        if (watch < 0)
            return false;
        m_Folders[watch] = folder;
        return true;
    }
    // "folder/name" of each entry made since, in order.
    std::vector<std::string> Made()
    {
        std::vector<std::string> made;
        alignas(inotify_event) char buffer[16384];
        for (ssize_t length; (length = read(m_Fd, buffer, sizeof buffer)) > 0;)
            for (char* at = buffer; at < buffer + length;)
            {
                const inotify_event* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len > 0)
                    made.push_back(m_Folders[event->wd] + "/" + event->name);
                at += sizeof(inotify_event) + event->len;
            }
        return made;
    }

private:
    int m_Fd;
    std::map<int, std::string> m_Folders;
};

// The keepers' list (the scroll list on the game skin): its GUI's clock
// takes the local time at its first question, for which the script
// runtime's class library writes a file into the temporary folder it was
// given (TMPDIR); the runtime would keep a counter area in the host's
// shared memory and, crashing, a debugger's command file in /tmp. None of
// them appears there: the runtime's temporary folder is the home's own.
TEST(PlayerHome, TheScriptRuntimeWritesNothingIntoTheHostsTemporaryFolders)
{
    PlayerTestFolder folder;
    const std::string bundle = folder.Sub("Bundle");
    ASSERT_EQ("", BuildGameBundle({"PortraitPlayer.bundle.txt", "SettingsManagers.bundle.txt", "Managers.bundle.txt",
                                   std::string(ZORVA_CONTENT_DIR) + "/DefaultResources.bundle.txt",
                                   GameFixturePath("ScrollListScene.bundle.txt"),
                                   std::string(ZORVA_CONTENT_DIR) + "/GameSkin.bundle.txt"},
                                  bundle));
    const std::string temporary = folder.Sub("HostTemporary");
    ASSERT_TRUE(std::filesystem::create_directory(temporary));
    FolderWatch watch;
    ASSERT_TRUE(watch.Watch(temporary));
    ASSERT_TRUE(watch.Watch("/tmp"));
    const bool sharedMemory = watch.Watch("/dev/shm");

    ChildProcess player(PlayerProgramPath(), {"--bundle", bundle, "--home", folder.Sub("Home"), "--frames", "6"},
                        {{"TMPDIR", temporary}}, kPlayerRunTimeLimitMilliseconds);
    const std::string pid = std::to_string(player.Pid());
    const PlayerRun run = PlayerRunOf(player.Finish());
    ASSERT_TRUE(run.exited) << run.Describe();
    ASSERT_EQ(0, run.exitCode) << run.Describe();
    // The list drew its window, so its GUI and clock ran.
    EXPECT_EQ(std::string::npos, run.out.find("Exception")) << run.Describe();

    std::vector<std::string> written;
    for (const std::string& made : watch.Made())
    {
        // Other programs use /tmp and shared memory too: there only the
        // names the runtime gives this process count.
        const bool inTemporary = made.compare(0, temporary.size() + 1, temporary + "/") == 0;
        if (inTemporary || made == "/tmp/mono-gdb-commands." + pid || (sharedMemory && made == "/dev/shm/mono." + pid))
            written.push_back(made);
    }
    EXPECT_EQ(std::vector<std::string>(), written) << run.Describe();
    EXPECT_TRUE(ListFiles(temporary).empty());
}
#endif
} // namespace
