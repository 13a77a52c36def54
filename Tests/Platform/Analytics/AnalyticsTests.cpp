/*
 * Runs the analytics client as a game would: settings file, session start, close and resume, then
 * upload, with the fixture's recorder in place of the network. Tests set the time with At(), so
 * that the stored times are exact, and compare three things: the rows in the store file, the
 * posted bodies and the log lines. The thread through them is that records stay pending until a
 * 2xx answer, even across runs, and that a setup that cannot work costs one log line and no
 * request.
 */
#include "Platform/Analytics/Analytics.h"
#include "Platform/Foundation/SimulatedDevice.h"
#include "Platform/Shell/DeviceClock.h"
#include "Runtime/Utilities/File.h"
#include "Tests/Platform/Analytics/AnalyticsTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace
{
// Not contacted: the recorder takes the requests made for it.
const char* const kEndpoint = "https://analytics.example.com/upload";

// Takes a point in time, not a step: At(3.0) after At(1.0) stands at 3.
void At(double time)
{
    DeviceClock::Get().AdvanceTo(time);
}

// "name@time" for each event, in order.
std::string EventTrace(const AnalyticsRecords& records)
{
    std::ostringstream trace;
    for (const AnalyticsEventRecord& event : records.events)
        trace << (trace.tellp() > 0 ? " " : "") << event.session << ":" << event.name << "@" << event.time
              << (event.sent ? "(sent)" : "");
    return trace.str();
}

std::string PostedText(size_t index)
{
    // posts.at throws when there is no such request, so check the size of posts first.
    std::string text;
    EXPECT_TRUE(Gunzip(AnalyticsTest::posts.at(index).body, &text)) << "not a gzip body";
    return text;
}

// Counts lines, not occurrences: a line that holds the part twice adds one.
size_t CountLines(const std::string& text, const std::string& part)
{
    size_t count = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        count += line.find(part) != std::string::npos;
    return count;
}
} // namespace

TEST_F(AnalyticsTest, SessionLifecycleRows)
{
    WriteSettings(Settings(kTestApplicationKey, ""));
    At(1.0);
    AnalyticsStartSession(AnalyticsApplicationKey());
    ASSERT_TRUE(StoreFileExists());
    AnalyticsRecords records = StoredRecords();
    ASSERT_EQ(1u, records.sessions.size());
    EXPECT_EQ(kTestApplicationKey, records.sessions[0].applicationKey);
    EXPECT_EQ(1.0, records.sessions[0].startTime);
    EXPECT_FALSE(records.sessions[0].closed);

    // Background, then termination: the second close finds it closed.
    At(3.0);
    AnalyticsCloseSession();
    // Without an endpoint this sends nothing and must leave the rows alone.
    AnalyticsUpload();
    At(4.0);
    AnalyticsCloseSession();
    records = StoredRecords();
    EXPECT_TRUE(records.sessions[0].closed);
    // Still the first close at 3; the one at 4 moved nothing.
    EXPECT_EQ(3.0, records.sessions[0].closeTime);

    // Foreground (twice: the second finds it open), background again.
    At(5.0);
    AnalyticsResumeSession();
    records = StoredRecords();
    // Resuming opens the same session again rather than starting a second one.
    EXPECT_FALSE(records.sessions[0].closed);
    EXPECT_EQ(1, records.sessions[0].resumes);
    At(5.5);
    AnalyticsResumeSession();
    At(6.0);
    AnalyticsCloseSession();

    records = StoredRecords();
    ASSERT_EQ(1u, records.sessions.size());
    EXPECT_EQ(1.0, records.sessions[0].startTime);
    EXPECT_TRUE(records.sessions[0].closed);
    EXPECT_EQ(6.0, records.sessions[0].closeTime);
    EXPECT_EQ(1, records.sessions[0].resumes);
    // The close at 4 and the resume at 5.5 found nothing to change, so they have no event here.
    EXPECT_EQ("1:start@1 1:close@3 1:resume@5 1:close@6", EventTrace(records));
}

TEST_F(AnalyticsTest, NoEndpointSendsNothingAndKeepsEverything)
{
    WriteSettings(Settings(kTestApplicationKey, ""));
    AnalyticsStartSession(AnalyticsApplicationKey());
    At(2.0);
    AnalyticsCloseSession();
    LogCapture log;
    AnalyticsUpload();
    At(3.0);
    AnalyticsResumeSession();
    AnalyticsUpload();

    EXPECT_TRUE(posts.empty());
    // No endpoint is an allowed setup, so uploading without one is silent.
    EXPECT_EQ(0u, log.Count());
    AnalyticsRecords pending = PendingRecords();
    EXPECT_EQ(1u, pending.sessions.size());
    // No entry has "(sent)", and the resume joins the earlier two in the queue.
    EXPECT_EQ("1:start@0 1:close@2 1:resume@3", EventTrace(pending));
}

