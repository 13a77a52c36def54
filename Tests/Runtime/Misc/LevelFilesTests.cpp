// Which files a level asked for by name or index comes from, and where the
// settings' and the level lookup's messages come from.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stdlib.h>

#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Runtime/Misc/SettingsTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/LogLineCases.h"

namespace
{
// A data folder holding "mainData" and "level0" (build levels 0 and 1; the
// build's level 2, "Cave", has no file, and level 3's, "Ruins", is one byte
// of a damaged file), a build settings manager naming them, and a loaded
// bundle stream of the level "Arena".
class LevelFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/zorva-levels-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_Folder = pattern;
        m_PreviousFolder = GetCurrentDirectory();
        SetCurrentDirectory(m_Folder);
        SerializedFileWriter writer;
        ASSERT_TRUE(writer.WriteToVector(m_BundleBytes));
        for (const char* name : { "mainData", "level0" })
            ASSERT_TRUE(WriteBytesToFile(m_BundleBytes.data(), m_BundleBytes.size(), AppendPathName(m_Folder, name)));
        ASSERT_TRUE(WriteBytesToFile("x", 1, AppendPathName(m_Folder, "level2")));

        m_Settings = NewObject<BuildSettings>();
        StreamBuilder levels;
        levels.Strings({ "Assets/Menu.scene", "Assets/Levels/Forest.scene", "Assets/Cave.scene", "Assets/Ruins.scene" });
        for (int i = 0; i < 8; ++i)
            levels.Bool(true);
        levels.Align().String("3.4.2f3").String("");
        ASSERT_TRUE(LoadFields(*m_Settings, levels.Get()));
        SetManagerInContext(ManagerContext::kBuildSettings, m_Settings.get());

        InitPersistentManager();
        uint8_t* blocks[] = { m_BundleBytes.data() };
        ASSERT_TRUE(GetPersistentManager().LoadMemoryStream("BuildPlayer-Arena", blocks, m_BundleBytes.size(), 0));
    }
    void TearDown() override
    {
        CleanupPersistentManager();
        SetManagerInContext(ManagerContext::kBuildSettings, nullptr);
        m_Settings.reset();
        SetCurrentDirectory(m_PreviousFolder);
        DeleteFileOrDirectory(m_Folder);
    }

    std::string m_Folder;
    std::string m_PreviousFolder;
    ObjectHolder<BuildSettings> m_Settings;
    Bytes m_BundleBytes;
};

const char* const kNotInBuild =
    "couldn't be loaded because it has not been added to the build settings.\n"
    "To add a level to the build settings use the menu File->Build Settings...";
}

TEST_F(LevelFilesTest, LevelsResolveToTheirFilesOrAreRefused)
{
    struct Case
    {
        const char* name;
        int index;
        bool found;
        const char* levelFile;
        const char* sharedAssetsFile;
        int resolvedIndex;
        // The level and index the error names; with damaged, the whole error.
        const char* refused;
        bool damaged = false;
    };
    const Case cases[] = {
        { "", 0, true, "mainData", "sharedassets0.assets", 0, nullptr },
        { "", 1, true, "level0", "sharedassets1.assets", 1, nullptr },
        { "forest", -1, true, "level0", "sharedassets1.assets", 1, nullptr },
        { "Arena", -1, true, "BuildPlayer-Arena", "BuildPlayer-Arena.sharedAssets", -1, nullptr },
        // A bundle is asked only for a level named without an index.
        { "Arena", 1, true, "level0", "sharedassets1.assets", 1, nullptr },
        { "Cave", -1, false, "", "", -1, "Level 'Cave' (2) " },
        { "Nowhere", -1, false, "", "", -1, "Level 'Nowhere' (-1) " },
        { "", 7, false, "", "", -1, "Level '' (7) " },
        // There, but not a serialized file: the load is refused naming the file.
        { "ruins", -1, false, "", "", -1, "The file 'level2' is corrupted! Remove it and launch zorva again!", true },
        { "", 3, false, "", "", -1, "The file 'level2' is corrupted! Remove it and launch zorva again!", true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.index));
        std::string levelFile = "stale", sharedAssetsFile = "stale";
        int resolvedIndex = 99;
        LogCapture log;
        EXPECT_EQ(c.found, ResolveLevelFiles(c.name, c.index, levelFile, sharedAssetsFile, resolvedIndex));
        EXPECT_EQ(c.levelFile, levelFile);
        EXPECT_EQ(c.sharedAssetsFile, sharedAssetsFile);
        EXPECT_EQ(c.resolvedIndex, resolvedIndex);
        if (c.refused == nullptr)
        {
            EXPECT_EQ(0u, log.Count());
            continue;
        }
        ASSERT_EQ(1u, log.Count());
        EXPECT_EQ(std::string(c.refused) + (c.damaged ? "" : kNotInBuild), log.Entries()[0].message);
    }
}

TEST_F(LevelFilesTest, SettingsAndLevelMessagesNameTheirSourceAndLine)
{
    ExpectLogLines({
        { "Level 'Nowhere' (-1) ", "Runtime/Misc/Player", 238, kLogModeError,
          [] {
              std::string level, assets;
              int index;
              EXPECT_FALSE(ResolveLevelFiles("Nowhere", -1, level, assets, index));
          } },
        { "orientation out of range", "Runtime/Misc/ProjectSettings", 155, kLogModeError,
          [] { EXPECT_FALSE(NewObject<PlayerSettings>()->GetAutorotationAllowed(4)); } },
    });
}
