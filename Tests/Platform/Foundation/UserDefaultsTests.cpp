/*
 * Checks how user defaults are encoded, loaded and saved, and the atomic file writing beneath
 * them. A UserDefaults object loads the store at its path, takes changes in memory and writes them
 * out in Synchronize, so tests usually save with one object and read back with a fresh one. The
 * store tests skip files and patch encoded bytes at known offsets. Others put damaged, unreadable
 * or contested files in place first, then check what is on disk, what lies beside the store and
 * what was logged. Two tests use child processes to die during a save or to hold a file busy, and
 * one runs two writers at once.
 */
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/SimulatedDevice.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SimulatedDeviceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
DefaultsDictionary EveryKindOfValue()
{
    DefaultsDictionary values;
    values.emplace("bool", DefaultsValue::Integer('c', 1));
    values.emplace("unsigned char", DefaultsValue::Integer('C', 200));
    values.emplace("short", DefaultsValue::Integer('s', -12));
    // Written as a subtraction because 2147483648 does not fit an int, so the smallest int has no
    // literal of its own.
    values.emplace("int", DefaultsValue::Integer('i', -2147483647 - 1));
    values.emplace("long long", DefaultsValue::Integer('q', 1LL << 40));
    // All 64 bits set, the largest unsigned value. It is read back as -1 through LongLongValue.
    values.emplace("unsigned long long", DefaultsValue::Integer('Q', -1));
    values.emplace("float", DefaultsValue::Float(2.5f));
    values.emplace("double", DefaultsValue::Double(-0.1));
    // A NaN differs from itself in float comparison, so the equality the tests use on values must
    // not rest on that alone.
    values.emplace("nan", DefaultsValue::Float(std::nanf("")));
    values.emplace("text", DefaultsValue::String("h\xC3\xA9llo\nworld"));
    // The length keeps the nul and the "b" after it, which shows that text is stored by length and
    // not up to a terminator.
    values.emplace("embedded nul", DefaultsValue::String(std::string("a\0b", 3)));
    values.emplace("", DefaultsValue::String(""));
    // These two keys differ in case only and must stay two entries.
    values.emplace("Case", DefaultsValue::Integer('q', 1));
    values.emplace("case", DefaultsValue::Integer('q', 2));
    return values;
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const std::string& path)
{
    std::string bytes, error;
    // A failed read marks the test as failed but still returns, so the caller's own comparison is
    // reported too.
    EXPECT_EQ(kReadFileOK, ReadWholeFile(path, &bytes, &error)) << error;
    return bytes;
}

// A store with one entry "k" = int 7: header 12 bytes, key length at 12,
// key at 16, type code at 17, value at 18..25.
std::string OneEntryStore()
{
    DefaultsDictionary values;
    values.emplace("k", DefaultsValue::Integer('i', 7));
    return EncodeUserDefaultsStore(values);
}

// The names in the store's folder other than the store itself.
std::vector<std::string> FilesBeside(const std::string& path)
{
    const std::string folder = path.substr(0, path.find_last_of('/'));
    const std::string name = path.substr(folder.size() + 1);
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list. The names come in the order the system
    // lists them, so a caller expecting several has to sort.
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (struct dirent* entry = readdir(dir))
        {
            std::string found = entry->d_name;
            if (found != "." && found != ".." && found != name)
                names.push_back(found);
        }
        closedir(dir);
    }
    return names;
}

void PutUInt32At(std::string& bytes, size_t offset, uint32_t value)
{
    // Lowest byte first, the order the store uses: 2 is written as 02 00 00 00.
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}
}

