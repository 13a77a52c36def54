#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "Tests/Tools/DataBuilder/DataBuilderTestSupport.h"

namespace
{
struct BuilderRun
{
    int exitCode;
    std::string output;
};

BuilderRun RunBuilder(const std::string& arguments)
{
    const std::string command = std::string("'") + ZORVA_DATABUILDER_PROGRAM + "' " + arguments + " 2>&1";
    BuilderRun run{ -1, "" };
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[256];
    while (size_t n = fread(buffer, 1, sizeof(buffer), pipe))
        run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string Quoted(const std::string& path)
{
    return "'" + path + "'";
}

class CommandLine : public ::testing::Test
{
protected:
    std::string In(const std::string& name) const { return m_Folder.Path() + "/" + name; }
    TemporaryFolder m_Folder;
};

TEST_F(CommandLine, WritesTheFilesOfEveryDescriptionAndCopiesTheAssemblies)
{
    WriteText(In("main.txt"), "file \"mainData\"\nobject PlayerSettings\n  productName = \"Cli\"\n");
    WriteText(In("level.txt"), "file \"level0\"\nobject GameObject name=A\nfile \"mainData\"\nobject TimeManager\n");
    std::filesystem::create_directories(In("managed/mono"));
    WriteText(In("managed/Game.dll"), "assembly");
    WriteText(In("managed/Game.dll.mdb"), "symbols");
    WriteText(In("managed/notes.txt"), "not copied");
    WriteText(In("managed/mono/config"), "<configuration/>");

    const BuilderRun run = RunBuilder("--out " + Quoted(In("bundle")) + " --managed " + Quoted(In("managed")) + " " +
                               Quoted(In("main.txt")) + " " + Quoted(In("level.txt")));
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ("", run.output);
    for (const char* path : { "Data/mainData", "Data/level0", "Data/Managed/Game.dll", "Data/Managed/Game.dll.mdb",
                              "Data/Managed/mono/config" })
        EXPECT_TRUE(std::filesystem::is_regular_file(In("bundle/") + path)) << path;
    EXPECT_FALSE(std::filesystem::exists(In("bundle/Data/Managed/notes.txt")));

    // Both descriptions added to mainData: its two managers sit at their slots.
    LoadedBundle loaded(In("bundle/Data"), { "mainData", "level0" });
    ASSERT_TRUE(loaded.IsOpen());
    EXPECT_EQ(2u, loaded.File("mainData").GetObjectTable().size());
    EXPECT_EQ(ClassID(PlayerSettings), loaded.File("mainData").GetClassID(1));
    EXPECT_EQ(ClassID(TimeManager), loaded.File("mainData").GetClassID(8));
}

TEST_F(CommandLine, RefusesABadDescriptionAndWritesNothing)
{
    WriteText(In("good.txt"), "file \"mainData\"\nobject PlayerSettings\n");
    WriteText(In("bad.txt"), "file \"level0\"\n\nobject GameObject\n  m_Name = 12\n");
    const BuilderRun run = RunBuilder("--out " + Quoted(In("bundle")) + " " + Quoted(In("good.txt")) + " " + Quoted(In("bad.txt")));
    EXPECT_EQ(1, run.exitCode);
    EXPECT_EQ(In("bad.txt") + ":4: 'm_Name' takes a string, not a number\n", run.output);
    EXPECT_FALSE(std::filesystem::exists(In("bundle")));

    const BuilderRun syntax = RunBuilder("--out " + Quoted(In("bundle")) + " " + Quoted(In("missing.txt")));
    EXPECT_EQ(1, syntax.exitCode);
    EXPECT_EQ(In("missing.txt") + ": cannot be read\n", syntax.output);
}

TEST_F(CommandLine, RefusesAnAssemblyFolderWithoutAssemblies)
{
    WriteText(In("main.txt"), "file \"mainData\"\nobject PlayerSettings\n");
    std::filesystem::create_directories(In("empty"));
    const BuilderRun run = RunBuilder("--out " + Quoted(In("bundle")) + " --managed " + Quoted(In("empty")) + " " +
                               Quoted(In("main.txt")));
    EXPECT_EQ(1, run.exitCode);
    EXPECT_EQ(In("empty") + ": holds no assemblies (*.dll)\n", run.output);
}

TEST_F(CommandLine, ShowsItsUsageForMissingOrUnknownArguments)
{
    const std::string usage = "usage: zorva-databuilder --out BUNDLE_DIR [--managed DIR_WITH_DLLS] DESCRIPTION_FILES...\n";
    for (const char* arguments : { "", "--out x", "a.txt", "--out x --frobnicate a.txt", "--out" })
    {
        const BuilderRun run = RunBuilder(arguments);
        EXPECT_EQ(2, run.exitCode) << arguments;
        EXPECT_EQ(usage, run.output) << arguments;
    }
}
}
