#pragma once
#include <set>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"

// Called when the awaited target posts the notification.
typedef void (*NotificationCallback)(Object* target, void* receiver);

struct NotificationReceiver
{
    int target;
    void* receiver;
    NotificationCallback callback;

    // Ordered by target; a multiset keeps equal targets in insertion order.
    bool operator<(const NotificationReceiver& other) const { return target < other.target; }
};

// Lets an object ask to be told when another one goes away: receivers
// register for a target and a notification message (an identifier with
// option 2), and the target posts it.
class NotificationManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(NotificationManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    // Gives the notification messages their own indices, in name order.
    NotificationManager(BaseAllocator* allocator, int mode);

    void AddReceiver(const MessageIdentifier& message, NotificationCallback callback, void* receiver, Object* target);
    // Removes every registration of the receiver, whatever its target.
    bool RemoveReceiver(const MessageIdentifier& message, void* receiver);
    // Calls the target's receivers in registration order; the registrations stay.
    void PostNotification(const MessageIdentifier& message, Object* target);

    template<class TransferFunction> void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }

private:
    std::multiset<NotificationReceiver>* FindReceivers(const MessageIdentifier& message);

    std::vector<std::multiset<NotificationReceiver> > m_Receivers;
};

NotificationManager& GetNotificationManager();
// Null before the global managers exist.
NotificationManager* GetNotificationManagerPtr();
