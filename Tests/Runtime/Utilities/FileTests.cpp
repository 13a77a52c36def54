/*
 * Runs the file layer against a real temporary folder: streams and locks through File, the
 * whole-file helpers, folder creation, listing and deletion, and the application folder paths.
 * FileTest gives each test its own root and afterwards resets the base folder and the retry sleep,
 * which are shared by the whole process. Files are prepared and read back with plain stdio, so
 * File is not checked against itself. Where logging matters, a LogCapture collects the entries and
 * FileEntries narrows them to those of the file code. The home and bundle folders are global too,
 * and the test that changes them restores them itself.
 */
#include "Runtime/Utilities/ApplicationFolders.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// A fresh folder per test; the base folder of relative paths is restored.
class FileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array. Afterwards
        // it holds the real folder name.
        char pattern[] = "/tmp/zorva-file-tests-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_Root = pattern;
        m_SavedBase = GetCurrentDirectory();
    }

    void TearDown() override
    {
        // m_Root is absolute, so deleting it below does not depend on which base folder is in
        // force.
        SetCurrentDirectory(m_SavedBase);
        // Removes the hook a test may have installed, so later tests do not write to its recording
        // globals.
        SetFileRetrySleepForTests(nullptr);
        DeleteFileOrDirectory(m_Root);
    }

    // Gives an absolute path, so the helpers below work whatever base folder a test has set.
    std::string PathOf(const std::string& name) const { return AppendPathName(m_Root, name); }

    // Replaces an existing file. The parent folder must already exist, since fopen does not create
    // it.
    void MakeFile(const std::string& name, const std::string& contents) const
    {
        FILE* f = fopen(PathOf(name).c_str(), "wb");
        // A failed ASSERT leaves this helper but not the calling test, which carries on with the
        // failure recorded.
        ASSERT_NE(nullptr, f);
        fwrite(contents.data(), 1, contents.size(), f);
        fclose(f);
    }

    // A missing file gives a marker text instead of an empty string, so it cannot be mistaken for
    // an empty file in a comparison.
    std::string Contents(const std::string& name) const
    {
        std::string result;
        FILE* f = fopen(PathOf(name).c_str(), "rb");
        if (f == nullptr)
            return "<missing>";
        char buffer[256];
        size_t n;
        // Appending by count rather than as a C string keeps zero bytes in the contents.
        while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
            result.append(buffer, n);
        fclose(f);
        return result;
    }

    std::string m_Root;
    std::string m_SavedBase;
};

// Log entries that came from the file code.
std::vector<CapturedLogEntry> FileEntries(const LogCapture& log)
{
    std::vector<CapturedLogEntry> result;
    for (const CapturedLogEntry& entry : log.Entries())
    {
        // Entries from other code are dropped, so the counts in the tests depend on the file layer
        // alone. The name is matched whole, without an extension.
        if (entry.file == "Runtime/Utilities/File")
            result.push_back(entry);
    }
    return result;
}

TEST_F(FileTest, OpenModesReadWriteTruncateAndAppend)
{
    MakeFile("data", "0123456789");

    File file;
    ASSERT_TRUE(file.Open(PathOf("data"), kReadWritePermission));
    EXPECT_EQ(PathOf("data"), file.GetPath());
    EXPECT_EQ(0, file.GetPosition());
    // Overwrites two bytes in place: offsets 2 and 3 change, the other eight digits stay, and the
    // position becomes 2 + 2 = 4.
    EXPECT_TRUE(file.Write(2, "ab", 2));
    EXPECT_EQ(4, file.GetPosition());
    char buffer[4] = {};
    // Offset 0 differs from position 4, so the read seeks first. stdio also demands a
    // repositioning or flush between writing and reading on one stream.
    EXPECT_EQ(4u, file.Read(0, buffer, 4));
    EXPECT_EQ(std::string("01ab"), std::string(buffer, 4));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ("", file.GetPath());
    EXPECT_EQ("01ab456789", Contents("data"));

    ASSERT_TRUE(file.Open(PathOf("data"), kAppendPermission));
    EXPECT_EQ(10, file.GetPosition()); // starts at the current end
    EXPECT_TRUE(file.Write("XY", 2));
    EXPECT_EQ(12, file.GetPosition());
    file.Close();
    EXPECT_EQ("01ab456789XY", Contents("data"));

    // Opening for writing truncates, so none of the 12 earlier bytes remain after the 3 new ones.
    ASSERT_TRUE(file.Open(PathOf("data"), kWritePermission));
    EXPECT_TRUE(file.Write("new", 3));
    file.Close();
    EXPECT_EQ("new", Contents("data"));

    ASSERT_TRUE(file.Open(PathOf("data"), kReadPermission));
    EXPECT_FALSE(file.Write("z", 1)); // read-only stream
    file.Close();
    EXPECT_EQ("new", Contents("data"));
}

