/*
 * Keeps analytics sessions and their events in a sqlite3 database and hands back the ones still to
 * be sent. Opening creates the two tables; after that a session change runs in one transaction
 * that writes the session row and its event together, so neither is stored without the other.
 * Pending sessions are found by comparing two counters in the row, pending events by a flag, and
 * marking a batch as sent updates both. A failure leaves its text in m_LastError, which is saved
 * around a rollback that could overwrite it.
 */
#include "Platform/Analytics/AnalyticsStore.h"

#include "Runtime/Utilities/LogAssert.h"

#include <sqlite3.h>

// A new row starts with revision 1 and sent_revision 0, so it is pending from the start. IF NOT
// EXISTS leaves tables already in the file as they are, so a column added here does not reach an
// existing database by itself.
static const char* const kCreateTablesSQL =
    "CREATE TABLE IF NOT EXISTS sessions ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " application_key TEXT NOT NULL,"
    " start_time REAL NOT NULL,"
    " close_time REAL,"
    " resumes INTEGER NOT NULL DEFAULT 0,"
    " revision INTEGER NOT NULL DEFAULT 1,"
    " sent_revision INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS events ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " session_id INTEGER NOT NULL REFERENCES sessions(id),"
    " time REAL NOT NULL,"
    " name TEXT NOT NULL,"
    " sent INTEGER NOT NULL DEFAULT 0);";

// The column order is tied to ReadRecords, which fetches by index: 0 is id and 6 is sent_revision.
// ReadAll and ReadPending append their own WHERE and ORDER BY.
static const char* const kSessionColumns =
    "SELECT id, application_key, start_time, close_time, resumes, revision, sent_revision FROM sessions";
static const char* const kEventColumns = "SELECT id, session_id, time, name, sent FROM events";

