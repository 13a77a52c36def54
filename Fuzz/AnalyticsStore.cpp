// Opens arbitrary bytes as the analytics client's local store (the
// database file a previous run left in the device's home), then does what
// runs do with it: reads everything and what is pending, starts a session,
// closes, resumes and closes it again with an event between, resumes and
// closes the sessions the file holds, marks what was pending as sent and
// reads what is pending after that. Whatever the file holds (a damaged
// database, tables of another shape, values of other types), every step
// either succeeds or fails with a description, and nothing reads past a
// value (ASan, UBSan).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Fuzz/FuzzCheck.h"
#include "Platform/Analytics/AnalyticsStore.h"

namespace
{
std::string gPath;

bool Read(AnalyticsStore& store, bool pending, AnalyticsRecords& records)
{
    const bool ok = pending ? store.ReadPending(&records) : store.ReadAll(&records);
    FuzzCheck(ok || !store.LastError().empty());
    return ok;
}

void Described(AnalyticsStore& store, bool ok)
{
    FuzzCheck(ok || !store.LastError().empty());
}

void RunOnStore(AnalyticsStore& store)
{
    AnalyticsRecords before;
    Read(store, false, before);
    AnalyticsRecords pending;
    const bool readPending = Read(store, true, pending);

    int64_t id = 0;
    bool changed = false;
    if (store.StartSession("fuzz-key", 10.0, &id))
    {
        Described(store, store.CloseSession(id, 11.0, &changed));
        Described(store, store.ResumeSession(id, 12.0, &changed));
        Described(store, store.AddEvent(id, 12.5, "custom"));
        Described(store, store.CloseSession(id, 13.0, &changed));
    }
    else
    {
        FuzzCheck(!store.LastError().empty());
    }
    // Sessions the file names, whatever they hold (a few: a file may name many).
    for (size_t i = 0; i < before.sessions.size() && i < 8; ++i)
    {
        Described(store, store.ResumeSession(before.sessions[i].id, 14.0, &changed));
        Described(store, store.CloseSession(before.sessions[i].id, 15.0, &changed));
    }
    if (readPending)
        Described(store, store.MarkSent(pending));
    AnalyticsRecords after;
    Read(store, true, after);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char folder[] = "/tmp/zorva-fuzz-analytics-XXXXXX";
    FuzzCheck(mkdtemp(folder) != nullptr);
    gPath = std::string(folder) + "/analytics.db";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    unlink(gPath.c_str());
    unlink((gPath + "-journal").c_str());
    FILE* file = std::fopen(gPath.c_str(), "wb");
    FuzzCheck(file != nullptr);
    FuzzCheck(std::fwrite(data, 1, size, file) == size);
    std::fclose(file);

    AnalyticsStore store;
    if (!store.Open(gPath))
    {
        FuzzCheck(!store.LastError().empty());
        FuzzCheck(!store.IsOpen());
        return 0;
    }
    RunOnStore(store);
    store.Close();
    return 0;
}
