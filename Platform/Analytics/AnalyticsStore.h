#pragma once
// The analytics client's local store: one sqlite3 database with the
// sessions and the events of every run, kept until they are sent and after.
//
//   sessions: id, application key, start time, close time (none while the
//             session is open), number of resumes, and a revision that
//             every change raises; a session is pending while its revision
//             is above the revision last sent.
//   events:   id, session id, time, name ("start", "close", "resume"), and
//             whether it was sent.
//
// Times are device-clock seconds. Every value reaches the database as a
// bound parameter of a prepared statement; no statement is made from values.
// Failures return false and leave a description in LastError().
#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

struct AnalyticsSessionRecord
{
    int64_t id = 0;
    std::string applicationKey;
    double startTime = 0.0;
    bool closed = false;
    double closeTime = 0.0;
    int64_t resumes = 0;
    int64_t revision = 0;
    int64_t sentRevision = 0;
};

struct AnalyticsEventRecord
{
    int64_t id = 0;
    int64_t session = 0;
    double time = 0.0;
    std::string name;
    bool sent = false;
};

struct AnalyticsRecords
{
    std::vector<AnalyticsSessionRecord> sessions;
    std::vector<AnalyticsEventRecord> events;

    bool Empty() const { return sessions.empty() && events.empty(); }
};

class AnalyticsStore
{
public:
    AnalyticsStore();
    ~AnalyticsStore();
    AnalyticsStore(const AnalyticsStore&) = delete;
    AnalyticsStore& operator=(const AnalyticsStore&) = delete;

    // Opens (making it when missing) the database file and its tables.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return m_Database != nullptr; }

    // A new open session and its "start" event; its id goes to *id.
    bool StartSession(const std::string& applicationKey, double time, int64_t* id);
    // An open session gets its close time and a "close" event; *changed
    // tells whether it was open (closing a closed session changes nothing).
    bool CloseSession(int64_t id, double time, bool* changed);
    // A closed session is open again, one more resume and a "resume" event;
    // *changed tells whether it was closed.
    bool ResumeSession(int64_t id, double time, bool* changed);
    bool AddEvent(int64_t session, double time, const std::string& name);

    // Every session and event, in id order.
    bool ReadAll(AnalyticsRecords* records);
    // The sessions and events not sent since they last changed, in id order.
    bool ReadPending(AnalyticsRecords* records);
    // The records, as read, count as sent: each session at the revision it
    // was read with (a later change makes it pending again), each event.
    bool MarkSent(const AnalyticsRecords& records);

    const std::string& LastError() const { return m_LastError; }

private:
    class Statement;

    bool Fail(const char* what);
    bool Execute(const char* sql);
    bool ChangeSession(int64_t id, double time, const char* sql, const char* eventName, bool* changed);
    bool ReadRecords(const char* sessionsSQL, const char* eventsSQL, AnalyticsRecords* records);

    sqlite3* m_Database;
    std::string m_LastError;
};