TEST(UserDefaultsStore, EveryValueKindSurvivesEncodingWithItsType)
{
    DefaultsDictionary values = EveryKindOfValue();
    DefaultsDictionary decoded;
    std::string error;
    ASSERT_TRUE(DecodeUserDefaultsStore(EncodeUserDefaultsStore(values), &decoded, &error)) << error;
    ASSERT_EQ(values.size(), decoded.size());
    for (const auto& entry : values)
    {
        ASSERT_EQ(1u, decoded.count(entry.first)) << entry.first;
        EXPECT_TRUE(entry.second == decoded.at(entry.first)) << entry.first;
        // The type code is compared on its own, since a number that returns with the right value
        // could still have come back as another type.
        EXPECT_STREQ(entry.second.GetObjCType(), decoded.at(entry.first).GetObjCType()) << entry.first;
    }
    // 200 needs the unsigned type to survive; the same byte read as a signed char would be -56.
    EXPECT_EQ(200, decoded.at("unsigned char").IntValue());
    EXPECT_EQ(-1LL, decoded.at("unsigned long long").LongLongValue());
    EXPECT_FLOAT_EQ(2.5f, decoded.at("float").FloatValue());
    EXPECT_EQ(std::string("a\0b", 3), decoded.at("embedded nul").GetUTF8String());
}

TEST(UserDefaultsStore, EmptyStoreIsTwelveBytes)
{
    std::string bytes = EncodeUserDefaultsStore(DefaultsDictionary());
    // Four letters, then the version 1 and the entry count 0 as four bytes each. The later tests
    // patch the version at offset 4 and the count at offset 8.
    EXPECT_EQ(std::string("ZUDF\x01\0\0\0\0\0\0\0", 12), bytes);
    DefaultsDictionary decoded;
    // Decoding replaces what the output held, so an empty store must clear this entry. The call
    // also shows that the error text may be left out.
    decoded.emplace("stale", DefaultsValue::Integer('q', 1));
    EXPECT_TRUE(DecodeUserDefaultsStore(bytes, &decoded, NULL));
    EXPECT_TRUE(decoded.empty());
}

TEST(UserDefaultsStore, EveryTruncationIsRefused)
{
    std::string whole = EncodeUserDefaultsStore(EveryKindOfValue());
    // Tries each shorter length from 0 up, so the cut falls inside every header field, key, type
    // code and value once.
    for (size_t length = 0; length < whole.size(); ++length)
    {
        DefaultsDictionary decoded;
        // Entries decoded before the fault is found must not reach the caller, so this one has to
        // remain as the sole entry.
        decoded.emplace("kept", DefaultsValue::Integer('q', 1));
        std::string error;
        EXPECT_FALSE(DecodeUserDefaultsStore(whole.substr(0, length), &decoded, &error)) << length;
        EXPECT_FALSE(error.empty()) << length;
        EXPECT_EQ(1u, decoded.size()) << "a refused store leaves the output alone";
    }
}

TEST(UserDefaultsStore, MalformedStoresAreRefusedWithTheirFault)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* fault;
    };
    std::string good = OneEntryStore();
    // 12 bytes of header, 4 of key length, 1 of key, 1 of type code and 8 of value. The offsets
    // patched below hold for this layout only, so a change of format stops the test here.
    ASSERT_EQ(26u, good.size());

    std::string badMagic = good;
    badMagic[0] = 'X';
    std::string badVersion = good;
    PutUInt32At(badVersion, 4, 2);
    std::string hugeCount = good;
    // Far more entries than 26 bytes can hold. The count has to be refused as such, before it is
    // used to size or loop over anything.
    PutUInt32At(hugeCount, 8, 0xFFFFFFFFu);
    std::string countTooHigh = good;
    PutUInt32At(countTooHigh, 8, 2);
    std::string hugeKey = good;
    // Chosen close to the top of 32 bits: added to the key's offset 16 it gives exactly 2^32,
    // which is 0 in 32-bit arithmetic. A bounds check done that way would let the length pass.
    PutUInt32At(hugeKey, 12, 0xFFFFFFF0u);
    std::string badType = good;
    badType[17] = 'x';
    std::string trailing = good + "!";

    DefaultsDictionary withText;
    withText.emplace("s", DefaultsValue::String("abc"));
    std::string hugeText = EncodeUserDefaultsStore(withText);
    // Offset 18 is where the value starts after a one-letter key. For text that is a four-byte
    // length, here set far beyond the end of the data.
    PutUInt32At(hugeText, 18, 0x7FFFFFFFu);

    // Two entries "k" and "m", the second renamed to "k".
    DefaultsDictionary two;
    two.emplace("k", DefaultsValue::Integer('i', 1));
    two.emplace("m", DefaultsValue::Integer('i', 2));
    std::string repeated = EncodeUserDefaultsStore(two);
    // The second entry starts at 26, where the first one ends, and its key follows the four-byte
    // key length.
    repeated[26 + 4] = 'k';

    const Case cases[] = {
        { "bad magic", badMagic, "not a user defaults store" },
        { "later version", badVersion, "unsupported version 2" },
        { "count beyond the file", hugeCount, "entry count" },
        { "count one too high", countTooHigh, "entry count 2" },
        { "key longer than the file", hugeKey, "truncated entry" },
        { "unknown type code", badType, "unknown value type" },
        { "text longer than the file", hugeText, "truncated value" },
        { "bytes after the last entry", trailing, "unexpected bytes" },
        { "repeated key", repeated, "repeated key" },
    };
    for (const Case& c : cases)
    {
        DefaultsDictionary decoded;
        std::string error;
        EXPECT_FALSE(DecodeUserDefaultsStore(c.bytes, &decoded, &error)) << c.name;
        // The case gives only a part of the message, so the rest of the wording is free to change.
        EXPECT_NE(std::string::npos, error.find(c.fault)) << c.name << ": " << error;
    }
}