TEST_F(AnalyticsTest, WithoutAKeyThereIsNoSession)
{
    // An endpoint alone turns nothing on.
    WriteSettings(Settings("", kEndpoint));
    LogCapture log;
    AnalyticsStartSession(AnalyticsApplicationKey());
    AnalyticsCloseSession();
    AnalyticsResumeSession();
    AnalyticsUpload();
    // The calls do not even create the store: without a key nothing is written to the device.
    EXPECT_FALSE(StoreFileExists());
    EXPECT_TRUE(posts.empty());
    EXPECT_EQ(0u, log.Count());
}

TEST_F(AnalyticsTest, MalformedKeyIsRefusedWithOneLine)
{
    // Upper-case digits, a last group one digit short, plain text, and SQL in the key's place.
    const std::string keys[] = {
        "0123456789ABCDEF0123456-89abcdef-0123-4567-89ab-cdef01234567",
        "0123456789abcdef0123456-89abcdef-0123-4567-89ab-cdef0123456",
        "not a key",
        "x'); DELETE FROM sessions; --",
    };
    WriteSettings(Settings("", kEndpoint));
    for (const std::string& key : keys)
    {
        LogCapture log;
        // The key is passed directly, because the settings file above has none.
        AnalyticsStartSession(key);
        AnalyticsCloseSession();
        AnalyticsUpload();
        // The start logs the refusal; the close and upload after it find no session and add
        // nothing.
        EXPECT_EQ(1u, log.Count()) << key;
        EXPECT_EQ(1u, log.CountContaining("Analytics application key is refused")) << key;
        // The console is checked as well as the captured log, so the line must appear once there
        // too.
        EXPECT_EQ(1u, CountLines(log.ConsoleText(), "Analytics application key is refused")) << key;
        EXPECT_EQ(std::string::npos, log.ConsoleText().find(key)) << "the refused key is not printed";
        EXPECT_FALSE(StoreFileExists()) << key;
        EXPECT_TRUE(posts.empty()) << key;
    }
}

TEST_F(AnalyticsTest, UploadSendsOneGzipBodyOfThePendingRecords)
{
    WriteSettings(Settings(kTestApplicationKey, kEndpoint));
    At(0.5);
    AnalyticsStartSession(AnalyticsApplicationKey());
    At(2.25);
    AnalyticsCloseSession();
    AnalyticsUpload();

    ASSERT_EQ(1u, posts.size());
    EXPECT_EQ(kEndpoint, posts[0].url);
    EXPECT_EQ((std::vector<std::string>{ "Content-Type: application/json", "Content-Encoding: gzip" }), posts[0].headers);
    // Compared as a whole, so the order of the fields, the six decimals and the ids are all fixed
    // by this test.
    EXPECT_EQ(std::string("{\"sessions\":[{\"id\":1,\"applicationKey\":\"") + kTestApplicationKey +
                  "\",\"startTime\":0.500000,\"closeTime\":2.250000,\"resumes\":0}],"
                  "\"events\":[{\"id\":1,\"session\":1,\"time\":0.500000,\"name\":\"start\"},"
                  "{\"id\":2,\"session\":1,\"time\":2.250000,\"name\":\"close\"}]}",
              PostedText(0));
    EXPECT_TRUE(PendingRecords().Empty()) << "a 200 answer marks them sent";
    EXPECT_EQ("1:start@0.5(sent) 1:close@2.25(sent)", EventTrace(StoredRecords()));

    // Nothing pending: nothing posted.
    AnalyticsUpload();
    EXPECT_EQ(1u, posts.size());

    // A resume changes the sent session: it goes again, with the new event only.
    At(4.0);
    AnalyticsResumeSession();
    AnalyticsUpload();
    ASSERT_EQ(2u, posts.size());
    // The session goes again complete, open once more with a null closeTime and resumes at 1, but
    // events 1 and 2 were already sent and stay out.
    EXPECT_EQ(std::string("{\"sessions\":[{\"id\":1,\"applicationKey\":\"") + kTestApplicationKey +
                  "\",\"startTime\":0.500000,\"closeTime\":null,\"resumes\":1}],"
                  "\"events\":[{\"id\":3,\"session\":1,\"time\":4.000000,\"name\":\"resume\"}]}",
              PostedText(1));
    EXPECT_TRUE(PendingRecords().Empty());
}

