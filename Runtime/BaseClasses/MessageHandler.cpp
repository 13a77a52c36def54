/*
 * Collects message callbacks by class ID and turns them into tables that tell whether a class
 * handles a message and which function to call. Registration fills a staging table;
 * BuildHandlerTables then hands base-class callbacks down to derived classes, copies the result to
 * the final tables, fills a class-by-message bit matrix and empties the staging. A registration
 * therefore takes effect only through the next build. Dispatchers ask HasMessageCallback first and
 * call HandleMessage after it.
 */
#include "Runtime/BaseClasses/MessageHandler.h"

#include <algorithm>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
int HighestClassIDDerivedFrom(int classID, bool onlyNonAbstract)
{
    std::vector<int> classes;
    Object::FindAllDerivedClasses(classID, classes, onlyNonAbstract);
    // Taking the last element relies on the IDs arriving in ascending order. The -1 for an empty
    // result becomes a table size of 0 once callers add 1.
    return classes.empty() ? -1 : classes.back();
}
}

MessageHandler& GetMessageHandler()
{
    static MessageHandler handler;
    return handler;
}

void RegisterMessageCallback(int classID, const MessageIdentifier& message, MessageCallback callback, int parameterType)
{
    GetMessageHandler().RegisterMessageCallback(classID, message, callback, parameterType);
}

void RegisterAllMessagesHandler(int classID, MessageCallback generalHandler, CanHandleMessageCallback canHandle)
{
    GetMessageHandler().RegisterAllMessagesHandler(classID, generalHandler, canHandle);
}

void MessageHandler::ResizeStaging(int classID)
{
    // Handlers belong to components; the table covers every component class.
    const int size = std::max(HighestClassIDDerivedFrom(ClassID(Component), false), classID) + 1;
    // Only grows: with 200 as the highest component class, ID 114 asks for 201 entries and ID 250
    // for 251.
    if ((int)m_Staging.size() < size)
        m_Staging.resize(size);
}

void MessageHandler::RegisterMessageCallback(int classID, const MessageIdentifier& message, MessageCallback callback, int parameterType)
{
    // Messages at or past the count are ignored silently, so the count has to be set before
    // callbacks are registered.
    if (classID < 0 || message.messageID < 0 || message.messageID >= m_MessageCount)
        return;
    ResizeStaging(classID);
    // Taken after the resize, which may move the table and would leave an earlier reference
    // dangling.
    MessageForwarder& forwarder = m_Staging[classID];
    forwarder.handlers.resize(m_MessageCount, nullptr);
    forwarder.parameterTypes.resize(m_MessageCount, 0);
    // A second registration for the same class and message replaces the first.
    forwarder.handlers[message.messageID] = callback;
    forwarder.parameterTypes[message.messageID] = parameterType;
}

void MessageHandler::RegisterAllMessagesHandler(int classID, MessageCallback generalHandler, CanHandleMessageCallback canHandle)
{
    if (classID < 0)
        return;
    ResizeStaging(classID);
    m_Staging[classID].generalHandler = generalHandler;
    m_Staging[classID].canHandle = canHandle;
}