TEST(UserDefaults, StorePathFollowsTheDeviceHomeAndBundleIdentifier)
{
    ScopedDeviceHome home;
    SimulatedDevice& device = SimulatedDevice::Get();
    std::string previous = device.GetBundleIdentifier();
    ASSERT_TRUE(device.SetBundleIdentifier("com.example.tower-game_2"));
    EXPECT_EQ(home.Path() + "/Library/Preferences/com.example.tower-game_2.prefs", UserDefaults::UserDefaultsStorePath());

    // The identifier becomes a file name: nothing that leaves the folder.
    const char* refused[] = { "", ".", "..", "../escape", "a/b", "a b", "a\\b" };
    for (const char* identifier : refused)
    {
        EXPECT_FALSE(device.SetBundleIdentifier(identifier)) << identifier;
        // A refused identifier leaves the last accepted one in force, so the store path never
        // follows a rejected name.
        EXPECT_EQ("com.example.tower-game_2", device.GetBundleIdentifier()) << identifier;
    }
    device.SetBundleIdentifier(previous);

    device.SetHomeFolder("");
    // With no home folder the path is empty, not a relative path that would land in the working
    // folder.
    EXPECT_EQ("", UserDefaults::UserDefaultsStorePath());
}

TEST(UserDefaults, MissingStoreGivesEmptyDefaultsQuietly)
{
    ScopedDeviceHome home;
    // Set up before the defaults are made, so that a line logged while loading would be counted. A
    // missing store is the normal first run and must log nothing.
    LogCapture log;
    UserDefaults defaults(home.Path() + "/Library/Preferences/none.prefs");
    EXPECT_FALSE(defaults.ValueForKey("anything", NULL));
    EXPECT_TRUE(defaults.DictionaryRepresentation().empty());
    EXPECT_EQ(0u, log.Count());
}

TEST(UserDefaults, UnreadableStoresGiveEmptyDefaultsAndOneError)
{
    ScopedDeviceHome home;
    std::string corrupt = home.Path() + "/corrupt.prefs";
    // 20 of the 26 bytes end in the middle of the value, which takes up offsets 18 to 25.
    WriteBytes(corrupt, OneEntryStore().substr(0, 20));
    std::string folder = home.Path() + "/folder.prefs";
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    std::string garbage = home.Path() + "/garbage.prefs";
    WriteBytes(garbage, "this is not a store at all");

    // A store cut short, one that cannot be read as a file, and one with foreign contents: the
    // caller sees the same empty defaults for each.
    for (const std::string& path : { corrupt, folder, garbage })
    {
        // A new capture for each path, so the count of one belongs to that store alone.
        LogCapture log;
        UserDefaults defaults(path);
        EXPECT_FALSE(defaults.ValueForKey("k", NULL)) << path;
        EXPECT_TRUE(defaults.DictionaryRepresentation().empty()) << path;
        ASSERT_EQ(1u, log.Count()) << path;
        CapturedLogEntry entry = log.Entries()[0];
        EXPECT_EQ(kLogModeError, entry.mode);
        EXPECT_NE(std::string::npos, entry.message.find("User defaults could not be read from " + path)) << entry.message;
        EXPECT_EQ("Platform/Foundation/UserDefaults", entry.file);

        // The defaults work on in memory.
        defaults.SetInteger("k", 3);
        DefaultsValue value = DefaultsValue::String("");
        ASSERT_TRUE(defaults.ValueForKey("k", &value));
        EXPECT_EQ(3, value.IntValue());
    }
}