TEST_F(FileTest, FailedOpenLogsUnlessSilent)
{
    LogCapture log;
    File file;
    EXPECT_FALSE(file.Open(PathOf("missing"), kReadPermission, kSilentReturnOnOpenFail));
    EXPECT_TRUE(FileEntries(log).empty());

    EXPECT_FALSE(file.Open(PathOf("missing"), kReadPermission));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.Open(PathOf("missing"), kReadWritePermission)); // r+b does not create
    std::vector<CapturedLogEntry> entries = FileEntries(log);
    // One entry for each of the two opens without the silent flag. The silent one added nothing.
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ("Failed to open file at path: " + PathOf("missing"), entries[0].message);
    EXPECT_EQ(kLogModeError, entries[0].mode);
    // The logged line number is part of the expected output, and WriteBytesToFile is held to the
    // same one when its open fails.
    EXPECT_EQ(281, entries[0].line);
    EXPECT_FALSE(FileExists(PathOf("missing")));

    // A mode outside the four is refused, whichever side it falls on.
    for (int mode : { 4, 7, -1 })
        EXPECT_FALSE(file.Open(PathOf("x"), static_cast<FilePermission>(mode), kSilentReturnOnOpenFail)) << mode;
}

// RecordSleep is a free function, so its record lives in globals. Each phase of the test must
// clear them first, because the count decides when the file is created.
std::vector<double> gSleeps;
// Path of a file to create during the second pause. Empty means that none is created.
std::string gCreateOnSecondSleep;

// Takes the place of the real pause, so the retry test does not wait.
void RecordSleep(double seconds)
{
    gSleeps.push_back(seconds);
    // The size is tested after the push, so this fires during the second pause, between the second
    // and third attempts.
    if (gSleeps.size() == 2 && !gCreateOnSecondSleep.empty())
    {
        FILE* f = fopen(gCreateOnSecondSleep.c_str(), "wb");
        fclose(f);
    }
}

TEST_F(FileTest, RetryFlagTriesFiveTimesWithPausesBetween)
{
    SetFileRetrySleepForTests(RecordSleep);
    gSleeps.clear();
    gCreateOnSecondSleep.clear();

    File file;
    LogCapture log;
    EXPECT_FALSE(file.Open(PathOf("missing"), kReadPermission, kRetryOnOpenFail));
    // Five attempts have four gaps, and no pause follows the last failure.
    EXPECT_EQ(std::vector<double>(4, 0.2), gSleeps);
    EXPECT_EQ(1u, FileEntries(log).size()); // one line for the whole open

    gSleeps.clear();
    EXPECT_FALSE(file.Open(PathOf("missing"), kReadPermission, kSilentReturnOnOpenFail));
    EXPECT_TRUE(gSleeps.empty());

    gCreateOnSecondSleep = PathOf("late");
    // The file appears in the second pause, so the third attempt succeeds and the remaining two
    // pauses are skipped.
    EXPECT_TRUE(file.Open(PathOf("late"), kReadPermission, kRetryOnOpenFail | kSilentReturnOnOpenFail));
    EXPECT_EQ(2u, gSleeps.size());
    gCreateOnSecondSleep.clear();
}