// One prepared statement, finalized when it goes out of scope.
class AnalyticsStore::Statement
{
public:
    Statement(sqlite3* database, const char* sql)
        : m_Statement(nullptr)
    {
        m_Result = sqlite3_prepare_v2(database, sql, -1, &m_Statement, nullptr);
    }
    // Finalizing a null statement does nothing, so a failed prepare needs no special case.
    ~Statement() { sqlite3_finalize(m_Statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Prepared() const { return m_Result == SQLITE_OK && m_Statement != nullptr; }
    bool Bind(int index, int64_t value) { return Check(sqlite3_bind_int64(m_Statement, index, value)); }
    bool Bind(int index, double value) { return Check(sqlite3_bind_double(m_Statement, index, value)); }
    bool Bind(int index, const std::string& text)
    {
        // SQLITE_TRANSIENT makes sqlite copy the text, so the string may go away before Step().
        return Check(sqlite3_bind_text(m_Statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    }
    int ParameterCount() const { return sqlite3_bind_parameter_count(m_Statement); }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step() { return sqlite3_step(m_Statement); }

    int64_t Integer(int column) const { return sqlite3_column_int64(m_Statement, column); }
    double Real(int column) const { return sqlite3_column_double(m_Statement, column); }
    bool IsNull(int column) const { return sqlite3_column_type(m_Statement, column) == SQLITE_NULL; }
    std::string Text(int column) const
    {
        const unsigned char* text = sqlite3_column_text(m_Statement, column);
        // The size is asked for after the text, because fetching the text may convert the value
        // and change its length. Using it keeps zero bytes inside the text.
        int size = sqlite3_column_bytes(m_Statement, column);
        return text != nullptr ? std::string(reinterpret_cast<const char*>(text), size) : std::string();
    }

private:
    bool Check(int result)
    {
        // Only the first failure is kept, so a later good bind cannot hide it and Prepared() stays
        // false from then on.
        if (m_Result == SQLITE_OK)
            m_Result = result;
        return result == SQLITE_OK;
    }

    sqlite3_stmt* m_Statement;
    int m_Result;
};

AnalyticsStore::AnalyticsStore()
    : m_Database(nullptr)
{
}

AnalyticsStore::~AnalyticsStore()
{
    Close();
}

bool AnalyticsStore::Fail(const char* what)
{
    m_LastError = FormatString("%s: %s", what, m_Database != nullptr ? sqlite3_errmsg(m_Database) : "no database");
    return false;
}

bool AnalyticsStore::Execute(const char* sql)
{
    if (m_Database == nullptr)
        return Fail(sql);
    char* message = nullptr;
    if (sqlite3_exec(m_Database, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    m_LastError = FormatString("%s: %s", sql, message != nullptr ? message : "failed");
    sqlite3_free(message);
    return false;
}

bool AnalyticsStore::Open(const std::string& path)
{
    Close();
    int result = sqlite3_open_v2(path.c_str(), &m_Database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (result != SQLITE_OK)
    {
        m_LastError = FormatString("%s cannot be opened: %s", path.c_str(),
                                   m_Database != nullptr ? sqlite3_errmsg(m_Database) : sqlite3_errstr(result));
        // sqlite usually hands out a connection even when opening fails; it carries the message
        // read above and still has to be closed.
        Close();
        return false;
    }
    // Another connection (a test, a second look) may hold the file briefly.
    sqlite3_busy_timeout(m_Database, 1000);
    if (!Execute(kCreateTablesSQL))
    {
        m_LastError = path + ": " + m_LastError;
        Close();
        return false;
    }
    return true;
}

void AnalyticsStore::Close()
{
    if (m_Database != nullptr)
        sqlite3_close_v2(m_Database);
    m_Database = nullptr;
}

bool AnalyticsStore::AddEvent(int64_t session, double time, const std::string& name)
{
    Statement insert(m_Database, "INSERT INTO events (session_id, time, name) VALUES (?1, ?2, ?3)");
    if (!insert.Prepared() || !insert.Bind(1, session) || !insert.Bind(2, time) || !insert.Bind(3, name) ||
        insert.Step() != SQLITE_DONE)
        return Fail("an event cannot be stored");
    return true;
}

bool AnalyticsStore::StartSession(const std::string& applicationKey, double time, int64_t* id)
{
    // IMMEDIATE takes the write lock here, so waiting for another connection happens before
    // anything is written. When it fails, no transaction was begun and there is nothing to roll
    // back.
    if (!Execute("BEGIN IMMEDIATE"))
        return false;
    Statement insert(m_Database, "INSERT INTO sessions (application_key, start_time) VALUES (?1, ?2)");
    bool stored = insert.Prepared() && insert.Bind(1, applicationKey) && insert.Bind(2, time) && insert.Step() == SQLITE_DONE;
    if (!stored)
        Fail("a session cannot be stored");
    // Read before AddEvent, whose own insert would replace the last row id with the event's.
    int64_t session = stored ? sqlite3_last_insert_rowid(m_Database) : 0;
    if (stored && AddEvent(session, time, "start") && Execute("COMMIT"))
    {
        *id = session;
        return true;
    }
    // ROLLBACK may fail too and write its own message; the first cause is the one to report.
    std::string error = m_LastError;
    Execute("ROLLBACK");
    m_LastError = error;
    return false;
}

// The WHERE clause of the given statement decides whether the session is in the right state, so
// check and change are one step. When no row matches, because of the state or an unknown id, the
// call succeeds with *changed false and adds no event.
bool AnalyticsStore::ChangeSession(int64_t id, double time, const char* sql, const char* eventName, bool* changed)
{
    *changed = false;
    if (!Execute("BEGIN IMMEDIATE"))
        return false;
    Statement update(m_Database, sql);
    // The resume statement has only ?1, and binding a second parameter to it would fail, so the
    // time is bound just where the statement has a place for it.
    bool ok = update.Prepared() && update.Bind(1, id) && (update.ParameterCount() < 2 || update.Bind(2, time)) &&
              update.Step() == SQLITE_DONE;
    if (!ok)
        Fail("a session cannot be updated");
    // Has to be read before AddEvent, because a successful insert there would set the count to 1.
    bool didChange = ok && sqlite3_changes(m_Database) > 0;
    if (ok && (!didChange || AddEvent(id, time, eventName)) && Execute("COMMIT"))
    {
        *changed = didChange;
        return true;
    }
    std::string error = m_LastError;
    Execute("ROLLBACK");
    m_LastError = error;
    return false;
}

bool AnalyticsStore::CloseSession(int64_t id, double time, bool* changed)
{
    return ChangeSession(id, time,
                         "UPDATE sessions SET close_time = ?2, revision = revision + 1 WHERE id = ?1 AND close_time IS NULL",
                         "close", changed);
}

bool AnalyticsStore::ResumeSession(int64_t id, double time, bool* changed)
{
    // The session row keeps no resume time; its event does.
    return ChangeSession(id, time,
                         "UPDATE sessions SET close_time = NULL, resumes = resumes + 1, revision = revision + 1"
                         " WHERE id = ?1 AND close_time IS NOT NULL",
                         "resume", changed);
}

// On failure *records may hold the rows read so far, so callers have to go by the return value.
bool AnalyticsStore::ReadRecords(const char* sessionsSQL, const char* eventsSQL, AnalyticsRecords* records)
{
    *records = AnalyticsRecords();
    Statement sessions(m_Database, sessionsSQL);
    if (!sessions.Prepared())
        return Fail("the sessions cannot be read");
    int result;
    while ((result = sessions.Step()) == SQLITE_ROW)
    {
        AnalyticsSessionRecord session;
        session.id = sessions.Integer(0);
        session.applicationKey = sessions.Text(1);
        session.startTime = sessions.Real(2);
        session.closed = !sessions.IsNull(3);
        session.closeTime = session.closed ? sessions.Real(3) : 0.0;
        session.resumes = sessions.Integer(4);
        session.revision = sessions.Integer(5);
        session.sentRevision = sessions.Integer(6);
        records->sessions.push_back(session);
    }
    // Anything but SQLITE_DONE means the loop stopped on an error, not after the last row.
    if (result != SQLITE_DONE)
        return Fail("the sessions cannot be read");

    Statement events(m_Database, eventsSQL);
    if (!events.Prepared())
        return Fail("the events cannot be read");
    while ((result = events.Step()) == SQLITE_ROW)
    {
        AnalyticsEventRecord event;
        event.id = events.Integer(0);
        event.session = events.Integer(1);
        event.time = events.Real(2);
        event.name = events.Text(3);
        event.sent = events.Integer(4) != 0;
        records->events.push_back(event);
    }
    if (result != SQLITE_DONE)
        return Fail("the events cannot be read");
    return true;
}

bool AnalyticsStore::ReadAll(AnalyticsRecords* records)
{
    std::string sessions = std::string(kSessionColumns) + " ORDER BY id";
    std::string events = std::string(kEventColumns) + " ORDER BY id";
    return ReadRecords(sessions.c_str(), events.c_str(), records);
}

bool AnalyticsStore::ReadPending(AnalyticsRecords* records)
{
    std::string sessions = std::string(kSessionColumns) + " WHERE revision > sent_revision ORDER BY id";
    std::string events = std::string(kEventColumns) + " WHERE sent = 0 ORDER BY id";
    return ReadRecords(sessions.c_str(), events.c_str(), records);
}

bool AnalyticsStore::MarkSent(const AnalyticsRecords& records)
{
    if (!Execute("BEGIN IMMEDIATE"))
        return false;
    bool ok = true;
    for (size_t i = 0; ok && i < records.sessions.size(); ++i)
    {
        // The mark only rises. A session read at revision 1 and closed during the upload stands at
        // 2; marking sets 1, and 2 > 1 keeps it pending. A late batch with revision 1 does not
        // lower a mark already at 2.
        Statement update(m_Database, "UPDATE sessions SET sent_revision = ?2 WHERE id = ?1 AND sent_revision < ?2");
        ok = update.Prepared() && update.Bind(1, records.sessions[i].id) && update.Bind(2, records.sessions[i].revision) &&
             update.Step() == SQLITE_DONE;
    }
    for (size_t i = 0; ok && i < records.events.size(); ++i)
    {
        Statement update(m_Database, "UPDATE events SET sent = 1 WHERE id = ?1");
        ok = update.Prepared() && update.Bind(1, records.events[i].id) && update.Step() == SQLITE_DONE;
    }
    if (ok && Execute("COMMIT"))
        return true;
    // A failed COMMIT has already left its message through Execute, so only a failed update is
    // described here.
    if (!ok)
        Fail("the sent records cannot be marked");
    std::string error = m_LastError;
    Execute("ROLLBACK");
    m_LastError = error;
    return false;
}