namespace
{
// What is at a path, to tell that it was not replaced.
std::string Identity(const std::string& path)
{
    // lstat describes a link itself and not what it points to, which matters for the store that is
    // a link. The inode number changes when another file is renamed over the path, even if mode
    // and size stay the same.
    struct stat info;
    if (lstat(path.c_str(), &info) != 0)
        return "nothing";
    return std::to_string(info.st_mode) + ":" + std::to_string(info.st_ino) + ":" + std::to_string(info.st_size);
}

// Changes a store that could not be read, saves twice, and checks that the
// values live on in memory, the store was not touched and the load's error
// is the only line.
void ExpectNeverWrittenOver(const std::string& path, const char* fault)
{
    const std::string before = Identity(path);
    LogCapture log;
    UserDefaults defaults(path);
    // The change is needed: with nothing changed Synchronize has nothing to write and would not
    // show whether the store is spared.
    defaults.SetInteger("level", 4);
    EXPECT_FALSE(defaults.Synchronize()) << fault;
    defaults.SetInteger("level", 5);
    // The second failure must be as quiet as the first. The load has already said that values are
    // kept in memory only, so the log still holds one line below.
    EXPECT_FALSE(defaults.Synchronize()) << fault;
    DefaultsValue value = DefaultsValue::String("");
    ASSERT_TRUE(defaults.ValueForKey("level", &value)) << fault;
    EXPECT_EQ(5, value.IntValue()) << fault;
    EXPECT_EQ(before, Identity(path)) << fault;
    // Neither a temporary file nor a copy set aside may appear, since these stores are not known
    // to be corrupt, just unreadable.
    EXPECT_EQ(std::vector<std::string>(), FilesBeside(path)) << fault;
    ASSERT_EQ(1u, log.Count()) << fault;
    EXPECT_EQ(kLogModeError, log.Entries()[0].mode) << fault;
    EXPECT_NE(std::string::npos, log.Entries()[0].message.find("could not be read from " + path)) << fault;
    EXPECT_NE(std::string::npos, log.Entries()[0].message.find("kept in memory only")) << fault;
}
}

TEST(UserDefaults, AStoreThatIsThereButCannotBeReadIsNeverWrittenOver)
{
    const struct
    {
        const char* fault;
        // Lambdas that capture nothing convert to this pointer type. They return void, as the
        // fatal ASSERT macros require of the function they stand in.
        void (*make)(const std::string& path);
    } cases[] = {
        { "a folder", [](const std::string& path) { ASSERT_EQ(0, mkdir(path.c_str(), 0755)); } },
        { "a pipe", [](const std::string& path) { ASSERT_EQ(0, mkfifo(path.c_str(), 0600)); } },
        // Reading a process's memory from address 0 is an I/O error, for
        // every user.
        { "an I/O error", [](const std::string& path) { ASSERT_EQ(0, symlink("/proc/self/mem", path.c_str())); } },
    };
    for (const auto& c : cases)
    {
        ScopedDeviceHome home;
        const std::string folder = home.Path() + "/Library/Preferences";
        // mkdir makes one level at a time, and "Library" is not there yet in a new home.
        ASSERT_EQ(0, mkdir((home.Path() + "/Library").c_str(), 0755));
        ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
        const std::string path = folder + "/game.prefs";
        c.make(path);
        // Opening a pipe to read normally waits for a writer, and none ever comes here, so for
        // that case returning at all is part of the test.
        ExpectNeverWrittenOver(path, c.fault);
    }
}