TEST_F(FileTest, ReadStopsAtTheEndAndSeeksWhenTheOffsetDiffers)
{
    // With 30 letters in front, offset 30 + n holds digit n, so a wrong seek shows up as a wrong
    // digit.
    MakeFile("forty", std::string(30, 'a') + "0123456789");
    File file;
    ASSERT_TRUE(file.Open(PathOf("forty"), kReadPermission));

    char buffer[100];
    // Asking for 100 bytes of a 40-byte file returns the short count and moves the position by
    // what was read, not by what was asked.
    EXPECT_EQ(40u, file.Read(0, buffer, 100));
    EXPECT_EQ(40, file.GetPosition());
    EXPECT_EQ(0u, file.Read(40, buffer, 10)); // at the end, not an error
    EXPECT_EQ(40, file.GetPosition());

    EXPECT_EQ(4u, file.Read(32, buffer, 4));
    EXPECT_EQ("2345", std::string(buffer, 4));
    EXPECT_EQ(36, file.GetPosition());

    EXPECT_EQ(0u, file.Read(-5, buffer, 4)); // the seek fails
    // -1 marks the position as unknown. It matches no valid offset, so the next positioned read
    // seeks again and the stream is usable: 30 + 2 = 32.
    EXPECT_EQ(-1, file.GetPosition());
    EXPECT_EQ(2u, file.Read(30, buffer, 2));
    EXPECT_EQ("01", std::string(buffer, 2));
    EXPECT_EQ(32, file.GetPosition());
}

TEST_F(FileTest, AccessWithoutAnOpenStreamIsLogged)
{
    struct Case
    {
        const char* message;
        int line;
    };
    // Listed in call order: the read, the positioned write, then the sequential write. The two
    // writes share a message and differ just in the logged line.
    const Case expected[] = {
        { "Reading failed because the file was not opened", 376 },
        { "Writing failed because the file was not opened", 449 },
        { "Writing failed because the file was not opened", 407 },
    };

    LogCapture log;
    File file;
    char buffer[4] = {};
    EXPECT_EQ(0u, file.Read(0, buffer, 4));
    EXPECT_FALSE(file.Write(0, buffer, 4));
    EXPECT_FALSE(file.Write(buffer, 4));
    // Lock reports the missing stream through its result alone, which is why three entries are
    // expected and not four.
    EXPECT_FALSE(file.Lock(kFileLockShared, true));
    EXPECT_TRUE(file.Close()); // nothing to close

    std::vector<CapturedLogEntry> entries = FileEntries(log);
    ASSERT_EQ(3u, entries.size());
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(expected[i].message, entries[i].message);
        EXPECT_EQ(expected[i].line, entries[i].line);
        EXPECT_EQ(kLogModeError, entries[i].mode);
    }
}

// /dev/full accepts the open and refuses every byte that reaches it.
TEST_F(FileTest, WritesThatDoNotReachTheFileFail)
{
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "/dev/full is not available";

    // 1 << 20 is 1048576 bytes, far more than a stdio buffer holds, so the failure surfaces inside
    // Write and not at Close.
    std::vector<char> big(1 << 20, 'x');
    File file;
    ASSERT_TRUE(file.Open("/dev/full", kWritePermission));
    EXPECT_FALSE(file.Write(0, big.data(), big.size()));
    EXPECT_EQ(-1, file.GetPosition());
    EXPECT_FALSE(file.Write(big.data(), big.size()));
    EXPECT_EQ(-1, file.GetPosition()); // the stream moved: the next positioned access seeks

    // The earlier stream is still open here, so Open has to replace it.
    ASSERT_TRUE(file.Open("/dev/full", kWritePermission));
    EXPECT_TRUE(file.Write("abc", 3)); // buffered
    // Capturing starts after the reopen, so anything logged while the earlier stream was given up
    // is not counted.
    LogCapture log;
    // The three bytes fitted in the buffer and Write succeeded. The refusal appears when closing
    // flushes them, so a caller that ignores the result of Close misses the loss.
    EXPECT_FALSE(file.Close());
    std::vector<CapturedLogEntry> entries = FileEntries(log);
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("Closing file /dev/full", entries[0].message);
    EXPECT_EQ(298, entries[0].line);
    // A failed close still lets go of the stream, so there is nothing to close a second time.
    EXPECT_FALSE(file.IsOpen());

    // Three bytes would pass a check of the write alone. The helper must count the result of
    // closing as well.
    EXPECT_FALSE(WriteBytesToFile("abc", 3, "/dev/full"));
}

TEST_F(FileTest, DestroyingAnOpenFileKeepsWhatWasWritten)
{
    {
        // The scope ends without a Close, so the buffered bytes reach the disk through the
        // destructor.
        File file;
        ASSERT_TRUE(file.Open(PathOf("kept"), kWritePermission));
        ASSERT_TRUE(file.Write("kept bytes", 10));
    }
    EXPECT_EQ("kept bytes", Contents("kept"));
}

