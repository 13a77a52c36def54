// The settings kept across scenes in the player program, on a fixture of
// two levels (Tests/Fixtures/Game/SettingsCarryScene.bundle.txt): the first
// settings object survives the load of the second level with the values
// the first gave it while the second level's copy destroys itself, and the
// unlocked count comes from a fresh home, from the home a first run saved
// and from a store whose count was edited out of range; each level's title
// label shows the title of its scene.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tests/Classes/Main/PlayerTestSupport.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
std::vector<std::string> RunCarry(const std::string& home)
{
    PlayerRun run = RunPlayer({ "--bundle", GameFixtureBundle("SettingsCarry"), "--home", home, "--frames", "30" });
    EXPECT_TRUE(run.exited && run.exitCode == 0) << run.Describe();
    const std::vector<std::string> lines = LoggedAfterPrefix(run, "GameSettings: ");
    EXPECT_FALSE(lines.empty()) << run.Describe();
    return lines;
}

TEST(SettingsCarryPlayerTest, TheFirstSettingsObjectOutlivesTheLoadAndTheUnlockedCountComesFromTheHome)
{
    PlayerTestFolder folder;
    const std::string home = folder.Sub("Home");
    // A fresh home: three levels; winning the highest opens the fourth, one
    // below it nothing.
    EXPECT_EQ(std::vector<std::string>({ "title Main menu in MainMenu", "loaded 3 shared True record3 0 medals3 0", "event unlocked 4", "unlocked 4", "title Options in Options", "objects 1",
                                         "kept True level 6 difficulty 3 mode True return True" }),
              RunCarry(home));
    // The home the first run saved: four levels, the record and medals of
    // level 3 (the record shared, the medals a copy).
    EXPECT_EQ(std::vector<std::string>({ "title Main menu in MainMenu", "loaded 4 shared True record3 700 medals3 2", "event unlocked 5", "unlocked 5", "title Options in Options", "objects 1",
                                         "kept True level 6 difficulty 3 mode True return True" }),
              RunCarry(home));
    // The count edited to 40: all nine levels, and winning the ninth opens
    // no tenth.
    EXPECT_EQ(std::vector<std::string>({ "title Main menu in MainMenu", "loaded 9 shared True record3 700 medals3 2", "unlocked 9", "title Options in Options", "objects 1",
                                         "kept True level 6 difficulty 3 mode True return True" }),
              RunCarry(home));
}
}