TEST(UserDefaults, AStoreWithoutReadPermissionIsNeverWrittenOver)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads files without read permission";
    ScopedDeviceHome home;
    const std::string path = home.Path() + "/game.prefs";
    WriteBytes(path, OneEntryStore());
    // The contents are a good store, so lack of permission is the only thing that can make the
    // load fail.
    ASSERT_EQ(0, chmod(path.c_str(), 0));
    ExpectNeverWrittenOver(path, "no permission");
    // Reading is allowed again just to compare the bytes, which the mode, inode and size checked
    // by the helper cannot vouch for.
    ASSERT_EQ(0, chmod(path.c_str(), 0600));
    EXPECT_EQ(OneEntryStore(), ReadBytes(path));
}

TEST(UserDefaults, ACorruptStoreIsMovedAsideBeforeTheFirstSave)
{
    const std::string garbage = "ZUDF but broken";
    const struct
    {
        // Suffixes added to the store's path. Each is created with "older" as its content, which
        // must still be there afterwards: an earlier copy is never replaced, and the number goes
        // up to the first free name.
        const char* name;
        // Names already beside the store.
        std::vector<std::string> taken;
        const char* aside;
    } cases[] = {
        { "first copy", {}, ".corrupt" },
        { "name taken", { ".corrupt" }, ".corrupt-2" },
        { "names taken", { ".corrupt", ".corrupt-2" }, ".corrupt-3" },
    };
    for (const auto& c : cases)
    {
        ScopedDeviceHome home;
        const std::string path = home.Path() + "/game.prefs";
        WriteBytes(path, garbage);
        for (const std::string& taken : c.taken)
            WriteBytes(path + taken, "older");

        LogCapture log;
        UserDefaults defaults(path);
        defaults.SetInteger("level", 4);
        // Loading alone must not change the disk. The corrupt file is moved when the first save is
        // about to take its place.
        EXPECT_EQ(garbage, ReadBytes(path)) << c.name << ": nothing moves before the save";
        ASSERT_TRUE(defaults.Synchronize()) << c.name;
        EXPECT_EQ(garbage, ReadBytes(path + c.aside)) << c.name;
        for (const std::string& taken : c.taken)
            EXPECT_EQ("older", ReadBytes(path + taken)) << c.name;
        // The earlier copies and the new one, for example three files when two names were taken. A
        // temporary file left behind would raise the count.
        EXPECT_EQ(c.taken.size() + 1, FilesBeside(path).size()) << c.name;
        EXPECT_TRUE(log.Contains("was kept as " + path + c.aside)) << c.name;

        UserDefaults reread(path);
        DefaultsValue value = DefaultsValue::String("");
        ASSERT_TRUE(reread.ValueForKey("level", &value)) << c.name;
        EXPECT_EQ(4, value.IntValue()) << c.name;

        // Later saves replace the store as usual.
        defaults.SetInteger("level", 6);
        ASSERT_TRUE(defaults.Synchronize()) << c.name;
        EXPECT_EQ(c.taken.size() + 1, FilesBeside(path).size()) << c.name;
    }
}

TEST(UserDefaults, ACorruptStoreThatAnotherWriterReplacedIsSavedOver)
{
    ScopedDeviceHome home;
    const std::string path = home.Path() + "/game.prefs";
    WriteBytes(path, "broken");
    LogCapture log;
    // Loads the broken contents, so this object remembers a corrupt store while the file is
    // exchanged behind its back.
    UserDefaults defaults(path);
    defaults.SetInteger("level", 4);
    {
        UserDefaults other(home.Path() + "/other.prefs");
        other.SetInteger("level", 9);
        ASSERT_TRUE(other.Synchronize());
        // Renaming puts a complete, readable store at the path and also takes other.prefs away, so
        // any name found beside the store later would come from the save.
        ASSERT_EQ(0, rename((home.Path() + "/other.prefs").c_str(), path.c_str()));
    }
    // What is at the path is no longer the file found corrupt, so it is replaced in the usual way
    // with no ".corrupt" copy, and 4 wins over the other writer's 9.
    ASSERT_TRUE(defaults.Synchronize());
    EXPECT_EQ(std::vector<std::string>(), FilesBeside(path));
    UserDefaults reread(path);
    DefaultsValue value = DefaultsValue::String("");
    ASSERT_TRUE(reread.ValueForKey("level", &value));
    EXPECT_EQ(4, value.IntValue());
}