TEST_F(FileTest, LocksAreAdvisoryAndSeenByOtherFiles)
{
    MakeFile("locked", "x");
    // Two opens of one path in one process: a lock belongs to the open file, not to the process,
    // or b could never conflict with a.
    File a, b;
    ASSERT_TRUE(a.Open(PathOf("locked"), kReadPermission));
    ASSERT_TRUE(b.Open(PathOf("locked"), kReadPermission));

    EXPECT_TRUE(a.Lock(kFileLockShared, true));
    EXPECT_TRUE(b.Lock(kFileLockShared, false));
    // Shared locks coexist, but an exclusive one is refused while a holds its own. With false as
    // the second argument the conflict is returned as a failure.
    EXPECT_FALSE(b.Lock(kFileLockExclusive, false));
    EXPECT_TRUE(IsFileOrFolderInUse(PathOf("locked")));
    EXPECT_TRUE(a.Lock(kFileLockUnlock, true));
    EXPECT_TRUE(b.Lock(kFileLockExclusive, false));
    // The conflict also works the other way round: the exclusive lock of b keeps out even a shared
    // one.
    EXPECT_FALSE(a.Lock(kFileLockShared, false));
    EXPECT_TRUE(b.Lock(kFileLockUnlock, false));
    EXPECT_FALSE(IsFileOrFolderInUse(PathOf("locked")));
}

TEST_F(FileTest, WholeFileHelpers)
{
    MakeFile("five", "12345");
    MakeFile("empty", "");
    ASSERT_TRUE(CreateDirectory(PathOf("folder")));

    // Empty, missing and folder all give 0, so a zero length does not tell whether the file
    // exists.
    EXPECT_EQ(5, GetFileLength(PathOf("five")));
    EXPECT_EQ(0, GetFileLength(PathOf("empty")));
    EXPECT_EQ(0, GetFileLength(PathOf("missing")));
    EXPECT_EQ(0, GetFileLength(PathOf("folder")));

    // Starting with old text shows that a read replaces the string, also when the file is empty.
    std::string text = "old";
    EXPECT_TRUE(ReadFileToString(text, PathOf("five")));
    EXPECT_EQ("12345", text);
    EXPECT_TRUE(ReadFileToString(text, PathOf("empty")));
    EXPECT_EQ("", text);
    EXPECT_FALSE(ReadFileToString(text, PathOf("missing")));
    EXPECT_FALSE(ReadFileToString(text, PathOf("folder")));

    char buffer[8] = {};
    // Asking for fewer bytes than the file has is fine. Asking for 6 of 5 fails, because the
    // buffer could not be filled.
    EXPECT_TRUE(ReadFileToBuffer(PathOf("five"), buffer, 3));
    EXPECT_EQ("123", std::string(buffer, 3));
    EXPECT_TRUE(ReadFileToBuffer(PathOf("five"), buffer, 5));
    EXPECT_FALSE(ReadFileToBuffer(PathOf("five"), buffer, 6));
    EXPECT_FALSE(ReadFileToBuffer(PathOf("missing"), buffer, 1));

    EXPECT_TRUE(WriteBytesToFile("written", 7, PathOf("out")));
    EXPECT_EQ("written", Contents("out"));
    LogCapture log;
    // Missing parent folders are not created for a write.
    EXPECT_FALSE(WriteBytesToFile("x", 1, PathOf("no/such/folder/out")));
    ASSERT_EQ(1u, FileEntries(log).size()); // the failed open is logged
    EXPECT_EQ(281, FileEntries(log)[0].line);
}

