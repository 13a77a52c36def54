// The digest list of a bundle's assemblies: written for every *.dll of the
// folder, and every way a listed assembly or the list itself can differ
// from what was built named by the first start-up line it gives.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <string>

#include "Runtime/Mono/AssemblyDigests.h"
#include "Runtime/Utilities/File.h"

namespace
{
// Gives each test a fresh temporary folder with two assemblies and one symbol file, so a list
// written by one test can't reach another.
class AssemblyDigestsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X letters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/zorva-digests-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_Folder = std::string(pattern) + "/Managed";
        ASSERT_TRUE(CreateDirectory(m_Folder));
        Write("Game.dll", "the game's scripts");
        Write("Engine.dll", "the engine's scripts");
        Write("Game.dll.mdb", "symbols");
    }
    // Cuts off "/Managed" so that the temporary folder made by mkdtemp goes too.
    void TearDown() override { DeleteFileOrDirectory(m_Folder.substr(0, m_Folder.rfind('/'))); }

    // Opening the stream truncates an existing file, so a second write replaces the first.
    void Write(const std::string& name, const std::string& text) { std::ofstream(m_Folder + "/" + name) << text; }
    std::string List()
    {
        std::string list;
        ReadFileToString(list, m_Folder + "/" + kAssemblyDigestsFileName);
        return list;
    }

    std::string m_Folder;
};

TEST_F(AssemblyDigestsTest, TheListNamesEveryAssemblyAndEachChangeIsTheFirstLineItGives)
{
    EXPECT_EQ("", CheckAssemblyDigests(m_Folder)) << "no list, nothing to check";
    std::string error;
    ASSERT_TRUE(WriteAssemblyDigests(m_Folder, &error)) << error;
    // sha1sum's form, the symbol file left out.
    const std::string list = List();
    // Each line is 40 digits, 2 spaces, the name and a newline: 2 * 43 + 18 = 104 characters.
    ASSERT_EQ(2u * (40 + 2 + 1) + std::string("Engine.dllGame.dll").size(), list.size()) << list;
    // Engine.dll comes first although Game.dll was written first.
    EXPECT_EQ("  Engine.dll\n", list.substr(40, 13)) << list;
    EXPECT_EQ("  Game.dll\n", list.substr(list.size() - 11)) << list;
    EXPECT_EQ("", CheckAssemblyDigests(m_Folder));

    const std::string unreadable = "The Managed/Assemblies.sha1 file could not be read, quitting player!";
    // The first line takes 40 + 13 = 53 characters, so the second digest, Game.dll's, starts at
    // 53.
    const std::string gameDigest = list.substr(53, 40);
    struct Case
    {
        const char* what;
        std::string list;
        // Written over Game.dll, when set.
        const char* game;
        std::string line;
    };
    // The changed text keeps its length, so only the digest can tell. The malformed lists reuse a
    // real digest and break one rule each.
    const Case cases[] = {
        {"one byte of an assembly changed", list, "the game's scriptS",
         "The Managed/Game.dll file is damaged (its digest is not the one it was built with), quitting player!"},
        {"an assembly the list names is gone", list + gameDigest + "  Gone.dll\n", nullptr,
         "No Managed/Gone.dll file was found, quitting player!"},
        {"a name outside the folder", gameDigest + "  ../Managed/Game.dll\n", nullptr, unreadable},
        {"a digest cut short", gameDigest.substr(1) + "  Game.dll\n", nullptr, unreadable},
        {"a digest in capitals", "A" + gameDigest.substr(1) + "  Game.dll\n", nullptr, unreadable},
        {"one space", gameDigest + " Game.dll\n", nullptr, unreadable},
        {"no name", gameDigest + "  \n", nullptr, unreadable},
        {"an empty line", list + "\n", nullptr, unreadable},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Write(kAssemblyDigestsFileName, c.list);
        // Restored for each case, so the changed assembly of the first case can't affect the later
        // ones.
        Write("Game.dll", c.game != nullptr ? c.game : "the game's scripts");
        EXPECT_EQ(c.line, CheckAssemblyDigests(m_Folder));
    }
}
} // namespace