void MessageHandler::BuildHandlerTables()
{
    // One table per class up to the highest producible class.
    const int classCount = HighestClassIDDerivedFrom(ClassID(Object), true) + 1;
    // Cuts off staged classes above the highest producible ID, which is why the loops below skip
    // IDs past the end.
    m_Staging.resize(std::max(classCount, 0));
    for (MessageForwarder& forwarder : m_Staging)
    {
        // Gives each table its full width, so the loops below can index by message without a
        // check.
        forwarder.handlers.resize(m_MessageCount, nullptr);
        forwarder.parameterTypes.resize(m_MessageCount, 0);
    }

    // Inherit the bases' handlers for every message a class does not handle itself.
    std::vector<int> classes;
    Object::FindAllDerivedClasses(ClassID(Object), classes, false);
    for (int classID : classes)
    {
        if (classID >= (int)m_Staging.size())
            continue;
        MessageForwarder& forwarder = m_Staging[classID];
        // Walks from the nearest base outwards and fills only empty slots, so the nearest handler
        // wins: if parent and grandparent both handle message 5, the parent's is taken. The walk
        // ends at ID 0, whose own handlers are not consulted.
        for (int base = Object::BaseClassIDOf(classID); base != 0; base = Object::BaseClassIDOf(base))
        {
            if (base >= (int)m_Staging.size())
                continue;
            const MessageForwarder& inherited = m_Staging[base];
            for (int j = 0; j < m_MessageCount; ++j)
                if (forwarder.handlers[j] == nullptr && inherited.handlers[j] != nullptr)
                {
                    forwarder.handlers[j] = inherited.handlers[j];
                    // The type travels with its callback, so the check below compares the right
                    // pair.
                    forwarder.parameterTypes[j] = inherited.parameterTypes[j];
                }
            if (forwarder.generalHandler == nullptr)
            {
                // The general handler and its query function are inherited together, as one
                // answers for the other.
                forwarder.generalHandler = inherited.generalHandler;
                forwarder.canHandle = inherited.canHandle;
            }
        }
    }

    // The final tables.
    m_Forwarders = m_Staging;
    m_ClassCount = (int)m_Forwarders.size();
    m_HandledMatrix.resize(0);
    m_HandledMatrix.resize((uint32_t)m_ClassCount * (uint32_t)m_MessageCount);

    // Which class handles which message; a handler that expects another
    // parameter type than the message carries is left out.
    for (int c = 0; c < m_ClassCount; ++c)
    {
        const MessageForwarder& forwarder = m_Forwarders[c];
        for (int j = 0; j < m_MessageCount; ++j)
        {
            const MessageIdentifier& message = m_Messages[j];
            // A general handler counts only for messages that carry the script option.
            bool handles = forwarder.handlers[j] != nullptr ||
                (forwarder.generalHandler != nullptr && message.HasOption(MessageIdentifier::kSendToScripts));
            const int registeredType = forwarder.parameterTypes[j];
            // A registered type of 0 accepts any message.
            if (handles && registeredType != 0 && registeredType != message.parameterType)
            {
                LogMessageString(FormatString("The message: %s in the class with classID: %d uses a parameter type that is different from the message's parameter type: %d != %d.",
                                              message.messageName, c, registeredType, message.parameterType),
                                 0, ZORVA_SOURCE_FILE, 153, kLogModeError, 0, 0);
                // Only the matrix bit is withheld; the callback stays in the table, so dispatchers
                // must ask before they call.
                handles = false;
            }
            // One run of classes per message: with 301 classes, class 4 and message 2 land on bit
            // 4 + 2 * 301 = 606. SetClassReceivesMessage uses the same layout.
            m_HandledMatrix.set((uint32_t)c + (uint32_t)j * (uint32_t)m_ClassCount, handles);
        }
    }

    // Registration is over.
    std::vector<MessageForwarder>().swap(m_Staging);
}

void MessageHandler::HandleMessage(Object* receiver, int classID, int messageIndex, MessageData& data) const
{
    // The class ID is not range-checked here and the matrix is not consulted; callers do that
    // through HasMessageCallback.
    const MessageForwarder& forwarder = m_Forwarders[classID];
    MessageCallback callback = forwarder.GetHandler(messageIndex);
    if (callback == nullptr)
        callback = forwarder.generalHandler;
    if (callback != nullptr)
        callback(receiver, messageIndex, data);
}

bool MessageHandler::WillHandleMessage(Object* receiver, int classID, int messageIndex) const
{
    if (!HasMessageCallback(classID, messageIndex))
        return false;
    const MessageForwarder& forwarder = m_Forwarders[classID];
    // A callback registered for the message settles it for the whole class, without asking the
    // receiver.
    if (forwarder.GetHandler(messageIndex) != nullptr)
        return true;
    if (forwarder.generalHandler == nullptr || !m_Messages[messageIndex].HasOption(MessageIdentifier::kSendToScripts))
        return false;
    MessageData empty;
    // The general handler's answer depends on the single receiver, and without a query function it
    // is no.
    return forwarder.canHandle != nullptr && forwarder.canHandle(receiver, messageIndex, empty);
}

void MessageHandler::SetClassReceivesMessage(int classID, int messageIndex, bool receives)
{
    // The casts turn negative values into huge ones, so one comparison covers both ends.
    if ((unsigned)classID >= (unsigned)m_ClassCount || (unsigned)messageIndex >= (unsigned)m_MessageCount)
        return;
    // Can only switch on a message that has its own callback; a class with just a general handler
    // ends up with the bit cleared.
    const bool registered = m_Forwarders[classID].GetHandler(messageIndex) != nullptr;
    m_HandledMatrix.set((uint32_t)classID + (uint32_t)messageIndex * (uint32_t)m_ClassCount, receives && registered);
}

int MessageHandler::MessageNameToIndex(const std::string& name) const
{
    std::map<std::string, int>::const_iterator it = m_NameToIndex.find(name);
    // An unknown name gives -1, which RegisterMessageCallback would reject as an index.
    return it == m_NameToIndex.end() ? -1 : it->second;
}
