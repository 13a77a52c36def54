#include "Runtime/GameCode/CallDelayed.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(DelayedCallManager, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(DelayedCallManager)

namespace
{
void RunCleanup(const DelayedCallRecord& record)
{
    if (record.cleanup != nullptr && record.userData != nullptr)
        record.cleanup(record.userData);
}

int InstanceIDOf(const Object* object)
{
    return object ? object->GetInstanceID() : 0;
}
}

DelayedCallManager& GetDelayedCallManager()
{
    return static_cast<DelayedCallManager&>(GetManagerFromContext(ManagerContext::kDelayedCallManager));
}

DelayedCallManager* GetDelayedCallManagerPtr()
{
    return static_cast<DelayedCallManager*>(GetManagerPtrFromContext(ManagerContext::kDelayedCallManager));
}

DelayedCallManager::DelayedCallManager(BaseAllocator* allocator, int mode)
    : GlobalGameManager(allocator, mode)
    , m_NextIterator(m_CallObjects.end())
    , m_TimeStamp(0)
{
}

DelayedCallManager::~DelayedCallManager()
{
    ClearAll();
}

namespace
{
// A call that cannot be kept is never run: its user data is cleaned up now.
void RefuseDelayedCall(const char* missing, void* userData, CleanupUserData* cleanup)
{
    ErrorString(FormatString("A delayed call is refused: there is no %s", missing));
    if (cleanup != nullptr && userData != nullptr)
        cleanup(userData);
}
}

void ScheduleDelayedCall(DelayedCall* call, Object* object, float delay, void* userData, float repeatRate,
                         CleanupUserData* cleanup, int mode)
{
    DelayedCallManager* calls = GetDelayedCallManagerPtr();
    if (calls == nullptr)
    {
        RefuseDelayedCall("delayed call manager", userData, cleanup);
        return;
    }
    calls->CallDelayed(call, object, delay, userData, repeatRate, cleanup, mode);
}

void DelayedCallManager::CallDelayed(DelayedCall* call, Object* object, float delay, void* userData,
                                     float repeatRate, CleanupUserData* cleanup, int mode)
{
    // Due times are on the time manager's clock.
    const TimeManager* clock = GetTimeManagerPtr();
    if (clock == nullptr)
    {
        RefuseDelayedCall("time manager", userData, cleanup);
        return;
    }
    const TimeManager& time = *clock;
    DelayedCallRecord record;
    // A delay of zero is due at once.
    if (delay == 0.0f)
        delay = -1.0f;
    record.time = (float)time.GetCurTime() + delay;
    record.frame = (mode & kWaitForNextFrame) ? time.GetFrameCount() + 1 : -1;
    record.repeatRate = repeatRate;
    record.repeat = repeatRate != 0.0f;
    record.userData = userData;
    record.call = call;
    record.cleanup = cleanup;
    record.objectInstanceID = InstanceIDOf(object);
    record.mode = mode;
    record.timeStamp = m_TimeStamp;
    Insert(record);
}

void DelayedCallManager::Insert(const DelayedCallRecord& record)
{
    // A multiset inserts after the records of the same due time.
    m_CallsOfObject[record.objectInstanceID].push_back(m_CallObjects.insert(record));
}

void DelayedCallManager::Remove(Container::iterator it)
{
    if (m_NextIterator == it)
        ++m_NextIterator;
    auto calls = m_CallsOfObject.find(it->objectInstanceID);
    if (calls != m_CallsOfObject.end())
    {
        std::vector<Container::iterator>& records = calls->second;
        records.erase(std::find(records.begin(), records.end(), it));
        if (records.empty())
            m_CallsOfObject.erase(calls);
    }
    m_CallObjects.erase(it);
}

