// Asset bundles as scripts use them, through the real runtime: bundles made
// from the bytes of "ZorvaWeb" files the data builder packed from
// Tests/Fixtures/AssetBundles, their assets loaded at once and in the
// background, the bundles refused, and unloaded with and without their assets.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "PlatformDependent/CommonWebPlugin/ZorvaWebStream.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/AssetBundleUtility.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const bool gEnvironment = AddMonoTestEnvironment();

// The name under which the Props bundle's serialized file is registered with the persistent
// manager; the tests use it to ask whether the file is open and which of its objects are loaded.
const char* const kPropsFile = "CustomAssetBundle-Props";

// Gives an empty vector when the fixture can't be opened, so a caller that depends on the size has
// to check it.
std::vector<uint8_t> FixtureBytes(const std::string& fixture)
{
    std::ifstream in(std::string(ZORVA_ASSET_BUNDLE_FIXTURES_DIR) + "/" + fixture + ".zorvaweb", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The trace without the frame marks of the stand-in player loop.
std::string WithoutFrameMarks(const std::string& trace)
{
    // Splits at '|', drops "eof" and whatever starts with '#', and joins the rest again:
    // "#3|queued=False|eof" becomes "queued=False".
    std::string kept;
    std::istringstream events(trace);
    std::string event;
    while (std::getline(events, event, '|'))
    {
        if (event == "eof" || (!event.empty() && event[0] == '#'))
            continue;
        kept += (kept.empty() ? "" : "|") + event;
    }
    return kept;
}

// The messages of the log's entries, in order.
std::vector<std::string> Messages(const LogCapture& log)
{
    std::vector<std::string> messages;
    for (const CapturedLogEntry& entry : log.Entries())
        messages.push_back(entry.message);
    return messages;
}

// The local IDs of the file's objects that are in memory.
std::set<int> LoadedLocalIDs(const std::string& file, int upTo)
{
    // Only looks in memory and loads nothing, so the check can't create the objects it counts. IDs
    // run from 1 to upTo inclusive.
    std::set<int> loaded;
    for (int localID = 1; localID <= upTo; ++localID)
        if (Object::FindInstanceInMemory(GetPersistentManager().PathAndLocalIDToInstanceID(file, localID)) != nullptr)
            loaded.insert(localID);
    return loaded;
}

// Sets up what a player would have around the bundles: a persistent manager, the loaded script the
// prefabs refer to, and a probe behaviour. Tests name a probe coroutine to Run and compare the
// trace it leaves.
class AssetBundleScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitPersistentManager();
        ResetScriptTime();
        // The script the fixtures' prefabs use, as the player's own data
        // names it, with hash 0.
        m_LoadedScript = Object::Produce<MonoScript>();
        m_LoadedScript->Reset();
        m_LoadedScript->SetClassIdentity("BundleMarker", "", "TestScripts.dll", false);
        AddMonoScript(m_LoadedScript);
        m_LoadedScript->PostLoad(4);
        // The prefabs' BundleMarker components need this class, so a test without it would fail
        // for the wrong reason; stop here instead.
        ASSERT_NE(nullptr, m_LoadedScript->GetClass());
        m_GameObject = NewActiveGameObject("Bundles");
        m_Probe = AddTestScript(*m_GameObject, "BundleProbe");
        CallScript(*m_Probe, "SetFolder", BoxString(ZORVA_ASSET_BUNDLE_FIXTURES_DIR));
        // Drops events traced during the set-up, so that a test's trace starts with its own.
        TakeTrace();
    }
    void TearDown() override
    {
        // Must come first, as the call needs the live probe and the next line destroys its game
        // object. Garbage is collected only after the managers are gone, and the last TakeTrace
        // keeps events of the teardown out of the next test.
        CallScript(*m_Probe, "Forget");
        DestroyTestGameObject(m_GameObject);
        DestroySingleObject(m_LoadedScript);
        DestroyPreloadManager();
        CleanupPersistentManager();
        CollectGarbageAndRunReleases();
        TakeTrace();
    }

    // One frame: the preload manager's step, then the scripts'.
    void Frame()
    {
        // The preload manager goes first, so a load that its step completes can be seen by scripts
        // in the same frame.
        GetPreloadManager().UpdateForFrame();
        RunFrame();
    }

    // Starts the probe's coroutine and runs frames until its trace ends.
    std::string Run(const char* test)
    {
        CallScript(*m_Probe, "Begin", BoxString(test));
        std::string trace;
        // The limit turns a coroutine that never ends into a failure instead of a hang.
        for (int frame = 0; frame < 2000; ++frame)
        {
            // Taken before the frame runs, so events traced by Begin itself are seen without
            // waiting for a frame.
            const std::string events = WithoutFrameMarks(TakeTrace());
            if (!events.empty())
                trace += (trace.empty() ? "" : "|") + events;
            // Accepts "end" only as a whole event: either the entire trace or the part behind the
            // last '|'. A last event such as "x=send" does not stop the loop.
            if (trace == "end" || (trace.size() >= 4 && trace.compare(trace.size() - 4, 4, "|end") == 0))
                return trace;
            Frame();
            // The loading thread decompresses meanwhile.
            if (GetPreloadManager().IsBusy())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ADD_FAILURE() << "the coroutine did not end";
        // The partial trace is still returned, so the caller's comparison shows how far the
        // coroutine got.
        return trace;
    }

    MonoScript* m_LoadedScript = nullptr;
    GameObject* m_GameObject = nullptr;
    MonoBehaviour* m_Probe = nullptr;
};
}