TEST_F(FileTest, RelativePathsResolveAgainstTheBaseFolder)
{
    struct Case
    {
        const char* path;
        bool absolute;
    };
    const Case cases[] = { { "/a", true }, { "/", true }, { "a", false }, { "", false }, { "./a", false } };
    for (const Case& c : cases)
        EXPECT_EQ(c.absolute, IsAbsolutePath(c.path)) << c.path;

    // Sets the base folder that the file functions join relative paths to. The working folder of
    // the process is a separate thing, as the user folder test shows.
    SetCurrentDirectory(m_Root);
    EXPECT_EQ(m_Root, GetCurrentDirectory());
    EXPECT_EQ(PathOf("level1"), MakeAbsolutePath("level1"));
    EXPECT_EQ("/etc/x", MakeAbsolutePath("/etc/x"));

    MakeFile("mainData", "m");
    EXPECT_TRUE(FileExists("mainData"));
    EXPECT_FALSE(DirectoryExists("mainData"));
    File file;
    ASSERT_TRUE(file.Open("mainData", kReadPermission));
    EXPECT_EQ("mainData", file.GetPath()); // kept as given
    file.Close();
    EXPECT_EQ(1, GetFileLength("mainData"));

    EXPECT_TRUE(CreateDirectoryRecursive("a/b/c"));
    EXPECT_TRUE(DirectoryExists(PathOf("a")));
    EXPECT_TRUE(DirectoryExists(PathOf("a/b")));
    EXPECT_TRUE(DirectoryExists(PathOf("a/b/c")));
    EXPECT_TRUE(DirectoryExists("a/b/c"));
    EXPECT_FALSE(FileExists("a/b"));
    EXPECT_TRUE(CreateDirectoryRecursive("a/b/c")); // already there

    EXPECT_FALSE(CreateDirectoryRecursive("mainData/sub")); // a file in the way
    // An existing file under the final name is a failure, while an existing folder, as with a/b/c
    // above, counts as success.
    EXPECT_FALSE(CreateDirectoryRecursive("mainData"));
    EXPECT_FALSE(CreateDirectory("mainData"));
    EXPECT_TRUE(CreateDirectory("a"));
    EXPECT_TRUE(CreateDirectory("d"));
    EXPECT_TRUE(DirectoryExists(PathOf("d")));
    EXPECT_FALSE(CreateDirectory("x/y")); // no parent
}

TEST_F(FileTest, ListingSkipsHiddenBackupAndTemporaryNames)
{
    struct Case
    {
        const char* name;
        bool listed;
    };
    // The rules ignore case and look at whole parts of the name: tmp has no extension, a.tmpl has
    // a longer one, cvsroot merely begins with cvs, and a tilde matters just at the end.
    const Case cases[] = {
        { "x.TMP", false }, { "y.tmp", false }, { ".hidden", false }, { "CVS", false }, { "cvs", false },
        { "notes~", false }, { "tmp", true }, { "a.tmpl", true }, { "cvsroot", true }, { "level1", true },
        { "~notes", true },
    };
    std::set<std::string> expected;
    for (const Case& c : cases)
    {
        MakeFile(c.name, "");
        if (c.listed)
            expected.insert(PathOf(c.name));
    }
    ASSERT_TRUE(CreateDirectory(PathOf("sub")));
    // Folders are listed next to files, by the same joined path.
    expected.insert(PathOf("sub"));

    std::set<std::string> listed;
    EXPECT_TRUE(ListDirectoryContents(m_Root, listed));
    EXPECT_EQ(expected, listed);

    // Entries are joined to the folder as it was given.
    SetCurrentDirectory(m_Root);
    MakeFile("sub/inner", "");
    std::set<std::string> relative;
    EXPECT_TRUE(ListDirectoryContents("sub", relative));
    EXPECT_EQ(std::set<std::string>{ "sub/inner" }, relative);

    std::set<std::string> none;
    EXPECT_FALSE(ListDirectoryContents("missing", none));
    EXPECT_TRUE(none.empty());
}

TEST_F(FileTest, DeleteRemovesTreesAndLinksButNotWhatLinksPointAt)
{
    ASSERT_TRUE(CreateDirectoryRecursive(PathOf("tree/a/b")));
    MakeFile("tree/a/b/file", "1");
    // Listing skips hidden names, so deletion cannot rely on it: a leftover .hidden would keep the
    // folder from being removed.
    MakeFile("tree/.hidden", "2");
    MakeFile("outside", "3");
    ASSERT_EQ(0, symlink(PathOf("outside").c_str(), PathOf("tree/link").c_str()));
    ASSERT_TRUE(CreateDirectory(PathOf("keep")));
    MakeFile("keep/file", "4");
    // A link to a folder has to be removed as a link. Walking through it would empty keep.
    ASSERT_EQ(0, symlink(PathOf("keep").c_str(), PathOf("tree/a/dirlink").c_str()));

    EXPECT_TRUE(DeleteFileOrDirectory(PathOf("tree")));
    EXPECT_FALSE(DirectoryExists(PathOf("tree")));
    EXPECT_EQ("3", Contents("outside"));
    EXPECT_EQ("4", Contents("keep/file"));

    EXPECT_TRUE(DeleteFileOrDirectory(PathOf("outside")));
    EXPECT_FALSE(FileExists(PathOf("outside")));
    // Nothing is left under that name, and deleting nothing reports failure.
    EXPECT_FALSE(DeleteFileOrDirectory(PathOf("outside")));
}