TEST_F(AnalyticsTest, OnlyA2xxAnswerMarksRecordsSent)
{
    struct Case
    {
        bool answered;
        long status;
        bool sent;
        // The text expected in the log, or null when the upload should be silent.
        const char* logged;
    };
    // 299 and 302 lie on either side of the limit. The last case has no HTTP answer at all, so its
    // message gives the connection error instead of a status.
    const Case cases[] = {
        { true, 200, true, nullptr },
        { true, 201, true, nullptr },
        { true, 204, true, nullptr },
        { true, 299, true, nullptr },
        { true, 100, false, "the endpoint answered HTTP 100; the records are kept." },
        { true, 302, false, "the endpoint answered HTTP 302; the records are kept." },
        { true, 404, false, "the endpoint answered HTTP 404; the records are kept." },
        { true, 500, false, "the endpoint answered HTTP 500; the records are kept." },
        { false, 0, false, "Analytics upload failed: Could not connect to server; the records are kept." },
    };
    WriteSettings(Settings(kTestApplicationKey, kEndpoint));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.status);
        // Each case begins as a new run without a store, so nothing pending is left over from the
        // one before.
        ResetAnalyticsForTests();
        std::remove(AnalyticsStorePath().c_str());
        posts.clear();
        answer.answered = c.answered;
        answer.status = c.status;
        answer.error = c.answered ? "" : "Could not connect to server";

        AnalyticsStartSession(AnalyticsApplicationKey());
        AnalyticsCloseSession();
        LogCapture log;
        AnalyticsUpload();
        ASSERT_EQ(1u, posts.size());
        EXPECT_EQ(c.sent, PendingRecords().Empty());
        EXPECT_EQ(c.sent ? 0u : 1u, log.Count());
        if (c.logged != nullptr)
        {
            EXPECT_EQ(1u, log.CountContaining(c.logged));
        }

        // The next upload sends exactly what was kept.
        std::string first = PostedText(0);
        answer.answered = true;
        answer.status = 200;
        AnalyticsUpload();
        if (c.sent)
            EXPECT_EQ(1u, posts.size());
        else
        {
            ASSERT_EQ(2u, posts.size());
            // Neither the records nor their revisions changed in between, so the refused upload is
            // repeated word for word.
            EXPECT_EQ(first, PostedText(1));
            EXPECT_TRUE(PendingRecords().Empty());
        }
    }
}

TEST_F(AnalyticsTest, EndpointThatIsNotHTTPIsRefused)
{
    // Two other schemes, and an address without one.
    const char* endpoints[] = { "file:///etc/passwd", "ftp://analytics.example.com/", "analytics.example.com/upload" };
    for (const char* endpoint : endpoints)
    {
        // A new run, but the store file is left in place, so the sessions of the three rounds add
        // up.
        ResetAnalyticsForTests();
        WriteSettings(Settings(kTestApplicationKey, endpoint));
        AnalyticsStartSession(AnalyticsApplicationKey());
        LogCapture log;
        AnalyticsUpload();
        // The URL is checked before anything is posted, so the recorder sees no request.
        EXPECT_TRUE(posts.empty()) << endpoint;
        EXPECT_EQ(1u, log.Count()) << endpoint;
        EXPECT_EQ(1u, log.CountContaining("Analytics upload URL is refused")) << endpoint;
    }
    // One session from each round: a refused endpoint loses no records.
    EXPECT_EQ(3u, PendingRecords().sessions.size());
}

