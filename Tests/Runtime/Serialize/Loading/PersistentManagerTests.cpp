/*
 * Checks how the persistent manager turns a path and a local ID into an instance ID, reads the
 * object behind it, and opens, closes and forgets the files and streams it reads from. Tests that
 * read objects first write a small pair of files, one referring to the other, then compare values,
 * IDs, stream states and log text. An instance ID is handed out on asking, before anything is
 * read, so having one does not mean that the object exists or is loaded. Exact IDs hold only while
 * nothing else has been numbered before, so the order of calls matters.
 */
#include <cstdio>

#include "Tests/Runtime/Serialize/Loading/LoadingTestSupport.h"

#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Support/LogCapture.h"

namespace
{
class PersistentManagerTest : public LoadingTest
{
protected:
    // "assets" holds A (local 1) referring to B (local 2), to C (local 5 of
    // "other") and to a file ID the file does not have; "other" holds C.
    void WriteAssets(const std::string& assets = "assets.assets", const std::string& other = "other.assets")
    {
        {
            FixtureFile file;
            LoadingTestAsset& a = file.Add<LoadingTestAsset>(1, "A");
            LoadingTestAsset& b = file.Add<LoadingTestAsset>(2, "B");
            a.m_Value = 7;
            b.m_Value = 8;
            a.m_References.push_back(PPtr<Object>(&b));
            // Names C by path and local ID alone, so the other file can be written after this one.
            a.m_References.push_back(PPtr<Object>::FromInstanceID(file.ExternalReference(other, 5)));
            const int missingFile = 777776;
            // File ID 3 names nothing, as this file refers to a single external file. On load this
            // third reference becomes 0.
            file.Writer().MapExternalObject(missingFile, 3, 9);
            a.m_References.push_back(PPtr<Object>::FromInstanceID(missingFile));
            file.Write(assets);
        }
        FixtureFile file;
        file.Add<LoadingTestAsset>(5, "C").m_Value = 9;
        file.Write(other);
    }

    // Getting the ID reads nothing; the dereference does the loading. The result is null when the
    // file no longer holds the object, as after its destruction.
    LoadingTestAsset* Load(const std::string& path, int localID)
    {
        const int id = GetPersistentManager().PathAndLocalIDToInstanceID(path, localID);
        return PPtr<LoadingTestAsset>::FromInstanceID(id).Dereference();
    }
};
}

TEST_F(PersistentManagerTest, PathsCompareIgnoringCaseAndKeepTheirFirstSpelling)
{
    PersistentManager& pm = GetPersistentManager();
    const int index = pm.PathToFileIndex("Data/Level1", true);
    EXPECT_EQ(index, pm.PathToFileIndex("data/LEVEL1", true));
    EXPECT_EQ(index, pm.PathToFileIndex("DATA/level1", false));
    EXPECT_EQ("Data/Level1", pm.FileIndexToPath(index));
    EXPECT_EQ("Data/Level1", pm.FileIndexToExternalReference(index).pathName);
    // With false the lookup only asks: an unknown path gives -1 and uses up no index, so the
    // creating call after it gets the very next one.
    EXPECT_EQ(-1, pm.PathToFileIndex("Data/Level2", false));
    EXPECT_EQ(index + 1, pm.PathToFileIndex("Data/Level2", true));
}

TEST_F(PersistentManagerTest, PathRemapsMatchIgnoringCaseOtherPathsBecomeAbsolute)
{
    PersistentManager& pm = GetPersistentManager();
    pm.SetPathRemap("Library/zorva default resources", "/bundle/Data/zorva default resources");
    pm.SetPathRemap("b", "/somewhere/b");
    EXPECT_EQ("/bundle/Data/zorva default resources", pm.ResolvePathRemap("library/ZORVA default resources"));
    EXPECT_EQ("/somewhere/b", pm.ResolvePathRemap("B"));
    EXPECT_EQ(AppendPathName(FixtureFolder(), "level0"), pm.ResolvePathRemap("level0"));
    // An empty target removes the remap, so the path resolves to the fixture folder again, in the
    // spelling of the request.
    pm.SetPathRemap("b", "");
    EXPECT_EQ(AppendPathName(FixtureFolder(), "B"), pm.ResolvePathRemap("B"));
}