TEST_F(AssetBundleScriptTest, ABundleFromMemoryLoadsItsAssetsByNameAndType)
{
    LogCapture log;
    // One prefab, Hero, is given as its BundleMarker, its Transform or its GameObject. Of the four
    // assets under "all", only the two textures appear in the typed list.
    EXPECT_EQ("queued=False:null|done=True:1:Props:AssetBundle|capitals=Crate:Texture2D|"
              "component=Hero:BundleMarker|transform=Hero:Transform|prefab=Hero:GameObject|otherType=null|"
              "missing=null|textures=[Crate:Texture2D,Stripes:Texture2D]|"
              "all=[Crate:Texture2D,Hero:GameObject,Paint:Material,Stripes:Texture2D]|contains=True:True:False|"
              "main=Hero:GameObject|nullType=NullReferenceException():NullReferenceException()|end",
              Run("LoadByNameAndType"));
    // Lookups that end in null are ordinary results: neither they nor the exceptions the script
    // catches may log a message.
    EXPECT_EQ(std::vector<std::string>(), Messages(log));
}

TEST_F(AssetBundleScriptTest, LoadReadsTheAssetWithItsPreloadRangeOnly)
{
    // 1 bundle, 2 Crate, 3 Stripes, 4 Paint, 5-7 the prefab, 8 its script.
    EXPECT_EQ("paint=Paint:Material|end", Run("LoadPaint"));
    // Paint brings in the texture Crate (2) but not Stripes (3), the prefab (5-7) or the script
    // (8). Asking up to 8 covers the whole file, so an object read needlessly would show up.
    EXPECT_EQ((std::set<int>{ 1, 2, 4 }), LoadedLocalIDs(kPropsFile, 8));
}

// Since the asset getter goes back to the bundle each time, reading it after the unload gives a
// NullReferenceException and not the asset of an earlier read.
TEST_F(AssetBundleScriptTest, LoadAsyncReadsOnTheLoadingThreadAndItsAssetLoadsOnEveryRead)
{
    // The main asset's request (no name) reads the main asset, but its asset
    // getter asks the bundle for the empty name, which names no asset.
    EXPECT_EQ("queued=False|read=True:Hero:BundleMarker|loaded=True:Hero:GameObject|main=True:null|"
              "missing=True:null|afterUnload=NullReferenceException()|end",
              Run("LoadInTheBackground"));
}