template<class Match>
void DelayedCallManager::CancelMatching(int instanceID, const Match& match)
{
    auto calls = m_CallsOfObject.find(instanceID);
    if (calls == m_CallsOfObject.end())
        return;
    std::vector<Container::iterator> matching;
    for (Container::iterator it : calls->second)
        if (match(*it))
            matching.push_back(it);
    // Into the set's order: by due time, and, the object's records being in
    // scheduling order, equal times as the set keeps them.
    std::stable_sort(matching.begin(), matching.end(), [](Container::iterator a, Container::iterator b) {
        return DelayedCallRecordLess()(*a, *b);
    });
    std::vector<DelayedCallRecord> removed;
    for (Container::iterator it : matching)
    {
        removed.push_back(*it);
        Remove(it);
    }
    for (const DelayedCallRecord& record : removed)
        RunCleanup(record);
}

void DelayedCallManager::CancelCallDelayed(Object* object, DelayedCall* call, ShouldCancelCall* compare, void* userData)
{
    CancelMatching(InstanceIDOf(object), [=](const DelayedCallRecord& record) {
        return record.call == call && (compare == nullptr || compare(record.userData, userData));
    });
}

void DelayedCallManager::CancelCallDelayedEither(Object* object, DelayedCall* callA, DelayedCall* callB)
{
    CancelMatching(InstanceIDOf(object), [=](const DelayedCallRecord& record) {
        return record.call == callA || record.call == callB;
    });
}

void DelayedCallManager::CancelAllCallDelayed(Object* object)
{
    CancelMatching(InstanceIDOf(object), [](const DelayedCallRecord&) { return true; });
}

bool DelayedCallManager::HasDelayedCall(Object* object, DelayedCall* call, ShouldCancelCall* compare, void* userData) const
{
    auto calls = m_CallsOfObject.find(InstanceIDOf(object));
    if (calls == m_CallsOfObject.end())
        return false;
    for (Container::iterator it : calls->second)
        if (it->call == call && (compare == nullptr || compare(it->userData, userData)))
            return true;
    return false;
}

void DelayedCallManager::Update(int modeMask)
{
    // The pass's time, frame and stamp.
    const TimeManager& timeManager = GetTimeManager();
    const float now = (float)timeManager.GetCurTime();
    const int frame = timeManager.GetFrameCount();
    ++m_TimeStamp;

    // A due time that compares unordered with now also ends the pass.
    Container::iterator it = m_CallObjects.begin();
    while (it != m_CallObjects.end() && it->time <= now)
    {
        // The cursor moves on first: a callback may remove the next record.
        m_NextIterator = it;
        ++m_NextIterator;

        // Skipped: scheduled during this pass, not for this pass, or held to a later frame.
        const DelayedCallRecord& record = *it;
        if ((record.mode & modeMask) == 0 || record.timeStamp == m_TimeStamp || frame < record.frame)
        {
            it = m_NextIterator;
            continue;
        }

        // A record whose object is gone is dropped.
        Object* object = PPtr<Object>::FromInstanceID(record.objectInstanceID).Dereference();
        DelayedCallRecord call = record;
        if (object == nullptr)
        {
            Remove(it);
            RunCleanup(call);
        }
        else if (call.repeat)
        {
            // A repeating call is scheduled again before it runs.
            // The copy keeps the pass stamp. When the rate no longer moves
            // the due time on (a large time absorbs a tiny rate), the copy waits
            // for the next pass; it could otherwise keep landing after the
            // cursor and the pass would never end.
            DelayedCallRecord next = call;
            next.time += next.repeatRate;
            if (call.mode & kWaitForNextFrame)
                next.frame = frame + 1;
            if (!(next.time > call.time))
                next.timeStamp = m_TimeStamp;
            Insert(next);
            Remove(it);
            call.call(object, call.userData);
        }
        else
        {
            // A single call goes, then runs.
            Remove(it);
            call.call(object, call.userData);
            RunCleanup(call);
        }

        it = m_NextIterator;
    }
    // A pass started from a callback has moved the cursor; the outer pass
    // then simply ends.
    m_NextIterator = m_CallObjects.end();
}

void DelayedCallManager::ClearAll()
{
    // Taken out first: a cleanup may schedule or cancel calls.
    Container pending;
    pending.swap(m_CallObjects);
    m_CallsOfObject.clear();
    m_NextIterator = m_CallObjects.end();
    for (const DelayedCallRecord& record : pending)
        RunCleanup(record);
}