TEST_F(AnalyticsTest, StoreKeepsUnsentRecordsAcrossRuns)
{
    // First run, in a process of its own, with no endpoint.
    WriteSettings(Settings(kTestApplicationKey, ""));
    // The child has its own memory, so what it posted can be told only through the returned
    // string; its rows reach this process through the store file.
    std::string firstRun = RunInChildProcess([] {
        DeviceClock::Get().Reset();
        AnalyticsStartSession(AnalyticsApplicationKey());
        DeviceClock::Get().AdvanceTo(10.0);
        AnalyticsCloseSession();
        AnalyticsUpload();
        return posts.empty() ? std::string("ok") : std::string("posted");
    });
    ASSERT_EQ("ok", firstRun);
    EXPECT_EQ("1:start@0 1:close@10", EventTrace(PendingRecords()));

    // Second run: the endpoint is configured now; both runs' records go.
    WriteSettings(Settings(kTestApplicationKey, kEndpoint));
    // This run's session gets id 2 and its events ids 3 and 4, following on from the first run's
    // in the file.
    AnalyticsStartSession(AnalyticsApplicationKey());
    At(7.0);
    AnalyticsCloseSession();
    answer.status = 500;
    {
        LogCapture log;
        AnalyticsUpload();
        EXPECT_EQ(1u, log.CountContaining("HTTP 500"));
    }
    ASSERT_EQ(1u, posts.size());
    std::string body = PostedText(0);
    // The first run's close, sent by a process that did not record it.
    EXPECT_NE(std::string::npos, body.find("{\"id\":2,\"session\":1,\"time\":10.000000,\"name\":\"close\"}")) << body;
    EXPECT_NE(std::string::npos, body.find("{\"id\":4,\"session\":2,\"time\":7.000000,\"name\":\"close\"}")) << body;
    // Ends the second run here, before another process works on the same store.
    ResetAnalyticsForTests();

    // Third run: the refused upload kept them; this one's answer is 200.
    std::string thirdRun = RunInChildProcess([] {
        DeviceClock::Get().Reset();
        // Set inside the child, whose recorder would otherwise go on answering 500 as this process
        // was told to.
        answer.status = 200;
        // Drops the second run's request, which would otherwise count in the returned number.
        posts.clear();
        AnalyticsStartSession(AnalyticsApplicationKey());
        AnalyticsCloseSession();
        AnalyticsUpload();
        return std::to_string(posts.size());
    });
    // One request carries the records of all three runs.
    EXPECT_EQ("1", thirdRun);
    AnalyticsRecords records = StoredRecords();
    EXPECT_EQ(3u, records.sessions.size());
    // Three sessions with a start and a close each.
    EXPECT_EQ(6u, records.events.size());
    EXPECT_TRUE(PendingRecords().Empty());
}

TEST_F(AnalyticsTest, StartingAgainClosesTheEarlierSession)
{
    WriteSettings(Settings(kTestApplicationKey, ""));
    AnalyticsStartSession(AnalyticsApplicationKey());
    At(2.0);
    // No close was called: the client closes session 1 itself, at the time of the new start.
    AnalyticsStartSession(AnalyticsApplicationKey());
    At(3.0);
    AnalyticsCloseSession();
    AnalyticsRecords records = StoredRecords();
    ASSERT_EQ(2u, records.sessions.size());
    EXPECT_EQ(2.0, records.sessions[0].closeTime);
    EXPECT_EQ(3.0, records.sessions[1].closeTime);
    // The close of session 1 comes before the start of session 2, though both are at 2.
    EXPECT_EQ("1:start@0 1:close@2 2:start@2 2:close@3", EventTrace(records));
}

TEST_F(AnalyticsTest, DamagedStoreStartsNoSession)
{
    WriteSettings(Settings(kTestApplicationKey, kEndpoint));
    std::string folder = AnalyticsStorePath().substr(0, AnalyticsStorePath().rfind('/'));
    // No session has started yet, so the folder for the store may not exist.
    ASSERT_TRUE(CreateDirectoryRecursive(folder));
    // Two 4096-byte blocks of text without SQLite's file header.
    const std::string garbage(8192, 'x');
    FILE* file = fopen(AnalyticsStorePath().c_str(), "wb");
    ASSERT_NE(nullptr, file);
    fwrite(garbage.data(), 1, garbage.size(), file);
    fclose(file);

    LogCapture log;
    AnalyticsStartSession(AnalyticsApplicationKey());
    AnalyticsCloseSession();
    AnalyticsResumeSession();
    AnalyticsUpload();
    // The failed open is reported once, by the start; the three calls after it have no session and
    // stay silent.
    EXPECT_EQ(1u, log.Count());
    EXPECT_EQ(1u, log.CountContaining("Analytics store cannot be opened"));
    EXPECT_TRUE(posts.empty());
}

TEST_F(AnalyticsTest, DeviceWithoutHomeStartsNoSession)
{
    WriteSettings(Settings(kTestApplicationKey, kEndpoint));
    // With a valid key and endpoint set, the missing home is the one thing in the way.
    SimulatedDevice::Get().SetHomeFolder("");
    EXPECT_EQ("", AnalyticsStorePath());
    LogCapture log;
    AnalyticsStartSession(AnalyticsApplicationKey());
    AnalyticsCloseSession();
    AnalyticsUpload();
    // Put back before the checks, so that the rest of the test and TearDown have the fixture's
    // home again.
    SimulatedDevice::Get().SetHomeFolder(home.Path());
    EXPECT_EQ(1u, log.CountContaining("the device has no Caches folder"));
    EXPECT_EQ(1u, log.Count());
    EXPECT_TRUE(posts.empty());
}
