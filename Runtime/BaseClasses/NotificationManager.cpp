/*
 * Keeps one multiset of registrations per notification message and, when a message is posted,
 * calls those whose target matches. The constructor fixes the number of sets from the identifiers
 * listed at that moment and writes each set's position into messageID; AddReceiver, RemoveReceiver
 * and PostNotification reach their set through FindReceivers. Where that finds none, they do
 * nothing. Targets are matched by instance ID, not by pointer.
 */
#include "Runtime/BaseClasses/NotificationManager.h"

#include <map>
#include <string>

IMPLEMENT_CLASS(NotificationManager, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(NotificationManager)

NotificationManager::NotificationManager(BaseAllocator* allocator, int mode)
    : GlobalGameManager(allocator, mode)
{
    // The map merges identifiers of the same name, so they share one index and one set of
    // receivers.
    std::map<std::string, int> notificationIndex;
    MessageIdentifier::RegisteredMessages& identifiers = MessageIdentifier::GetRegisteredMessages();
    for (const MessageIdentifier* identifier : identifiers)
        if (identifier->HasOption(MessageIdentifier::kUseNotificationManager))
            notificationIndex[identifier->messageName] = 0;

    int index = 0;
    for (std::pair<const std::string, int>& entry : notificationIndex)
        entry.second = index++;
    m_Receivers.resize(notificationIndex.size());

    for (MessageIdentifier* identifier : identifiers)
    {
        std::map<std::string, int>::const_iterator it = notificationIndex.find(identifier->messageName);
        if (it != notificationIndex.end())
            identifier->messageID = it->second;
    }
}

std::multiset<NotificationReceiver>* NotificationManager::FindReceivers(const MessageIdentifier& message)
{
    // Ordinary messages are numbered from 0 too, by MessageHandler, so without the option test
    // their index could pick some other message's set.
    if (!message.HasOption(MessageIdentifier::kUseNotificationManager) ||
        message.messageID < 0 || message.messageID >= (int)m_Receivers.size())
        return nullptr;
    return &m_Receivers[message.messageID];
}

void NotificationManager::AddReceiver(const MessageIdentifier& message, NotificationCallback callback, void* receiver, Object* target)
{
    std::multiset<NotificationReceiver>* receivers = FindReceivers(message);
    if (receivers == nullptr || target == nullptr)
        return;
    NotificationReceiver registration = { target->GetInstanceID(), receiver, callback };
    receivers->insert(registration);
}

bool NotificationManager::RemoveReceiver(const MessageIdentifier& message, void* receiver)
{
    std::multiset<NotificationReceiver>* receivers = FindReceivers(message);
    if (receivers == nullptr)
        return false;
    bool removed = false;
    // The set is ordered by target, so finding a receiver means walking all of it; erase returns
    // the next element, since the erased iterator can no longer be advanced.
    for (std::multiset<NotificationReceiver>::iterator it = receivers->begin(); it != receivers->end();)
    {
        if (it->receiver == receiver)
        {
            it = receivers->erase(it);
            removed = true;
        }
        else
            ++it;
    }
    return removed;
}

void NotificationManager::PostNotification(const MessageIdentifier& message, Object* target)
{
    std::multiset<NotificationReceiver>* receivers = FindReceivers(message);
    if (receivers == nullptr || target == nullptr)
        return;

    // Callbacks may remove registrations, so they run from a copy.
    const NotificationReceiver key = { target->GetInstanceID(), nullptr, nullptr };
    // Comparison looks at the target alone, so the key's null fields don't matter and the two
    // bounds enclose exactly this target's registrations; with targets 3, 7, 7, 9 and key 7 that
    // is the middle two.
    std::vector<NotificationReceiver> calls(receivers->lower_bound(key), receivers->upper_bound(key));
    for (const NotificationReceiver& call : calls)
        call.callback(target, call.receiver);
}

NotificationManager& GetNotificationManager()
{
    return static_cast<NotificationManager&>(GetManagerFromContext(ManagerContext::kNotificationManager));
}

NotificationManager* GetNotificationManagerPtr()
{
    return static_cast<NotificationManager*>(GetManagerPtrFromContext(ManagerContext::kNotificationManager));
}