TEST(UserDefaults, SynchronizeWritesWhatAnotherInstanceReads)
{
    ScopedDeviceHome home;
    // Neither "Library" nor "Preferences" exists yet, so the save has to make the folders as well.
    std::string path = home.Path() + "/Library/Preferences/game.prefs";
    {
        UserDefaults defaults(path);
        for (const auto& entry : EveryKindOfValue())
            defaults.SetObject(entry.first, entry.second);
        defaults.SetInteger("removed", 1);
        // Set and removed before the save, so the key must be missing from the file; the
        // comparison of sizes below would notice it.
        defaults.RemoveObjectForKey("removed");
        ASSERT_TRUE(defaults.Synchronize());
    }
    struct stat info;
    ASSERT_EQ(0, stat(path.c_str(), &info));
    // Readable and writable by the owner and closed to everyone else.
    EXPECT_EQ(0600u, info.st_mode & 0777);
    EXPECT_EQ(std::vector<std::string>(), FilesBeside(path)) << "no temporary file is left";

    UserDefaults reread(path);
    DefaultsDictionary expected = EveryKindOfValue();
    DefaultsDictionary got = reread.DictionaryRepresentation();
    ASSERT_EQ(expected.size(), got.size());
    for (const auto& entry : expected)
        EXPECT_TRUE(entry.second == got.at(entry.first)) << entry.first;
}

TEST(UserDefaults, SynchronizeWithoutChangesLeavesTheFileAlone)
{
    ScopedDeviceHome home;
    std::string path = home.Path() + "/corrupt.prefs";
    std::string corrupt = "ZUDF broken";
    WriteBytes(path, corrupt);
    LogCapture log;
    UserDefaults defaults(path);
    // Having nothing to save counts as success, even on a corrupt store, which is then neither
    // rewritten nor moved aside.
    EXPECT_TRUE(defaults.Synchronize());
    EXPECT_EQ(corrupt, ReadBytes(path));
}

TEST(UserDefaults, FailedSaveIsReportedAndRetriedLater)
{
    ScopedDeviceHome home;
    // "Library" is a file, so the store's folder cannot be made.
    std::string library = home.Path() + "/Library";
    WriteBytes(library, "in the way");
    UserDefaults defaults(library + "/Preferences/game.prefs");
    defaults.SetInteger("level", 4);
    {
        // Opened after the defaults were made and changed, so the one line counted here comes from
        // the failed save.
        LogCapture log;
        EXPECT_FALSE(defaults.Synchronize());
        ASSERT_EQ(1u, log.Count());
        EXPECT_NE(std::string::npos, log.Entries()[0].message.find("User defaults could not be saved to " + library));
        EXPECT_EQ(kLogModeError, log.Entries()[0].mode);
    }
    ASSERT_EQ(0, unlink(library.c_str()));
    // No value has been set since the failure. The save works because the failed one left the
    // change pending; had it been marked as saved, the reread below would find no store.
    EXPECT_TRUE(defaults.Synchronize());
    UserDefaults reread(library + "/Preferences/game.prefs");
    DefaultsValue value = DefaultsValue::String("");
    ASSERT_TRUE(reread.ValueForKey("level", &value));
    EXPECT_EQ(4, value.IntValue());
}

TEST(UserDefaults, SaveWithoutAHomeIsReported)
{
    // An empty path is what UserDefaultsStorePath gives for a device without a home. The values
    // can still be set, and the loss is reported at the save.
    UserDefaults defaults("");
    defaults.SetInteger("level", 4);
    LogCapture log;
    EXPECT_FALSE(defaults.Synchronize());
    EXPECT_TRUE(log.Contains("the device has no home folder"));
}

namespace
{
void DieBeforeRename()
{
    // _exit ends the process on the spot, with no destructors and no exit handlers, so the
    // temporary file gets no cleanup, as in a crash.
    _exit(0);
}
}

