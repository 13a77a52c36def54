/*
 * Gives each analytics test a world of its own and puts the old one back afterwards. SetUp points
 * the simulated device at an empty bundle, makes the clock virtual and installs RecordPost, which
 * stores each request in posts and returns whatever answer holds at that moment. The record
 * readers open the store file anew, so they show what was written to it and not what the client
 * has in memory.
 */
#include "Tests/Platform/Analytics/AnalyticsTestSupport.h"

#include "Platform/Analytics/Analytics.h"
#include "Platform/Foundation/SimulatedDevice.h"
#include "Platform/Shell/DeviceClock.h"

#include <zlib.h>

#include <cstdio>
#include <sys/stat.h>

// Groups of 23, 8, 4, 4, 4 and 12 lower-case hexadecimal digits.
const char* const kTestApplicationKey = "0123456789abcdef0123456-89abcdef-0123-4567-89ab-cdef01234567";

// Static because RecordPost, a static member, has no fixture object to reach; SetUp therefore
// clears both before each test.
std::vector<AnalyticsPostRequest> AnalyticsTest::posts;
AnalyticsPostResult AnalyticsTest::answer;

AnalyticsPostResult AnalyticsTest::RecordPost(const AnalyticsPostRequest& request)
{
    posts.push_back(request);
    return answer;
}

void AnalyticsTest::SetUp()
{
    ASSERT_FALSE(home.Path().empty());
    ResetAnalyticsForTests();
    DeviceClock::Get().SetMode(kDeviceClockVirtual);
    SimulatedDevice& device = SimulatedDevice::Get();
    m_PreviousBundle = device.GetBundleFolder();
    bundle = home.Path() + "/Game.app";
    ASSERT_EQ(0, mkdir(bundle.c_str(), 0700));
    device.SetBundleFolder(bundle);
    posts.clear();
    answer = AnalyticsPostResult();
    // Uploads succeed unless a test changes the answer.
    answer.answered = true;
    answer.status = 200;
    m_PreviousPost = SetAnalyticsPostFunctionForTests(RecordPost);
}

void AnalyticsTest::TearDown()
{
    // The client's state is dropped first, while the bundle and clock still belong to this test.
    ResetAnalyticsForTests();
    SetAnalyticsPostFunctionForTests(m_PreviousPost);
    SimulatedDevice::Get().SetBundleFolder(m_PreviousBundle);
    DeviceClock::Get().Reset();
}

void AnalyticsTest::WriteSettings(const std::string& text)
{
    // "wb" empties the file, so a second call replaces the settings instead of adding to them.
    FILE* file = fopen((bundle + "/Analytics.settings").c_str(), "wb");
    ASSERT_NE(nullptr, file);
    ASSERT_EQ(text.size(), fwrite(text.data(), 1, text.size(), file));
    fclose(file);
}

// An empty argument leaves its line out altogether, so the text never has a name without a value.
std::string AnalyticsTest::Settings(const std::string& key, const std::string& url)
{
    std::string text;
    if (!key.empty())
        text += "ApplicationKey = " + key + "\n";
    if (!url.empty())
        text += "UploadURL = " + url + "\n";
    return text;
}

static AnalyticsRecords ReadStore(bool pendingOnly)
{
    AnalyticsStore store;
    AnalyticsRecords records;
    EXPECT_TRUE(store.Open(AnalyticsStorePath())) << store.LastError();
    bool read = pendingOnly ? store.ReadPending(&records) : store.ReadAll(&records);
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
    EXPECT_TRUE(read) << store.LastError();
    return records;
}

AnalyticsRecords AnalyticsTest::StoredRecords()
{
    return ReadStore(false);
}

AnalyticsRecords AnalyticsTest::PendingRecords()
{
    return ReadStore(true);
}

bool AnalyticsTest::StoreFileExists()
{
    struct stat info;
    return stat(AnalyticsStorePath().c_str(), &info) == 0;
}

bool Gunzip(const std::string& compressed, std::string* bytes)
{
    bytes->clear();
    // Checks the gzip signature before zlib is set up.
    if (compressed.size() < 2 || static_cast<unsigned char>(compressed[0]) != 0x1f ||
        static_cast<unsigned char>(compressed[1]) != 0x8b)
        return false;
    z_stream stream = {};
    // 16 + 15: gzip only, not a bare zlib stream.
    if (inflateInit2(&stream, 16 + 15) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    int result;
    char buffer[4096];
    // Each round empties the 4096-byte buffer into the output. Input that ends too early makes
    // inflate return something other than Z_OK, which ends the loop.
    do
    {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof(buffer);
        result = inflate(&stream, Z_NO_FLUSH);
        bytes->append(buffer, sizeof(buffer) - stream.avail_out);
    } while (result == Z_OK);
    // The stream must reach its end and use up the input, so both a cut stream and bytes after it
    // are refused.
    bool whole = result == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    return whole;
}