TEST_F(PersistentManagerTest, ObjectsLoadOnDemandAcrossFilesWithTheirReferencesConverted)
{
    WriteAssets();
    LoadingTestAsset* a = Load("assets.assets", 1);
    ASSERT_NE(nullptr, a);
    // IDs go up by two: A takes 2 because it is asked for first, then B and C get 4 and 6 as A's
    // references are converted. Loading another object before A would shift all three.
    EXPECT_EQ(2, a->GetInstanceID());
    EXPECT_EQ(7, a->m_Value);
    EXPECT_TRUE(a->IsPersistent());
    EXPECT_EQ(std::vector<int>({ 1 }), a->postLoadModes);
    ASSERT_EQ(3u, a->m_References.size());
    // Numbered in the order the read met them; a file ID the file lacks is null.
    EXPECT_EQ(4, a->m_References[0].GetInstanceID());
    EXPECT_EQ(6, a->m_References[1].GetInstanceID());
    EXPECT_EQ(0, a->m_References[2].GetInstanceID());

    // A converted reference carries only an ID: B has 4 but stays unread until something
    // dereferences it.
    EXPECT_EQ(nullptr, Object::FindInstanceInMemory(4));
    LoadingTestAsset* c = PPtr<LoadingTestAsset>::FromInstanceID(a->m_References[1].GetInstanceID()).Dereference();
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(9, c->m_Value);
    EXPECT_EQ("other.assets", GetPersistentManager().InstanceIDToPathName(6));
    EXPECT_EQ("", GetPersistentManager().InstanceIDToPathName(100));
}

TEST_F(PersistentManagerTest, AvailabilityFollowsTheFilesObjectTable)
{
    WriteAssets();
    PersistentManager& pm = GetPersistentManager();
    EXPECT_TRUE(pm.IsPersistentObjectAvailable(pm.PathAndLocalIDToInstanceID("assets.assets", 2)));
    // Local ID 3 and nowhere.assets still get instance IDs; availability is false because the
    // object, or the whole file, is not there.
    EXPECT_FALSE(pm.IsPersistentObjectAvailable(pm.PathAndLocalIDToInstanceID("assets.assets", 3)));
    EXPECT_FALSE(pm.IsPersistentObjectAvailable(pm.PathAndLocalIDToInstanceID("nowhere.assets", 1)));
    EXPECT_FALSE(pm.IsPersistentObjectAvailable(1000));
    EXPECT_EQ(kLoadingTestAssetClassID, pm.GetSerializedClassID("assets.assets", 1));
    EXPECT_EQ(-1, pm.GetSerializedClassID("assets.assets", 3));
    EXPECT_EQ(-1, pm.GetSerializedClassID("nowhere.assets", 1));
}

TEST_F(PersistentManagerTest, ForgettingAnObjectByMode)
{
    WriteAssets();
    PersistentManager& pm = GetPersistentManager();

    // A loaded object without the persistent bit is left alone.
    LoadingTestAsset* b = Load("assets.assets", 2);
    ASSERT_NE(nullptr, b);
    // With the bit cleared even mode 1 changes nothing. It is set again below so that the next
    // call takes effect.
    b->SetIsPersistent(false);
    pm.ForgetPersistentObject(b->GetInstanceID(), 1);
    EXPECT_TRUE(pm.GetRemapper().IsKnown(b->GetInstanceID()));
    b->SetIsPersistent(true);

    // Mode 0: the identity goes, the file still holds the object.
    const int bID = b->GetInstanceID();
    pm.ForgetPersistentObject(bID, 0);
    EXPECT_FALSE(pm.GetRemapper().IsKnown(bID));
    EXPECT_FALSE(b->IsPersistent());
    // The path and local ID lost their number, so asking again hands out a new one. No loaded
    // object has that new ID, so the missing bit on b does not hold back the mode 1 call below.
    const int again = pm.PathAndLocalIDToInstanceID("assets.assets", 2);
    EXPECT_NE(bID, again);
    EXPECT_TRUE(pm.IsPersistentObjectAvailable(again));

    // Modes 1 and 2 also mark it destroyed in its file.
    pm.ForgetPersistentObject(again, 1);
    // Asking hands out yet another ID here, so the false answer comes from the file's record of
    // the object, not from an unknown ID.
    EXPECT_FALSE(pm.IsPersistentObjectAvailable(pm.PathAndLocalIDToInstanceID("assets.assets", 2)));
}

TEST_F(PersistentManagerTest, DestroyingAPersistentObjectRemovesItFromItsFile)
{
    WriteAssets();
    LoadingTestAsset* b = Load("assets.assets", 2);
    ASSERT_NE(nullptr, b);
    DestroySingleObject(b);
    EXPECT_EQ(nullptr, Load("assets.assets", 2));
}