TEST_F(FileTest, InUseLooksIntoFolders)
{
    ASSERT_TRUE(CreateDirectoryRecursive(PathOf("cache/entry")));
    MakeFile("cache/entry/data", "x");
    EXPECT_FALSE(IsFileOrFolderInUse(PathOf("cache")));
    EXPECT_FALSE(IsFileOrFolderInUse(PathOf("missing")));

    File holder;
    ASSERT_TRUE(holder.Open(PathOf("cache/entry/data"), kReadPermission));
    ASSERT_TRUE(holder.Lock(kFileLockShared, true));
    // The lock is on a file two levels down, so the check has to descend through entry to find it.
    EXPECT_TRUE(IsFileOrFolderInUse(PathOf("cache")));
    EXPECT_TRUE(IsFileOrFolderInUse(PathOf("cache/entry/data")));
    holder.Close(); // closing releases the lock
    EXPECT_FALSE(IsFileOrFolderInUse(PathOf("cache")));
}

TEST_F(FileTest, UserFoldersLiveUnderTheDeviceHomeAndAreCreatedOnDemand)
{
    // The fixture does not restore these two settings, so the test saves them and puts them back
    // at its end.
    std::string savedHome = GetDeviceHomeFolder();
    std::string savedBundle = GetApplicationBundleFolder();

    SetDeviceHomeFolder(PathOf("home"));
    EXPECT_EQ(PathOf("home/Documents"), GetDeviceDocumentsFolder());
    // Asking for the documents folder just builds the path. GetPersistentDataPath is the call that
    // creates it.
    EXPECT_FALSE(DirectoryExists(PathOf("home/Documents")));
    EXPECT_EQ(PathOf("home/Documents"), GetPersistentDataPath());
    EXPECT_TRUE(DirectoryExists(PathOf("home/Documents")));
    EXPECT_EQ(PathOf("home/Library/Caches"), GetTemporaryCachePath());
    EXPECT_TRUE(DirectoryExists(PathOf("home/Library/Caches")));

    // A folder that cannot be made gives the empty string.
    MakeFile("blocked", "");
    // The home is now a plain file, so no folder can be made beneath it.
    SetDeviceHomeFolder(PathOf("blocked"));
    EXPECT_EQ("", GetPersistentDataPath());
    EXPECT_EQ("", GetTemporaryCachePath());

    // An empty home must not turn into a relative Documents folder, so the derived paths are empty
    // as well.
    SetDeviceHomeFolder("");
    EXPECT_EQ("", GetDeviceDocumentsFolder());
    EXPECT_EQ("", GetPersistentDataPath());

    // A relative home follows the working folder, not the base folder.
    SetCurrentDirectory(m_Root);
    char cwd[4096];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
    SetDeviceHomeFolder("relhome");
    EXPECT_EQ(AppendPathName(cwd, "relhome"), GetDeviceHomeFolder());

    SetApplicationBundleFolder(PathOf("Game.app"));
    EXPECT_EQ(PathOf("Game.app/Data"), GetDataFolder());

    // Without this, the test of the default folders would see the temporary ones when it runs
    // later in the same process.
    SetDeviceHomeFolder(savedHome);
    SetApplicationBundleFolder(savedBundle);
}

TEST(ApplicationFolders, DefaultToTheWorkingFolder)
{
    char cwd[4096];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
    // Holds as long as nothing has left another home or bundle folder set. The expected paths come
    // from getcwd, not from the base folder.
    EXPECT_EQ(AppendPathName(cwd, "home"), GetDeviceHomeFolder());
    EXPECT_EQ(AppendPathName(cwd, "home/Documents"), GetDeviceDocumentsFolder());
    EXPECT_EQ(AppendPathName(cwd, "home/Library/Caches"), GetDeviceCachesFolder());
    EXPECT_EQ(std::string(cwd), GetApplicationBundleFolder());
    EXPECT_EQ(AppendPathName(cwd, "Data"), GetDataFolder());
}
} // namespace
