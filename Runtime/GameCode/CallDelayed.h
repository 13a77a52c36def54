#pragma once
// Deferred calls: after a delay in game time, not before a given frame,
// repeatedly at a rate, and only at chosen points of the frame. A call
// belongs to an object and is dropped when that object is gone when due.
#include <cstddef>
#include <new>
#include <set>
#include <unordered_map>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Utilities/MemoryPool.h"

typedef void DelayedCall(Object* object, void* userData);
typedef void CleanupUserData(void* userData);
// Whether a pending call's user data matches the user data given to a cancel.
typedef bool ShouldCancelCall(void* callUserData, void* cancelUserData);

// One pending call, in field order.
struct DelayedCallRecord
{
    // Game time at or after which the call may run.
    float time;
    // The call may not run before this frame; -1 for no limit.
    int frame;
    float repeatRate;
    bool repeat;
    void* userData;
    DelayedCall* call;
    CleanupUserData* cleanup;
    int objectInstanceID;
    int mode;
    // The manager's pass number when the call was scheduled.
    int timeStamp;
};

// Orders by due time. A due time that is not a number sorts after every
// other one: the order stays strict, and such a call, never due, cannot
// hold back the calls behind it.
struct DelayedCallRecordLess
{
    bool operator()(const DelayedCallRecord& a, const DelayedCallRecord& b) const
    {
        return a.time < b.time || (a.time == a.time && b.time != b.time);
    }
};

// The set's nodes come from one pool of node-sized elements, made on first use.
template<class T>
class DelayedCallPoolAllocator
{
public:
    typedef T value_type;

    DelayedCallPoolAllocator() {}
    template<class U> DelayedCallPoolAllocator(const DelayedCallPoolAllocator<U>&) {}

    T* allocate(size_t count)
    {
        void* p = count == 1 ? GetPool().AllocateElement() : ::operator new(count * sizeof(T));
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t count)
    {
        if (count == 1)
            GetPool().Deallocate(p);
        else
            ::operator delete(p);
    }

    static MemoryPool& GetPool()
    {
        static MemoryPool pool(true, "mempoolalloc", sizeof(T), 32768);
        return pool;
    }
};

template<class T, class U>
bool operator==(const DelayedCallPoolAllocator<T>&, const DelayedCallPoolAllocator<U>&) { return true; }
template<class T, class U>
bool operator!=(const DelayedCallPoolAllocator<T>&, const DelayedCallPoolAllocator<U>&) { return false; }

class DelayedCallManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(DelayedCallManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    // Mode bits: which passes may run a call.
    enum
    {
        kRunFixedFrameRate = 1,
        kRunDynamicFrameRate = 2,
        kRunStartupFrame = 4,
        // Not a pass: the call may not run before the next frame.
        kWaitForNextFrame = 8,
        kAfterLoadingCompleted = 16,
        kEndOfFrame = 32,
    };

    DelayedCallManager(BaseAllocator* allocator, int mode);
    // Runs ClearAll.
    ~DelayedCallManager() override;

    // A delay of exactly 0 counts as -1: due at once, and ahead of calls
    // scheduled with small positive delays. Without a time manager (a host
    // that is not the player) the call is refused with an error and its
    // user data cleaned up.
    void CallDelayed(DelayedCall* call, Object* object, float delay, void* userData, float repeatRate,
                     CleanupUserData* cleanup, int mode);
    // Removes every pending call of the object with that callback whose user
    // data matches (all of them without a compare function), with cleanup.
    void CancelCallDelayed(Object* object, DelayedCall* call, ShouldCancelCall* compare, void* userData);
    void CancelCallDelayedEither(Object* object, DelayedCall* callA, DelayedCall* callB);
    void CancelAllCallDelayed(Object* object);
    bool HasDelayedCall(Object* object, DelayedCall* call, ShouldCancelCall* compare, void* userData) const;

    // One pass over the due calls whose mode has a bit of the mask
    // (appended after the game-manager operations).
    virtual void Update(int modeMask);
    // Cleans up and frees every pending call.
    void ClearAll();

    size_t GetPendingCallCount() const { return m_CallObjects.size(); }

    template<class TransferFunction> void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }

private:
    typedef std::multiset<DelayedCallRecord, DelayedCallRecordLess, DelayedCallPoolAllocator<DelayedCallRecord> > Container;

    // Adds the record to the set and to its object's records.
    void Insert(const DelayedCallRecord& record);
    // Erases the record, first moving the pass cursor on when it points there.
    void Remove(Container::iterator it);
    // Removes every matching record, then runs their cleanups: a cleanup may
    // itself schedule or cancel calls.
    template<class Match> void CancelMatching(int instanceID, const Match& match);

    Container m_CallObjects;
    // Each object's records in the order they were scheduled, so that a
    // cancel looks at the object's own calls, not at every pending one.
    std::unordered_map<int, std::vector<Container::iterator> > m_CallsOfObject;
    Container::iterator m_NextIterator;
    int m_TimeStamp;
};

// The manager in context slot 9.
DelayedCallManager& GetDelayedCallManager();
DelayedCallManager* GetDelayedCallManagerPtr();

// CallDelayed on the manager of the context; without one, the call is
// refused as CallDelayed refuses it without a time manager.
void ScheduleDelayedCall(DelayedCall* call, Object* object, float delay, void* userData, float repeatRate,
                         CleanupUserData* cleanup, int mode);