TEST_F(PersistentManagerTest, ReserveInstanceIDSpaceRaisesTheNextIdentity)
{
    // Each pair is the highest ID in use and the ID expected next. Reserving lifts the highest to
    // at least 10000: 40 becomes 10000 and gives 10002, while 12000 stays and gives 12002.
    const std::pair<int, int> cases[] = { { 40, 10002 }, { 12000, 12002 } };
    for (const std::pair<int, int>& c : cases)
    {
        PersistentManager& pm = GetPersistentManager();
        pm.GetRemapper().SetHighestInstanceID(c.first);
        pm.ReserveInstanceIDSpace();
        EXPECT_EQ(c.second, pm.PathAndLocalIDToInstanceID(FormatString("file%d", c.first), 1));
    }
}

TEST_F(PersistentManagerTest, UnusedStreamsCloseExceptDownloadedOnesAndReopenOnDemand)
{
    WriteAssets();
    WriteAssets("download.assets", "other2.assets");
    PersistentManager& pm = GetPersistentManager();
    ASSERT_NE(nullptr, Load("assets.assets", 1));
    // The stream is known by its given name, while its bytes come from the file at the second
    // path. That name is matched by case, unlike file paths.
    ASSERT_TRUE(pm.AddFileStream("downloaded", AppendPathName(FixtureFolder(), "download.assets")));
    EXPECT_TRUE(pm.IsStreamLoaded("downloaded"));
    EXPECT_FALSE(pm.IsStreamLoaded("Downloaded"));

    LogCapture capture;
    pm.UnloadUnusedStreams();
    // Two files are open before the call: loading A only numbered its reference to C, so
    // other.assets was never opened. Closing assets.assets leaves the downloaded stream.
    EXPECT_EQ("Unloading 1 Unused Serialized files (Serialized files now loaded: 1 / Dirty serialized files: 0)\n",
              capture.ConsoleText());
    EXPECT_FALSE(pm.IsStreamOpen("assets.assets"));
    EXPECT_TRUE(pm.IsStreamOpen("downloaded"));

    // B has not been loaded yet, so memory cannot answer this and the closed file has to be opened
    // again.
    LoadingTestAsset* b = Load("assets.assets", 2);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(8, b->m_Value);
    EXPECT_TRUE(pm.IsStreamOpen("assets.assets"));

    pm.UnloadStream("downloaded");
    EXPECT_FALSE(pm.IsStreamOpen("downloaded"));
    EXPECT_FALSE(pm.IsStreamLoaded("downloaded"));
}

TEST_F(PersistentManagerTest, AddingAFileStreamTwiceOrFromNowhere)
{
    WriteAssets();
    PersistentManager& pm = GetPersistentManager();
    const std::string path = AppendPathName(FixtureFolder(), "assets.assets");
    LogCapture capture;
    EXPECT_FALSE(pm.AddFileStream("missing", path + ".not-there"));
    ASSERT_TRUE(pm.AddFileStream("stream", path));
    EXPECT_EQ(0u, capture.Count());
    // Adding a name again still returns true; only the log message tells the repeat from a first
    // add.
    EXPECT_TRUE(pm.AddFileStream("stream", path));
    ASSERT_EQ(1u, capture.Count());
    EXPECT_EQ("Tryng to load a stream which is already loaded.", capture.Entries()[0].message);
    EXPECT_EQ(PersistentManager::kStreamAlreadyLoadedLine, capture.Entries()[0].line);
    EXPECT_EQ("Runtime/Serialize/PersistentManager", capture.Entries()[0].file);
}

TEST_F(PersistentManagerTest, MemoryStreamsAreReadFromTheirBlocksAndStayOpen)
{
    WriteAssets("memory.assets", "other.assets");
    std::string bytes;
    ASSERT_TRUE(ReadFileToString(bytes, AppendPathName(FixtureFolder(), "memory.assets")));
    std::vector<uint8_t> block(bytes.begin(), bytes.end());
    uint8_t* blocks[] = { block.data() };
    PersistentManager& pm = GetPersistentManager();
    ASSERT_TRUE(pm.LoadMemoryStream("BuildPlayer-Memory", blocks, block.size(), 0));
    EXPECT_TRUE(pm.IsStreamLoaded("BuildPlayer-Memory"));
    LoadingTestAsset* a = Load("BuildPlayer-Memory", 1);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(7, a->m_Value);
    pm.UnloadUnusedStreams();
    EXPECT_TRUE(pm.IsStreamOpen("BuildPlayer-Memory"));

    std::vector<uint8_t> garbage(64, 0xEE);
    uint8_t* garbageBlocks[] = { garbage.data() };
    // Bytes that do not parse as a serialized file make the load return false and leave no stream
    // open under that name.
    EXPECT_FALSE(pm.LoadMemoryStream("BuildPlayer-Garbage", garbageBlocks, garbage.size(), 0));
    EXPECT_FALSE(pm.IsStreamOpen("BuildPlayer-Garbage"));
}