TEST_F(AssetBundleScriptTest, BytesThatAreNoBundleGiveADoneRequestWithoutABundle)
{
    LogCapture log;
    const size_t whole = FixtureBytes("Props").size();
    // Guards the expected text below: without the fixture the size would be 0, and whole - 10
    // would wrap round to a huge number.
    ASSERT_GT(whole, 100u);
    // The first four requests are done at once with progress 1. The last has a sound header and
    // lacks only the final 10 bytes, so it starts as not done with progress 0 and ends without a
    // bundle later.
    EXPECT_EQ("null=True|20=True:1:True:null|40=True:1:True:null|0=True:1:True:null|" + std::to_string(whole - 10) +
                  "=False:0:True:null|end",
              Run("RefuseBytes"));
    // A null array says nothing; a cut header, text and no bytes say why at
    // once; a cut body only once its decompression has failed.
    EXPECT_EQ((std::vector<std::string>{ "Asset bundle is incomplete", "Error parsing asset bundle",
                                         "Asset bundle is incomplete", "Failed to load asset bundle" }),
              Messages(log));
    for (const CapturedLogEntry& entry : log.Entries())
    {
        EXPECT_EQ(kLogModeError, entry.mode);
        EXPECT_EQ("Runtime/Misc/AssetBundleUtility", entry.file);
    }
}

TEST_F(AssetBundleScriptTest, ADamagedContainerGivesNoBundleOnceItsDecompressionFails)
{
    // Props packed with the builder's damage switches (Tests/Runtime/Mono/tests.cmake).
    const std::vector<std::string> failed = { "Failed to load asset bundle" };
    struct Case
    {
        const char* fixture;
        const char* trace;
        std::vector<std::string> messages;
    };
    // The six damaged fixtures share one message and give null. The last two must load, and their
    // empty message lists mean that any log entry fails the case.
    const Case cases[] = {
        { "Props-BadProperties", "Props-BadProperties=null", failed },
        { "Props-ShortBody", "Props-ShortBody=null", failed },
        { "Props-CorruptBody", "Props-CorruptBody=null", failed },
        { "Props-Oversized", "Props-Oversized=null", failed },
        { "Props-Undersized", "Props-Undersized=null", failed },
        { "Props-Trailing", "Props-Trailing=null", failed },
        // What a header may vary: the levels needed to start, the format version.
        { "Props-NoLevels", "Props-NoLevels=Props:AssetBundle", {} },
        { "Props-OtherFormat", "Props-OtherFormat=Props:AssetBundle", {} },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fixture);
        LogCapture log;
        EXPECT_EQ(std::string(c.trace) + "|end", Run((std::string("Extract:") + c.fixture).c_str()));
        EXPECT_EQ(c.messages, Messages(log));
        // Holds for the two sound fixtures as well, so their bundles are unloaded by the time the
        // trace ends.
        EXPECT_FALSE(GetPersistentManager().IsStreamOpen(kPropsFile));
    }
}

