/*
 * Works on the SQLite store directly, without the client or its settings, and then on the two
 * steps that turn records into an upload body, JSON encoding and gzip. The store tests follow a
 * record's life: StartSession and the other changes add rows, ReadPending hands out what is
 * unsent, and MarkSent takes that same read back to mark it. Store calls return whether they
 * worked; whether a session really changed comes back separately through the changed flag.
 */
#include "Platform/Analytics/AnalyticsStore.h"
#include "Platform/Analytics/AnalyticsUpload.h"
#include "Tests/Platform/Analytics/AnalyticsTestSupport.h"
#include "Tests/Support/SimulatedDeviceTestSupport.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace
{
class AnalyticsStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(home.Path().empty());
        path = home.Path() + "/store.sqlite3";
        ASSERT_TRUE(store.Open(path)) << store.LastError();
    }

    // The names of the database's tables, read outside the store.
    std::string TableNames()
    {
        // A second, read-only connection sees what is really in the file and cannot alter it.
        sqlite3* database = nullptr;
        std::string names;
        EXPECT_EQ(SQLITE_OK, sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READONLY, nullptr));
        sqlite3_stmt* statement = nullptr;
        // The pattern leaves out SQLite's own tables, such as sqlite_sequence. Sorting by name
        // makes the result fixed: "events sessions".
        EXPECT_EQ(SQLITE_OK, sqlite3_prepare_v2(database,
                                                "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name",
                                                -1, &statement, nullptr));
        while (sqlite3_step(statement) == SQLITE_ROW)
            names += std::string(names.empty() ? "" : " ") + reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        // The statement goes first, because sqlite3_close refuses to close a connection that still
        // has one.
        sqlite3_finalize(statement);
        sqlite3_close(database);
        return names;
    }

    // Declared before the store, so it is destroyed after it.
    ScopedDeviceHome home;
    std::string path;
    AnalyticsStore store;
};
} // namespace

TEST_F(AnalyticsStoreTest, HostileTextIsStoredAsTextAndChangesNoSQL)
{
    // Each text would do harm or change its meaning if it were pasted into a statement. The one
    // with a zero byte has an explicit length, so a store that cut it there would fail the
    // comparison below.
    const std::string hostile[] = {
        "'); DROP TABLE sessions; --",
        "x', 0, 0); DELETE FROM events; --",
        "\"; UPDATE sessions SET resumes = 99; --",
        "'||(SELECT name FROM sqlite_master)||'",
        std::string("nul\0'; DROP TABLE events; --", 29),
        "?1 ?2 :name @x $y",
    };
    int64_t session = 0;
    // Session 1 takes all the hostile events; the sessions started in the loop carry the same
    // texts as keys.
    ASSERT_TRUE(store.StartSession(hostile[0], 1.0, &session)) << store.LastError();
    for (const std::string& text : hostile)
    {
        int64_t other = 0;
        ASSERT_TRUE(store.StartSession(text, 2.0, &other)) << store.LastError();
        ASSERT_TRUE(store.AddEvent(session, 3.0, text)) << store.LastError();
    }

    EXPECT_EQ("events sessions", TableNames());
    AnalyticsRecords records;
    ASSERT_TRUE(store.ReadAll(&records)) << store.LastError();
    const size_t count = sizeof(hostile) / sizeof(hostile[0]);
    // With six texts that is 7 sessions and 13 events: the first start, then two events for each
    // text.
    ASSERT_EQ(1 + count, records.sessions.size());
    ASSERT_EQ(1 + 2 * count, records.events.size()) << "each start adds one event";
    for (size_t i = 0; i < count; ++i)
    {
        EXPECT_EQ(hostile[i], records.sessions[1 + i].applicationKey);
        // A count of 99 here would mean that the UPDATE among the texts had run.
        EXPECT_EQ(0, records.sessions[1 + i].resumes);
        // Events: start of session 1, then a start and the hostile event for each text.
        EXPECT_EQ(hostile[i], records.events[2 + 2 * i].name);
    }
}

TEST_F(AnalyticsStoreTest, EncodedBodyEscapesText)
{
    AnalyticsRecords records;
    AnalyticsSessionRecord session;
    session.id = 7;
    session.applicationKey = "a\"b\\c\n";
    session.startTime = 1.25;
    records.sessions.push_back(session);
    AnalyticsEventRecord event;
    event.id = 9;
    event.session = 7;
    event.time = 2.0;
    event.name = std::string("\"},{\"x\":\x01", 9);
    records.events.push_back(event);
    EXPECT_EQ("{\"sessions\":[{\"id\":7,\"applicationKey\":\"a\\\"b\\\\c\\u000a\",\"startTime\":1.250000,"
              "\"closeTime\":null,\"resumes\":0}],"
              "\"events\":[{\"id\":9,\"session\":7,\"time\":2.000000,\"name\":\"\\\"},{\\\"x\\\":\\u0001\"}]}",
              EncodeAnalyticsRecords(records));
    // Both arrays are written even when there is nothing to put in them.
    EXPECT_EQ("{\"sessions\":[],\"events\":[]}", EncodeAnalyticsRecords(AnalyticsRecords()));
}