TEST_F(PersistentManagerTest, AMemoryStreamReadsTheSameAtAnyOffsetOfItsBlocks)
{
    // A downloaded stream's directory may place a file at any offset: the
    // padding after a name counts from the object's start, not the block's.
    WriteAssets("memory.assets", "other.assets");
    std::string bytes;
    ASSERT_TRUE(ReadFileToString(bytes, AppendPathName(FixtureFolder(), "memory.assets")));
    PersistentManager& pm = GetPersistentManager();
    for (uint32_t offset : { 0u, 1u, 2u, 3u, 5u })
    {
        SCOPED_TRACE(offset);
        std::vector<uint8_t> block(offset, 0xAB);
        block.insert(block.end(), bytes.begin(), bytes.end());
        uint8_t* blocks[] = { block.data() };
        // A path for each offset gives A a new instance ID, so every pass reads its own block
        // instead of finding the copy loaded by an earlier one.
        const std::string path = "BuildPlayer-Offset" + std::to_string(offset);
        ASSERT_TRUE(pm.LoadMemoryStream(path, blocks, block.size(), offset));
        LogCapture log;
        LoadingTestAsset* a = Load(path, 1);
        ASSERT_NE(nullptr, a);
        EXPECT_STREQ("A", a->GetName());
        EXPECT_EQ(7, a->m_Value);
        EXPECT_EQ(3u, a->m_References.size());
        EXPECT_EQ(0u, log.Count());
        // The block goes out of scope at the end of this pass, so its stream is unloaded first.
        pm.UnloadStream(path);
    }
}

TEST_F(PersistentManagerTest, ReloadFromDiskRestoresTheFilesData)
{
    WriteAssets();
    PersistentManager& pm = GetPersistentManager();
    LoadingTestAsset* a = Load("assets.assets", 1);
    ASSERT_NE(nullptr, a);
    a->m_Value = 100;
    // The reload fills the same object in place: 100 goes back to 7, and a second wake adds
    // another 1 to the list.
    ASSERT_TRUE(pm.ReloadFromDisk(a));
    EXPECT_EQ(7, a->m_Value);
    EXPECT_EQ(std::vector<int>({ 1, 1 }), a->postLoadModes);

    LoadingTestAsset* runtime = Object::Produce<LoadingTestAsset>();
    LoadingTestAsset* b = Load("assets.assets", 2);
    ASSERT_NE(nullptr, b);
    // The stream is closed before the rename; left open, it could still supply b and the reload
    // might succeed. B itself is loaded earlier, while its file is still in place.
    pm.UnloadUnusedStreams();
    ASSERT_EQ(0, std::rename(AppendPathName(FixtureFolder(), "assets.assets").c_str(),
                             AppendPathName(FixtureFolder(), "moved.assets").c_str()));

    // Capturing starts after the unload, which writes a message of its own, so just the two failed
    // reloads are counted.
    LogCapture capture;
    EXPECT_FALSE(pm.ReloadFromDisk(runtime));
    EXPECT_FALSE(pm.ReloadFromDisk(b));
    ASSERT_EQ(2u, capture.Count());
    EXPECT_EQ("Trying to reload asset from disk that is not stored on disk", capture.Entries()[0].message);
    EXPECT_EQ(PersistentManager::kReloadNotStoredLine, capture.Entries()[0].line);
    EXPECT_EQ("Trying to reload asset but can't find object on disk", capture.Entries()[1].message);
    EXPECT_EQ(PersistentManager::kReloadNotOnDiskLine, capture.Entries()[1].line);
}

TEST_F(PersistentManagerTest, CollectsTheLoadedObjectsOfAFileAndForgetsAFile)
{
    WriteAssets();
    PersistentManager& pm = GetPersistentManager();
    LoadingTestAsset* a = Load("assets.assets", 1);
    ASSERT_NE(nullptr, a);
    std::set<int> loaded;
    pm.CollectLoadedObjectsOfFile("assets.assets", loaded);
    // B has an ID by now, through A's reference, but is not loaded, and C belongs to the other
    // file, which leaves A alone.
    EXPECT_EQ(std::set<int>({ a->GetInstanceID() }), loaded);

    EXPECT_FALSE(pm.RemoveFileFromRemapper("unknown.assets"));
    // The path matches ignoring case, and forgetting the file drops the IDs of its objects, even
    // of one that has been loaded.
    EXPECT_TRUE(pm.RemoveFileFromRemapper("ASSETS.assets"));
    EXPECT_FALSE(pm.GetRemapper().IsKnown(a->GetInstanceID()));
}