TEST(UserDefaults, CrashDuringSaveKeepsThePreviousStore)
{
    ScopedDeviceHome home;
    std::string path = home.Path() + "/Library/Preferences/game.prefs";
    {
        UserDefaults defaults(path);
        defaults.SetObject("name", DefaultsValue::String("before"));
        ASSERT_TRUE(defaults.Synchronize());
    }
    std::string before = ReadBytes(path);

    // A second run dies in the middle of its save, after the new contents
    // are on disk but before they replace the old file.
    std::string child = RunInChildProcess([&]() {
        UserDefaults defaults(path);
        // 1 << 20 is 1048576 bytes, very different from the short text in the first store, so a
        // file that was written in place would not match the old bytes.
        defaults.SetObject("name", DefaultsValue::String(std::string(1 << 20, 'x')));
        // Set inside the child, so the hook dies with it and the parent's later saves are not
        // affected.
        SetAtomicWriteHookForTests(DieBeforeRename);
        defaults.Synchronize();
        // Reached only if the hook did not run, and then it fails the comparison with the empty
        // string below.
        return std::string("saved without dying");
    });
    EXPECT_EQ("", child);

    EXPECT_EQ(before, ReadBytes(path));
    UserDefaults reread(path);
    DefaultsValue value = DefaultsValue::String("");
    ASSERT_TRUE(reread.ValueForKey("name", &value));
    EXPECT_EQ("before", value.GetUTF8String());

    // The dead writer's temporary file is left; the next save removes it.
    EXPECT_EQ(1u, FilesBeside(path).size());
    reread.SetObject("name", DefaultsValue::String("after"));
    EXPECT_TRUE(reread.Synchronize());
    EXPECT_EQ(std::vector<std::string>(), FilesBeside(path));
    UserDefaults third(path);
    // Read through a new object, since the one that saved would answer from its memory.
    ASSERT_TRUE(third.ValueForKey("name", &value));
    EXPECT_EQ("after", value.GetUTF8String());
}

TEST(AtomicFile, NeverWritesThroughALinkBesideTheFile)
{
    ScopedDeviceHome home;
    std::string target = home.Path() + "/target";
    // The links below all lead here. Opening one of them for writing would follow it and destroy
    // this content.
    WriteBytes(target, "precious");
    std::string path = home.Path() + "/store";
    // Links at the names a temporary file might take, the old fixed one
    // among them.
    for (const char* suffix : { ".tmp", ".tmp-XXXXXX", ".tmp-000000" })
        ASSERT_EQ(0, symlink(target.c_str(), (path + suffix).c_str())) << suffix;
    std::string error;
    EXPECT_TRUE(WriteFileAtomically(path, "new", &error)) << error;
    EXPECT_EQ("precious", ReadBytes(target));
    EXPECT_EQ("new", ReadBytes(path));
    std::vector<std::string> beside = FilesBeside(path);
    // Sorted because the folder listing has no fixed order.
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ((std::vector<std::string>{ "store.tmp", "store.tmp-000000", "store.tmp-XXXXXX", "target" }), beside)
        << "links are not taken for abandoned temporary files";
}