TEST_F(AssetBundleScriptTest, RefusedBundlesSayWhyAndLeaveNoFileRegistered)
{
    const std::string sameFiles = "The asset bundle '<unknown>' can't be loaded because another asset bundle with the same "
                                  "files are already loaded";
    const std::string wrongVersion =
        "The asset bundle '<unknown>' can't be loaded because it was not built with the right version or build target.";
    const std::string notABundle = "The zorva3d file is not a valid asset bundle.";
    struct Case
    {
        const char* what;
        const char* fixtures;
        const char* trace;
        std::vector<std::string> messages;
    };
    // The fixtures are separated by commas and extracted in that order, with one trace event each.
    // In "Props,Props" the first bundle is still loaded when the second arrives, which causes the
    // clash. In "BrokenTwin,Twin" the first is refused; had it left a file name registered, Twin
    // would be refused too, with the message about the same files.
    const Case cases[] = {
        { "the first file is neither a bundle's nor a level's", "NotABundle", "NotABundle=null", { notABundle } },
        { "the directory lists no file", "Empty", "Empty=null", { notABundle } },
        { "the same files twice", "Props,Props", "Props=Props:AssetBundle|Props=null", { sameFiles } },
        { "another serialized-file format", "ForeignFormat", "ForeignFormat=null", { wrongVersion } },
        { "another build target", "ForeignTarget", "ForeignTarget=null",
          { "The file can not be loaded because it was created for another build target that is not compatible with "
            "this platform.\nPlease make sure to build asset bundles using the build target platform that it is used "
            "by.\nFile's Build target is: 7\n",
            wrongVersion } },
        { "a refused second file, then a sound bundle of the same names", "BrokenTwin,Twin",
          "BrokenTwin=null|Twin=Twin:AssetBundle",
          { "The file can not be loaded because it was created for another build target that is not compatible with "
            "this platform.\nPlease make sure to build asset bundles using the build target platform that it is used "
            "by.\nFile's Build target is: 7\n",
            wrongVersion } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        EXPECT_EQ(std::string(c.trace) + "|end", Run((std::string("Extract:") + c.fixtures).c_str()));
        // The whole list is compared, so a case fails on a missing message, an extra one or a
        // different order.
        EXPECT_EQ(c.messages, Messages(log));
        // Every bundle made was unloaded again, and the refused ones left nothing.
        for (const char* file : { kPropsFile, "CustomAssetBundle-Foreign", "CustomAssetBundle-Twin",
                                  "CustomAssetBundle-Twin.assets", "props.assets" })
            EXPECT_FALSE(GetPersistentManager().IsStreamOpen(file)) << file;
    }
}

TEST_F(AssetBundleScriptTest, UnloadKeepingAssetsLeavesThemUsableWithoutTheirFile)
{
    EXPECT_EQ("kept=Crate:Texture2D:True:4|bundle=True|again=NullReferenceException()|load=NullReferenceException()|end",
              Run("UnloadKeepingAssets"));
    // The file is closed although the texture read from it lives on.
    EXPECT_FALSE(GetPersistentManager().IsStreamOpen(kPropsFile));
    // The texture is still in memory under its ID, and no file claims it.
    std::vector<Object*> textures;
    Object::FindAllDerivedObjects(ClassID(Texture2D), &textures, false);
    // Only Crate was loaded, so one texture is expected; ASSERT because the next check reads
    // textures[0].
    ASSERT_EQ(1u, textures.size());
    EXPECT_EQ("", GetPersistentManager().InstanceIDToPathName(textures[0]->GetInstanceID()));
    EXPECT_TRUE(Object::FindAllDerivedObjects(ClassID(AssetBundle), nullptr, false) == 0);
}

TEST_F(AssetBundleScriptTest, UnloadEverythingDestroysTheLoadedAssets)
{
    EXPECT_EQ("prefab=True:texture=True:bundle=True|again=NullReferenceException()|end", Run("UnloadEverything"));
    // Looks objects up through the file's IDs. The counts by type below also catch an object that
    // survived but lost its tie to the file, as the kept texture does after an unload that spares
    // the assets.
    EXPECT_EQ(std::set<int>(), LoadedLocalIDs(kPropsFile, 8));
    EXPECT_EQ(0, Object::FindAllDerivedObjects(ClassID(AssetBundle), nullptr, false));
    EXPECT_EQ(0, Object::FindAllDerivedObjects(ClassID(Texture2D), nullptr, false));
}

TEST_F(AssetBundleScriptTest, AnUnloadWaitsForTheBackgroundLoadOfItsBundle)
{
    // The coroutine ends with its request still open, so the load is under way while the test
    // drives the managers by hand.
    EXPECT_EQ("queued=False|end", Run("LoadThenWait"));
    // The loading thread starts with the preload manager's step and reads the
    // prefab; the read then waits for the main thread to integrate it.
    GetPreloadManager().Update();
    PersistentManager& persistent = GetPersistentManager();
    // Only polls, for up to 10000 waits of 1 ms. Running a frame here could integrate the read,
    // and the unload below would then have nothing to wait for.
    for (int tries = 0; tries < 10000 && !persistent.HasPendingIntegration(); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(persistent.HasPendingIntegration());
    // The unload lets the read finish first, then closes the bundle.
    CallScript(*m_Probe, "UnloadDuringLoad");
    // No frame runs between the call and this check, so the waiting, the unload and the exception
    // all happen inside the one script call.
    EXPECT_EQ("unloaded=True:True:NullReferenceException()", WithoutFrameMarks(TakeTrace()));
    EXPECT_EQ(std::set<int>(), LoadedLocalIDs(kPropsFile, 8));
    // One more step lets the preload manager finish with the request; after that it must have no
    // work left.
    Frame();
    EXPECT_FALSE(GetPreloadManager().IsBusy());
}

TEST_F(AssetBundleScriptTest, ABundleOfOtherScriptLayoutsIsRefusedAndUnloaded)
{
    LogCapture log;
    EXPECT_EQ("Mismatched=null|end", Run("Extract:Mismatched"));
    // One warning for the loaded script; the one that is not loaded passes.
    ASSERT_EQ(2u, log.Count()) << log.ConsoleText();
    // The supported hash 0 comes from the script made in SetUp, and 1234 from the bundle. The
    // warning names the script, and the error after it refuses the whole bundle.
    EXPECT_EQ("Properties hash for script BundleMarker does not match. Supported: 00000000, loading: 00001234\n",
              log.Entries()[0].message);
    EXPECT_EQ(kLogModeWarning, log.Entries()[0].mode);
    EXPECT_EQ(57, log.Entries()[0].line);
    EXPECT_EQ("The asset bundle '<unknown>' couldn't be loaded because it references scripts that are not compatible with "
              "the currently loaded ones. Rebuild the AssetBundle to fix this error.",
              log.Entries()[1].message);
    EXPECT_EQ(kLogModeError, log.Entries()[1].mode);
    EXPECT_FALSE(GetPersistentManager().IsStreamOpen("CustomAssetBundle-Mismatched"));
    // The hashes are compared once the bundle object exists, so the refusal has to destroy it as
    // well as close its file.
    EXPECT_EQ(0, Object::FindAllDerivedObjects(ClassID(AssetBundle), nullptr, false));
}

TEST_F(AssetBundleScriptTest, ExtractingTheSameStreamTwiceGivesTheSameBundle)
{
    const std::vector<uint8_t> bytes = FixtureBytes("Twin");
    ZorvaWebStream* stream = new ZorvaWebStream(nullptr, 0);
    // The test's own reference keeps the stream alive while bundles come and go; the counts below
    // include it.
    stream->Retain();
    stream->FeedData(bytes.data(), bytes.size(), true);
    stream->WaitForDecompression();
    // The data is fed, decompressed and taken up by Update before the first extraction, so this
    // test needs no preload manager and no frames.
    stream->Update();
    AssetBundle* first = ExtractAssetBundle(stream, "twin");
    ASSERT_NE(nullptr, first);
    // Kept as a number because "first" is destroyed below, and the ID is still needed for the
    // comparison with the second bundle.
    const int firstID = first->GetInstanceID();
    EXPECT_EQ(first, ExtractAssetBundle(stream, "twin"));
    // The stream remembers its bundle by instance ID, which is how the second extraction finds the
    // same object.
    EXPECT_EQ(firstID, stream->GetAssetBundleInstanceID());
    // The bundle holds the stream; once it is gone the stream makes a new one.
    EXPECT_EQ(2, stream->GetReferenceCount());
    // Destroys the bundle and gives back its reference, so the count falls from 2 to 1 and "first"
    // must not be used again.
    UnloadAssetBundle(*first, true);
    EXPECT_EQ(1, stream->GetReferenceCount());
    AssetBundle* second = ExtractAssetBundle(stream, "twin");
    ASSERT_NE(nullptr, second);
    EXPECT_NE(firstID, second->GetInstanceID());
    UnloadAssetBundle(*second, true);
    // Gives back the reference taken at the start, the last one left once the second bundle is
    // unloaded.
    stream->Release();
}

TEST_F(AssetBundleScriptTest, APreloadRangeOutsideTheTableIsRefusedAndNothingOfItIsRead)
{
    LogCapture log;
    // The table has entries 0 and 1, so a range of 5 from 1 runs past its end. For "wraps" the sum
    // is 4294967294, which as a signed 32-bit number is -2; a plain check of start + size against
    // 2 would let it through.
    EXPECT_EQ("sound=Sound:Texture2D|past=null|wraps=null|all=[Sound:Texture2D]|end", Run("LoadDamagedRanges"));
    const std::string past = "The preload range 1 + 5 of the asset 'past' lies outside the preload table of the asset "
                             "bundle 'Ranges' (2 entries); the asset is not loaded.";
    const std::string wraps = "The preload range 2147483647 + 2147483647 of the asset 'wraps' lies outside the preload "
                              "table of the asset bundle 'Ranges' (2 entries); the asset is not loaded.";
    // Each bad range is reported twice: once when its asset is asked for by name, and again when
    // all assets are loaded. The sound asset is still returned both times.
    EXPECT_EQ((std::vector<std::string>{ past, wraps, past, wraps }), Messages(log));
    // 1 bundle, 2 Sound, 3 Past.
    EXPECT_EQ((std::set<int>{ 1, 2 }), LoadedLocalIDs("CustomAssetBundle-Ranges", 3));
}

namespace
{
// Callback for mono_assembly_foreach, which passes both arguments as untyped pointers: the
// assembly, and the vector given by LoadedAssemblies. Only the file name is kept, without its
// folder.
void CountAssembly(void* assembly, void* data)
{
    std::vector<std::string>& names = *static_cast<std::vector<std::string>*>(data);
    names.push_back(LastPathComponent(mono_image_get_filename(mono_assembly_get_image(static_cast<MonoAssembly*>(assembly)))));
}

std::vector<std::string> LoadedAssemblies()
{
    std::vector<std::string> names;
    mono_assembly_foreach(&CountAssembly, &names);
    return names;
}
}

TEST_F(AssetBundleScriptTest, ABundlesScriptsBindOnlyToAssembliesAlreadyLoaded)
{
    // An assembly of the name the bundle's script asks for lies beside the loaded ones.
    const std::string smuggled = AppendPathName(AppendPathName(GetTestDataFolder(), "Managed"), "Smuggled.dll");
    std::string assembly;
    // A copy of a real assembly, so it could be loaded if it were opened. A file of junk bytes
    // would give a null payload for the wrong reason.
    ASSERT_TRUE(ReadFileToString(assembly, AppendPathName(AppendPathName(GetTestDataFolder(), "Managed"), "TestScripts.dll")));
    ASSERT_TRUE(WriteBytesToFile(assembly.data(), assembly.size(), smuggled));
    const std::vector<std::string> before = LoadedAssemblies();
    // The game object of the prefab still loads; only the component whose assembly is not loaded
    // comes out as null.
    EXPECT_EQ("parcel=Parcel:GameObject|payload=null|end", Run("LoadSmuggled"));
    // The list of loaded assemblies must be unchanged, which shows that the file was not loaded
    // and then merely left unused.
    EXPECT_EQ(before, LoadedAssemblies());
    // Removes the copy so that it does not stay in the Managed folder after the test.
    DeleteFileOrDirectory(smuggled);
}