TEST_F(AnalyticsStoreTest, SentMarksHoldOnlyForTheRevisionThatWasSent)
{
    int64_t first = 0, second = 0;
    bool changed = false;
    ASSERT_TRUE(store.StartSession("k", 0.0, &first));
    ASSERT_TRUE(store.StartSession("k", 1.0, &second));
    AnalyticsRecords pending;
    ASSERT_TRUE(store.ReadPending(&pending));
    ASSERT_EQ(2u, pending.sessions.size());

    // The first session changes after it was read for an upload.
    ASSERT_TRUE(store.CloseSession(first, 2.0, &changed));
    EXPECT_TRUE(changed);
    // The read is older than the close, so this marks the second session and both start events but
    // leaves the first session pending.
    ASSERT_TRUE(store.MarkSent(pending)) << store.LastError();

    AnalyticsRecords after;
    ASSERT_TRUE(store.ReadPending(&after));
    ASSERT_EQ(1u, after.sessions.size()) << "its close is not sent yet";
    EXPECT_EQ(first, after.sessions[0].id);
    EXPECT_TRUE(after.sessions[0].closed);
    ASSERT_EQ(1u, after.events.size());
    EXPECT_EQ("close", after.events[0].name);

    // Marking an older read again does not undo a newer mark.
    ASSERT_TRUE(store.MarkSent(after));
    ASSERT_TRUE(store.MarkSent(pending));
    // The older read names the first session's earlier revision; if that replaced the newer mark,
    // the session would show up here again.
    ASSERT_TRUE(store.ReadPending(&after));
    EXPECT_TRUE(after.Empty());
}

TEST_F(AnalyticsStoreTest, ChangesToUnknownOrClosedSessionsChangeNothing)
{
    int64_t session = 0;
    // Starts as true, so the first check proves that the call wrote false.
    bool changed = true;
    ASSERT_TRUE(store.StartSession("k", 0.0, &session));
    ASSERT_TRUE(store.ResumeSession(session, 1.0, &changed));
    EXPECT_FALSE(changed) << "an open session is not resumed";
    // The call itself succeeds: an unknown session is not an error, it just changes nothing.
    ASSERT_TRUE(store.CloseSession(session + 1, 1.0, &changed));
    EXPECT_FALSE(changed) << "no such session";
    ASSERT_TRUE(store.CloseSession(session, 2.0, &changed));
    EXPECT_TRUE(changed);
    ASSERT_TRUE(store.CloseSession(session, 3.0, &changed));
    EXPECT_FALSE(changed) << "already closed";

    AnalyticsRecords records;
    ASSERT_TRUE(store.ReadAll(&records));
    ASSERT_EQ(1u, records.sessions.size());
    // The time of the first close; the refused one at 3.0 left it alone.
    EXPECT_EQ(2.0, records.sessions[0].closeTime);
    EXPECT_EQ(0, records.sessions[0].resumes);
    // One start and one close, so the calls that changed nothing added no event either.
    EXPECT_EQ(2u, records.events.size());
}

TEST_F(AnalyticsStoreTest, FileThatIsNotADatabaseIsRefused)
{
    // SetUp has already opened the fixture's own store.
    store.Close();
    std::string other = home.Path() + "/not-a-database";
    FILE* file = fopen(other.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    // A database file begins with "SQLite format 3" and a zero byte, so this header is close but
    // wrong.
    fputs("SQLite format 2\nthis is not a database at all, just some text that is long enough", file);
    fclose(file);
    EXPECT_FALSE(store.Open(other));
    EXPECT_FALSE(store.IsOpen());
    EXPECT_NE(std::string::npos, store.LastError().find(other)) << store.LastError();

    // After the refused open, calls on the store fail by return value instead of crashing.
    int64_t session = 0;
    EXPECT_FALSE(store.StartSession("k", 0.0, &session));
    AnalyticsRecords records;
    EXPECT_FALSE(store.ReadPending(&records));
}

TEST(AnalyticsGzip, BodyIsAGzipStreamOfTheBytes)
{
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "{\"id\":" + std::to_string(i) + ",\"name\":\"start\"},";
    std::string compressed, error;
    ASSERT_TRUE(GzipCompress(text, &compressed, &error)) << error;
    // A gzip stream has at least a 10-byte header and an 8-byte trailer.
    ASSERT_GE(compressed.size(), 18u);
    EXPECT_EQ('\x1f', compressed[0]);
    EXPECT_EQ('\x8b', compressed[1]);
    EXPECT_LT(compressed.size(), text.size() / 4);
    // The trailer's last four bytes are the length, little-endian.
    size_t n = compressed.size();
    // The casts to unsigned char stop bytes above 0x7f from being sign-extended, and the top byte
    // is widened before its shift so that it cannot run into an int's sign bit. The text has 52890
    // bytes, 0xce9a, so the trailer ends in 9a ce 00 00.
    uint32_t length = static_cast<unsigned char>(compressed[n - 4]) | static_cast<unsigned char>(compressed[n - 3]) << 8 |
                      static_cast<unsigned char>(compressed[n - 2]) << 16 |
                      static_cast<uint32_t>(static_cast<unsigned char>(compressed[n - 1])) << 24;
    EXPECT_EQ(text.size(), length);
    std::string unpacked;
    ASSERT_TRUE(Gunzip(compressed, &unpacked));
    EXPECT_EQ(text, unpacked);

    // The output string still holds the first stream; Gunzip refuses trailing bytes, so
    // compressing has to replace it.
    ASSERT_TRUE(GzipCompress("", &compressed, &error)) << error;
    ASSERT_TRUE(Gunzip(compressed, &unpacked));
    EXPECT_EQ("", unpacked);
}