TEST(AtomicFile, TemporaryFileOfAWriterThatIsStillWritingIsKept)
{
    ScopedDeviceHome home;
    std::string path = home.Path() + "/store";
    // A writer in the middle of its write holds a lock on its temporary file.
    std::string busy = path + ".tmp-AbC123";
    // The name has the shape of a temporary file of this store: the path, ".tmp-" and six
    // characters. O_EXCL makes the call fail if the file is already there, so it is surely new.
    int fd = open(busy.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    // The lock belongs to this opening of the file, so whoever opens the same path anew finds it
    // taken for as long as the descriptor stays open.
    ASSERT_EQ(0, flock(fd, LOCK_EX));
    std::string child = RunInChildProcess([&]() {
        std::string error;
        // The child can hand back only text, so an empty string stands for success and anything
        // else is the error.
        return WriteFileAtomically(path, "new", &error) ? std::string() : error;
    });
    EXPECT_EQ("", child);
    EXPECT_EQ(std::vector<std::string>{ "store.tmp-AbC123" }, FilesBeside(path));
    // Closing the descriptor gives up the lock, as the end of a writer process would. The file
    // itself stays and now counts as abandoned.
    close(fd);

    // Once its writer is gone it is removed.
    std::string error;
    EXPECT_TRUE(WriteFileAtomically(path, "newer", &error)) << error;
    EXPECT_EQ(std::vector<std::string>(), FilesBeside(path));
}

namespace
{
// One writer process: saves its own values again and again; exit 0 when
// every save succeeded.
pid_t StartWriter(const std::string& path, char fill, size_t size, int saves)
{
    // Empties the output buffers before the fork, so that the child does not carry a copy of
    // unwritten text and print it a second time.
    fflush(NULL);
    pid_t pid = fork();
    // The parent leaves here with the child's number, or with -1 when fork failed, which the
    // caller checks.
    if (pid != 0)
        return pid;
    for (int i = 0; i < saves; ++i)
    {
        // A new object in each round, so each save starts from whatever store the other process
        // may just have put there.
        UserDefaults defaults(path);
        defaults.SetObject("payload", DefaultsValue::String(std::string(size, fill)));
        defaults.SetInteger("save", i);
        if (!defaults.Synchronize())
            _exit(1);
    }
    // The child must not return, or it would go on running the test as a second copy of the
    // parent.
    _exit(0);
}
}

TEST(UserDefaults, TwoProcessesSavingOneStoreNeverTearIt)
{
    ScopedDeviceHome home;
    std::string path = home.Path() + "/Library/Preferences/game.prefs";
    {
        // Puts a complete store in place before the writers start, so the reader has no excuse for
        // finding the file missing.
        UserDefaults first(path);
        first.SetObject("payload", DefaultsValue::String(std::string(1000, 'o')));
        ASSERT_TRUE(first.Synchronize());
    }

    // Payloads of different lengths, so a store written half by each cannot
    // decode by chance.
    const struct
    {
        char fill;
        size_t size;
    } writers[] = { { 'a', 96 * 1024 }, { 'b', 160 * 1024 } };
    pid_t pids[2];
    for (int i = 0; i < 2; ++i)
        pids[i] = StartWriter(path, writers[i].fill, writers[i].size, 100);
    ASSERT_GT(pids[0], 0);
    ASSERT_GT(pids[1], 0);

    // Read while either writer runs: every read is one whole store.
    int statuses[2] = { -1, -1 };
    // Counts the writers not yet collected. The loop reads at least once and goes on until both
    // have ended.
    int running = 2;
    size_t reads = 0;
    // Faults are gathered and not reported at once, so the loop always runs on until both children
    // have been waited for.
    std::vector<std::string> faults;
    while (running > 0)
    {
        std::string bytes, error;
        ++reads;
        DefaultsDictionary values;
        if (ReadWholeFile(path, &bytes, &error) != kReadFileOK)
            faults.push_back("unreadable: " + error);
        else if (!DecodeUserDefaultsStore(bytes, &values, &error))
            faults.push_back("torn (" + std::to_string(bytes.size()) + " bytes): " + error);
        else
        {
            if (values.count("payload") == 0)
                faults.push_back("no payload");
            else
            {
                const std::string& text = values.at("payload").GetUTF8String();
                // A good payload is 1000 times "o", 98304 times "a" or 163840 times "b". Decoding
                // alone is not proof enough: a mixture of two saves could keep a valid layout, and
                // this comparison would expose it.
                bool whole = text == std::string(1000, 'o');
                for (const auto& writer : writers)
                    whole = whole || text == std::string(writer.size, writer.fill);
                if (!whole)
                    faults.push_back("mixed payload of " + std::to_string(text.size()) + " bytes");
            }
        }
        for (int i = 0; i < 2; ++i)
        {
            // WNOHANG returns at once if the writer still runs, so reading goes on. A collected
            // writer is marked with 0 and skipped, because waitpid would take a 0 to mean any
            // child in the process group.
            if (pids[i] != 0 && waitpid(pids[i], &statuses[i], WNOHANG) == pids[i])
            {
                pids[i] = 0;
                --running;
            }
        }
    }
    // Both writers must have left by _exit(0), so neither was killed nor had a save refused
    // because the other was at work.
    for (int status : statuses)
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed: status " << status;
    EXPECT_EQ(std::vector<std::string>(), faults) << "in " << reads << " reads";
    EXPECT_EQ(std::vector<std::string>(), FilesBeside(path)) << "no temporary file is left";
}
