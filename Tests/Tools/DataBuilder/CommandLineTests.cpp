/*
 * Runs the bundle builder as a separate process and checks what a caller sees: its exit code, its
 * messages and the files it leaves. Tests write descriptions into a folder of their own, pass them
 * on a shell command line and read the result back through LoadedBundle, or through the web stream
 * for packed files. The expected exit codes are 0 for a built bundle, 1 for refused input and 2
 * for a wrong command line. Several refusal tests also check that the output path does not exist.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "PlatformDependent/CommonWebPlugin/ZorvaWebStream.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tests/Tools/DataBuilder/DataBuilderTestSupport.h"

namespace
{
// Holds what one run left behind. An exitCode of -1 stands for a pipe that could not be opened or
// a command that did not exit normally, so it cannot be mistaken for the 0, 1 or 2 that the tests
// expect.
struct BuilderRun
{
    int exitCode;
    std::string output;
};

// Hands the command to the shell, so callers must wrap paths with Quoted; only the program's own
// path is quoted here. Error output is joined to standard output by 2>&1, which lets a test
// compare the two as one string, and lets an empty string mean that the program printed nothing at
// all.
BuilderRun RunBuilder(const std::string& arguments)
{
    const std::string command = std::string("'") + ZORVA_DATABUILDER_PROGRAM + "' " + arguments + " 2>&1";
    BuilderRun run{ -1, "" };
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[256];
    // Reads until fread returns 0 and only then closes the pipe, so a program with much to print
    // is neither blocked on a full pipe nor cut off. Appending by count keeps zero bytes.
    while (size_t n = fread(buffer, 1, sizeof(buffer), pipe))
        run.output.append(buffer, n);
    const int status = pclose(pipe);
    // pclose gives a wait status rather than the exit code, so the macros have to take it apart; a
    // status that is no normal exit becomes -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The temporary stream is closed at the end of the statement, so the text is written out before a
// builder run that follows. The parent folder has to exist already.
void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string Quoted(const std::string& path)
{
    return "'" + path + "'";
}

// GoogleTest makes a new fixture for each test, so tests do not see each other's files.
class CommandLine : public ::testing::Test
{
protected:
    std::string In(const std::string& name) const { return m_Folder.Path() + "/" + name; }
    TemporaryFolder m_Folder;
};

TEST_F(CommandLine, WritesTheFilesOfEveryDescriptionAndCopiesTheAssemblies)
{
    // Both descriptions open mainData, so the builder has to merge their objects into one file
    // instead of letting the second replace the first.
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
    // The valid description comes first on the command line, so the missing bundle folder below
    // also shows that its output is held back until the second one is accepted.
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

// The default game's quitter with its frame given by name; the script
// manager names the assemblies the builder's script runtime loads.
const char* const kQuitterBundle = "file \"mainData\"\n"
                                   "object MonoManager\n"
                                   "  m_AssemblyNames = [\"ZorvaEngine.dll\", \"ZorvaEditor.dll\", \"Game.dll\"]\n"
                                   "object MonoScript name=Quitter.Script\n"
                                   "  m_ClassName = \"DemoQuitter\"\n"
                                   "  m_AssemblyName = \"Game.dll\"\n"
                                   "object MonoBehaviour name=Quitter\n"
                                   "  m_Script = @Quitter.Script\n"
                                   "  quitFrame = 7\n";

TEST_F(CommandLine, StartsTheScriptRuntimeOnTheAssembliesToTypeScriptFields)
{
    // quitFrame is a field of the script class, not of MonoBehaviour, so the builder can only
    // accept and type it after loading Game.dll.
    WriteText(In("main.txt"), kQuitterBundle);
    const BuilderRun run = RunBuilder("--out " + Quoted(In("bundle")) + " --managed " + Quoted(ZORVA_MANAGED_BUILD_DIR) +
                               " " + Quoted(In("main.txt")));
    ASSERT_EQ(0, run.exitCode) << run.output;

    LoadedBundle loaded(In("bundle/Data"), { "mainData" });
    ASSERT_TRUE(loaded.IsOpen());
    MonoBehaviour* quitter = nullptr;
    for (const SerializedObjectInfo& entry : loaded.File("mainData").GetObjectTable())
        if (entry.classID == ClassID(MonoBehaviour))
            quitter = loaded.Get<MonoBehaviour>("mainData", entry.fileID);
    ASSERT_NE(nullptr, quitter);
    // An instance exists only if the behaviour was bound to its class while loading, which relies
    // on the script object being read first.
    ASSERT_NE(nullptr, quitter->GetInstance());
    int quitFrame = 0;
    // Mono copies the field's raw value to the given address, so the variable must have the same
    // size as the managed field.
    mono_field_get_value(quitter->GetInstance(), mono_class_get_field_from_name(quitter->GetClass(), "quitFrame"), &quitFrame);
    EXPECT_EQ(7, quitFrame);
}

// A behaviour's field that names a terrain data reads the terrain as it is
// built, heights and all: no broken heightmap is reported along the way,
// and the written terrain keeps its waves.
TEST_F(CommandLine, ATerrainNamedByABehavioursFieldIsBuiltWholeWithoutComplaint)
{
    // The behaviour refers to @Data before that object is described, so the builder meets the
    // reference ahead of the terrain it has to read.
    WriteText(In("main.txt"), "file \"mainData\"\n"
                              "object MonoManager\n"
                              "  m_AssemblyNames = [\"ZorvaEngine.dll\", \"ZorvaEditor.dll\", \"Game.dll\"]\n"
                              "object MonoScript name=Terrain.Script\n"
                              "  m_ClassName = \"Terrain\"\n"
                              "  m_Namespace = \"ZorvaEngine\"\n"
                              "  m_AssemblyName = \"ZorvaEngine.dll\"\n"
                              "object MonoBehaviour name=Land\n"
                              "  m_Script = @Terrain.Script\n"
                              "  m_TerrainData = @Data\n"
                              "  m_DetailDistance = 25\n"
                              "object TerrainData name=Data\n"
                              "  m_Name = \"Ripples\"\n"
                              "  heights = (\"waves\", 33, 0.5, 0.25, 1, 0)\n"
                              "  size = (64, 10, 64)\n");
    const BuilderRun run = RunBuilder("--out " + Quoted(In("bundle")) + " --managed " + Quoted(ZORVA_MANAGED_BUILD_DIR) +
                               " " + Quoted(In("main.txt")));
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("broken")) << run.output;

    LoadedBundle loaded(In("bundle/Data"), { "mainData" });
    ASSERT_TRUE(loaded.IsOpen());
    TerrainData* data = nullptr;
    for (const SerializedObjectInfo& entry : loaded.File("mainData").GetObjectTable())
        if (entry.classID == ClassID(TerrainData))
            data = loaded.Get<TerrainData>("mainData", entry.fileID);
    ASSERT_NE(nullptr, data);
    const Heightmap& map = data->GetHeightmap();
    // 33 samples make 32 steps, so sample 8 lies a quarter of the way across. The crest of 0.75 is
    // the 0.5 and 0.25 of the description added together; GetHeight gives it scaled by the
    // terrain's height of 10, as 7.5, and the division takes that out again.
    ASSERT_EQ(33, map.GetWidth());
    // A quarter of the way across the wave is at its crest.
    EXPECT_NEAR(0.75f, map.GetHeight(8, 0) / 10.0f, 1e-3f);
}

// The script manager asks for a script asset of every behaviour class of the
// game's assembly; the one it describes itself is not made twice.
TEST_F(CommandLine, MakesAScriptOfEveryBehaviourClassOfTheAssembliesTheOptionNames)
{
    WriteText(In("main.txt"), "file \"mainData\"\n"
                              "object MonoManager\n"
                              "  m_AssemblyNames = [\"ZorvaEngine.dll\", \"ZorvaEditor.dll\", \"Game.dll\"]\n"
                              "  m_EveryBehaviourOf = [\"Game.dll\"]\n"
                              "object MonoScript name=Quitter.Script\n"
                              "  m_ClassName = \"DemoQuitter\"\n"
                              "  m_AssemblyName = \"Game.dll\"\n");
    const BuilderRun run = RunBuilder("--out " + Quoted(In("bundle")) + " --managed " + Quoted(ZORVA_MANAGED_BUILD_DIR) +
                                      " " + Quoted(In("main.txt")));
    ASSERT_EQ(0, run.exitCode) << run.output;

    LoadedBundle loaded(In("bundle/Data"), { "mainData" });
    ASSERT_TRUE(loaded.IsOpen());
    // Counts scripts by class name, so a class that was given two script assets shows up as 2
    // instead of going unnoticed.
    std::map<std::string, int> scripts;
    MonoManager* manager = nullptr;
    for (const SerializedObjectInfo& entry : loaded.File("mainData").GetObjectTable())
    {
        if (entry.classID == ClassID(MonoScript))
        {
            MonoScript* script = loaded.Get<MonoScript>("mainData", entry.fileID);
            ASSERT_NE(nullptr, script);
            EXPECT_EQ("Game.dll", script->GetAssemblyName());
            ++scripts[script->GetScriptClassName()];
        }
        else if (entry.classID == ClassID(MonoManager))
            manager = loaded.Get<MonoManager>("mainData", entry.fileID);
    }
    // Behaviours of several folders, the described one once; no plain,
    // static or engine classes.
    for (const char* behaviour : { "DemoQuitter", "GameController", "PersistentSettings", "RisingText", "CameraPanZoom",
                                   "SavedProgress", "BoardPrefabs", "PlacedUnit", "EffectPool", "GameConstants" })
        EXPECT_EQ(1, scripts[behaviour]) << behaviour;
    // count looks a name up without adding it, as operator[] would; the size of the map is still
    // needed for the comparison at the end.
    for (const char* other : { "GameState", "EventHub", "UnitInfo", "PriceTable", "MonoBehaviour", "WaveEntry" })
        EXPECT_EQ(0u, scripts.count(other)) << other;
    ASSERT_NE(nullptr, manager);
    size_t listed = 0;
    for (const auto& script : manager->GetScripts())
        listed += static_cast<MonoScript*>(script) != nullptr ? 1 : 0;
    // With 30 classes found, 29 must be listed: Quitter.Script was described under a name of its
    // own and so stays off the list.
    EXPECT_EQ(scripts.size() - 1, listed) << "every script made on the manager's list (the described one is not)";
}

// A script that another file describes under the name the option would give
// it stands for the made one: no second script of its class, and it is on
// the manager's list, where one under any other name is not.
TEST_F(CommandLine, ListsAScriptDescribedUnderTheNameTheEveryBehaviourOptionGivesIt)
{
    WriteText(In("main.txt"), "file \"mainData\"\n"
                              "object MonoManager\n"
                              "  m_AssemblyNames = [\"ZorvaEngine.dll\", \"ZorvaEditor.dll\", \"Game.dll\"]\n"
                              "  m_EveryBehaviourOf = [\"Game.dll\"]\n");
    // The object name of the first script has to match the one the option would make, character
    // for character, down to the two dots before PlacedUnit. Other.Quitter describes a behaviour
    // class too, but under a name that does not match.
    WriteText(In("scene.txt"), "file \"sharedassets0.assets\"\n"
                               "object MonoScript name=m_EveryBehaviourOf.Game.dll..PlacedUnit\n"
                               "  m_ClassName = \"PlacedUnit\"\n"
                               "  m_AssemblyName = \"Game.dll\"\n"
                               "object MonoScript name=Other.Quitter\n"
                               "  m_ClassName = \"DemoQuitter\"\n"
                               "  m_AssemblyName = \"Game.dll\"\n");
    const BuilderRun run = RunBuilder("--out " + Quoted(In("bundle")) + " --managed " + Quoted(ZORVA_MANAGED_BUILD_DIR) + " " +
                                      Quoted(In("main.txt")) + " " + Quoted(In("scene.txt")));
    ASSERT_EQ(0, run.exitCode) << run.output;

    // Both files have to be loaded, because the manager in mainData refers to a script in
    // sharedassets0.assets; a reference into a file that LoadedBundle did not open resolves to 0.
    LoadedBundle loaded(In("bundle/Data"), { "mainData", "sharedassets0.assets" });
    ASSERT_TRUE(loaded.IsOpen());
    std::map<std::string, int> scripts;
    MonoManager* manager = nullptr;
    for (const char* file : { "mainData", "sharedassets0.assets" })
        for (const SerializedObjectInfo& entry : loaded.File(file).GetObjectTable())
        {
            if (entry.classID == ClassID(MonoScript))
                ++scripts[loaded.Get<MonoScript>(file, entry.fileID)->GetScriptClassName()];
            else if (entry.classID == ClassID(MonoManager))
                manager = loaded.Get<MonoManager>(file, entry.fileID);
        }
    EXPECT_EQ(1, scripts["PlacedUnit"]);
    // A described script keeps the option from making another of its class even under a different
    // name; the name only decides about the manager's list below.
    EXPECT_EQ(1, scripts["DemoQuitter"]);
    ASSERT_NE(nullptr, manager);
    std::map<std::string, int> listed;
    for (const auto& script : manager->GetScripts())
        if (MonoScript* s = static_cast<MonoScript*>(script))
            ++listed[s->GetScriptClassName()];
    EXPECT_EQ(1, listed["PlacedUnit"]) << "the script described under the made name is listed";
    EXPECT_EQ(0, listed["DemoQuitter"]) << "one under another name is not";
    EXPECT_EQ(1, listed["GameController"]);
}

TEST_F(CommandLine, RefusesTheEveryBehaviourOptionWithoutTheScriptRuntimeOrForAnAssemblyItDidNotLoad)
{
    const std::string manager = "file \"mainData\"\n"
                                "object MonoManager\n"
                                "  m_AssemblyNames = [\"ZorvaEngine.dll\", \"ZorvaEditor.dll\", \"Game.dll\"]\n";
    WriteText(In("missing.txt"), manager + "  m_EveryBehaviourOf = [\"Other.dll\"]\n");
    const BuilderRun missing = RunBuilder("--out " + Quoted(In("bundle")) + " --managed " + Quoted(ZORVA_MANAGED_BUILD_DIR) +
                                          " " + Quoted(In("missing.txt")));
    EXPECT_EQ(1, missing.exitCode);
    const std::string refusal = In("missing.txt") + ":4: Other.dll is not among the assemblies the script runtime loaded\n";
    // Other text may come before the refusal, so only the end of the output is compared. The size
    // has to be checked first, since the subtraction below would wrap around for a shorter output
    // and substr would throw.
    ASSERT_GE(missing.output.size(), refusal.size());
    EXPECT_EQ(refusal, missing.output.substr(missing.output.size() - refusal.size())) << "the last line";
    WriteText(In("unstarted.txt"), manager + "  m_EveryBehaviourOf = [\"Game.dll\"]\n");
    // Game.dll is among the names the manager lists, so what is refused here is the missing
    // --managed, not the assembly.
    const BuilderRun unstarted = RunBuilder("--out " + Quoted(In("bundle")) + " " + Quoted(In("unstarted.txt")));
    EXPECT_EQ(1, unstarted.exitCode);
    EXPECT_EQ(In("unstarted.txt") + ":4: 'm_EveryBehaviourOf' needs the script runtime (--managed)\n", unstarted.output);
    EXPECT_FALSE(std::filesystem::exists(In("bundle")));
}

TEST_F(CommandLine, RefusesScriptFieldsItCannotType)
{
    // The folder is named Scripts, not Managed, and that alone is refused; the content of Game.dll
    // does not come into it.
    std::filesystem::create_directories(In("Scripts"));
    WriteText(In("Scripts/Game.dll"), "assembly");
    WriteText(In("quitter.txt"), kQuitterBundle);
    // The same without the script manager's assembly names.
    std::string unnamed = kQuitterBundle;
    // The search text ends in an s, so it cannot match the m_AssemblyName line of the script.
    // Erasing from there up to the next object removes the whole line with its line break, and the
    // MonoManager stays in the description without any field.
    const size_t names = unnamed.find("  m_AssemblyNames");
    unnamed.erase(names, unnamed.find("object MonoScript") - names);
    WriteText(In("unnamed.txt"), unnamed);
    const struct
    {
        std::string arguments;
        std::string message;
    } cases[] = {
        { Quoted(In("quitter.txt")),
          In("quitter.txt") + ":9: MonoBehaviour has no field 'quitFrame' (the builder runs without the script runtime "
                              "(give it the built assemblies with --managed))\n" },
        { "--managed " + Quoted(In("Scripts")) + " " + Quoted(In("quitter.txt")),
          In("Scripts") + ": the script assemblies must be in a folder named Managed\n" },
        { "--managed " + Quoted(ZORVA_MANAGED_BUILD_DIR) + " " + Quoted(In("unnamed.txt")),
          "the bundle's MonoManager names no script assemblies (m_AssemblyNames); script fields cannot be typed\n" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments);
        const BuilderRun run = RunBuilder("--out " + Quoted(In("bundle")) + " " + c.arguments);
        EXPECT_EQ(1, run.exitCode);
        EXPECT_EQ(c.message, run.output);
        EXPECT_FALSE(std::filesystem::exists(In("bundle")));
    }
}

// A script whose field is of a type from an assembly the Managed folder does
// not hold (a class-library set type, here) has no instances: the builder
// names the script and the field, writes nothing and fails, whether the
// field is the script's own or its base class's.
TEST_F(CommandLine, RefusesAScriptWhoseFieldTypeNoGivenAssemblyHolds)
{
    // The last part must be Managed, since the builder refuses script assemblies in a folder of
    // another name. Working on a copy allows one assembly to be added without changing the shared
    // build folder.
    const std::filesystem::path managed = In("Managed");
    std::filesystem::create_directories(managed);
    for (const auto& entry : std::filesystem::directory_iterator(ZORVA_MANAGED_BUILD_DIR))
        if (entry.path().extension() == ".dll")
            std::filesystem::copy_file(entry.path(), managed / entry.path().filename());
    std::filesystem::copy(std::string(ZORVA_MANAGED_BUILD_DIR) + "/mono", managed / "mono",
                          std::filesystem::copy_options::recursive);
    std::filesystem::copy_file(ZORVA_BUILDER_UNRESOLVED_SCRIPTS, managed / "UnresolvedFieldScripts.dll");
    for (const char* script : { "SeenKeeper", "LaterSeenKeeper" })
    {
        SCOPED_TRACE(script);
        WriteText(In("main.txt"), std::string("file \"mainData\"\n"
                                              "object MonoManager\n"
                                              "  m_AssemblyNames = [\"ZorvaEngine.dll\", \"ZorvaEditor.dll\", \"UnresolvedFieldScripts.dll\"]\n"
                                              "object MonoScript name=Keeper.Script\n"
                                              "  m_ClassName = \"") + script + "\"\n"
                                  "  m_AssemblyName = \"UnresolvedFieldScripts.dll\"\n"
                                  "object MonoBehaviour name=Keeper\n"
                                  "  m_Script = @Keeper.Script\n"
                                  "  kept = 4\n");
        const BuilderRun run = RunBuilder("--out " + Quoted(In("bundle")) + " --managed " + Quoted(managed.string()) + " " +
                                          Quoted(In("main.txt")));
        EXPECT_EQ(1, run.exitCode) << run.output;
        const std::string line = In("main.txt") + ":7: the script '" + script +
                                 "' cannot be loaded: the type of its field 'seen' is in no assembly the builder was given\n";
        EXPECT_NE(std::string::npos, run.output.find(line)) << run.output;
        EXPECT_FALSE(std::filesystem::exists(In("bundle")));
    }
}

// What a packed file is to the web stream: the header's result, then for a
// complete header its levels needed, whether its complete size is the
// file's, and the stream's error once every byte is fed and decoded (or
// the files of its directory).
std::string DescribeWebFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being read as the
    // declaration of a function.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ZorvaWebHeader header;
    const int result = ParseZorvaWebHeader(header, bytes.data(), bytes.data() + bytes.size());
    std::string out = "header " + std::to_string(result);
    // The other header fields are not read unless the header is complete; a file cut to 20 bytes
    // ends here as "header 1".
    if (result != kZorvaWebHeaderComplete)
        return out;
    // A size that matches is written as a word, so the expected texts need not follow the exact
    // size of the compressed file; one that differs is given in figures, as 0 for format version
    // 1.
    out += ", needs " + std::to_string(header.levelsNeededToStart) + ", size " +
           (header.completeFileSize == bytes.size() ? "whole" : std::to_string(header.completeFileSize));
    // Retain and Release hold the stream for the length of this function. The error or the entries
    // are read only after the decompression has been waited for and Update has run; read earlier,
    // they could miss the decoder's result. The texts are copied into out before Release.
    ZorvaWebStream* stream = new ZorvaWebStream(nullptr, 0);
    stream->Retain();
    stream->FeedData(bytes.data(), bytes.size(), true);
    stream->WaitForDecompression();
    stream->Update();
    if (stream->GetError() != nullptr)
        out += ": " + std::string(stream->GetError());
    else
        for (const CompressedFileStream::Entry& entry : stream->GetEntries())
            out += ": " + entry.name;
    stream->Release();
    return out;
}

TEST_F(CommandLine, PacksAWebBundleAndDamagesItAsEachSwitchSays)
{
    WriteText(In("bundle.txt"), "file \"CustomAssetBundle-A\"\nobject AssetBundle\n  assets = [@A]\n"
                                "object Texture2D name=A\n  m_Name = \"A\"\n"
                                "  source = (\"checker\", 8, 8, 2, (0, 0, 0, 255), (255, 255, 255, 255))\n");
    // Pairs a damage switch with the text DescribeWebFile must return. Some damage stays readable:
    // with format-version=1 or levels-needed=0 the entry is still listed and only the header's
    // values differ.
    const struct
    {
        const char* damage;
        const char* described;
    } cases[] = {
        { "", "header 0, needs 1, size whole: CustomAssetBundle-A" },
        { "cut-file=20", "header 1" },
        { "body-length=60", "header 0, needs 1, size whole: Bad file length." },
        { "trailing-bytes=24", "header 0, needs 1, size whole: Bad file length." },
        // More than the level table's end is refused before anything is
        // decoded; less ends the decoder inside its data.
        { "announced-size=4096", "header 0, needs 1, size whole: Invalid Zorva Web File (Couldn't Decode Properties)." },
        { "announced-size=-64", "header 0, needs 1, size whole: Invalid Zorva Web File (Decompression Failure)." },
        { "bad-properties", "header 0, needs 1, size whole: Invalid Zorva Web File (Couldn't Decode Properties)." },
        { "corrupt-body=30", "header 0, needs 1, size whole: Invalid Zorva Web File (Decompression Failure)." },
        { "format-version=1", "header 0, needs 1, size 0: CustomAssetBundle-A" },
        { "levels-needed=0", "header 0, needs 0, size whole: CustomAssetBundle-A" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.damage);
        const std::string out = In("bundle.zorvaweb");
        // The cases share one output path; without the removal, a run that wrote nothing would be
        // judged by the file of the case before.
        std::filesystem::remove(out);
        const BuilderRun run = RunBuilder("--web " + Quoted(out) + (c.damage[0] ? std::string(" --damage ") + c.damage : "") +
                                          " " + Quoted(In("bundle.txt")));
        ASSERT_EQ(0, run.exitCode) << run.output;
        EXPECT_EQ(c.described, DescribeWebFile(out));
    }

    // The message repeats the switch together with its value. A negative number is refused for
    // cut-file, while announced-size above takes -64.
    const RefusalCase refused[] = {
        { "--damage frobnicate", "unknown damage switch 'frobnicate'\n" },
        { "--damage cut-file=x", "unknown damage switch 'cut-file=x'\n" },
        { "--damage cut-file=-1", "unknown damage switch 'cut-file=-1'\n" },
    };
    for (const RefusalCase& c : refused)
    {
        const BuilderRun run = RunBuilder("--web " + Quoted(In("refused.zorvaweb")) + " " + c.text + " " + Quoted(In("bundle.txt")));
        EXPECT_EQ(1, run.exitCode) << c.text;
        EXPECT_EQ(c.message, run.output) << c.text;
        EXPECT_FALSE(std::filesystem::exists(In("refused.zorvaweb"))) << c.text;
    }
    // Damage is for a packed file only.
    EXPECT_EQ(2, RunBuilder("--out " + Quoted(In("folder")) + " --damage bad-properties " + Quoted(In("bundle.txt"))).exitCode);
}

TEST_F(CommandLine, ShowsItsUsageForMissingOrUnknownArguments)
{
    const std::string usage =
        "usage: zorva-databuilder --out BUNDLE_DIR [--managed DIR_WITH_DLLS] DESCRIPTION_FILES...\n"
        "       zorva-databuilder --web FILE [--damage SWITCH]... [--managed DIR_WITH_DLLS] DESCRIPTION_FILES...\n";
    // In turn: nothing at all, an output without descriptions, a description without an output, an
    // unknown switch, and --out without its value. They give 2, which sets them apart from refused
    // input with its 1.
    for (const char* arguments : { "", "--out x", "a.txt", "--out x --frobnicate a.txt", "--out" })
    {
        const BuilderRun run = RunBuilder(arguments);
        EXPECT_EQ(2, run.exitCode) << arguments;
        EXPECT_EQ(usage, run.output) << arguments;
    }
}
}
