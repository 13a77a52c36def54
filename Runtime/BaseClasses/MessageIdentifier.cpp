/*
 * Collects pointers to identifiers as their constructors run, then turns that list into the
 * message handler's index tables. InitializeMessageIdentifiers first picks one definition per
 * name, then numbers the names, and last writes the numbers back into the listed identifiers. An
 * identifier without option 2 that is constructed after that pass keeps index -1 until the pass
 * runs again.
 */
#include "Runtime/BaseClasses/MessageIdentifier.h"

namespace
{
// Created on first use: identifiers are constructed during static initialization.
MessageIdentifier::RegisteredMessages* gRegisteredMessages = nullptr;
}

MessageIdentifier::MessageIdentifier(const char* name, int options_, int parameterType_, const char* scriptParameterName_)
    : messageName(name)
    , scriptParameterName(scriptParameterName_)
    , messageID(-1)
    , parameterType(parameterType_)
    , options(options_)
{
    // The list holds the address of this object; copies made by the implicit copy constructor,
    // such as those in m_Messages, are not listed.
    GetRegisteredMessages().push_back(this);
}

MessageIdentifier::RegisteredMessages& MessageIdentifier::GetRegisteredMessages()
{
    if (gRegisteredMessages == nullptr)
        gRegisteredMessages = new RegisteredMessages();
    return *gRegisteredMessages;
}

void MessageIdentifier::CleanupRegisteredMessages()
{
    delete gRegisteredMessages;
    // Null makes a later GetRegisteredMessages call start a new, empty list instead of returning
    // the freed one.
    gRegisteredMessages = nullptr;
}

// Index assignment lives here: its conflict messages name this file.
#include <map>
#include <string>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
bool SameScriptParameter(const char* a, const char* b)
{
    // strcmp must not get a null, so two nulls match and a null differs from any string.
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::strcmp(a, b) == 0;
}

void LogConflict(const std::string& message, int line)
{
    LogMessageString(message, 0, ZORVA_SOURCE_FILE, line, kLogModeError, 0, 0);
}
}

void MessageHandler::InitializeMessageIdentifiers()
{
    InitializeMessageIdentifiers(MessageIdentifier::GetRegisteredMessages());
}

void MessageHandler::InitializeMessageIdentifiers(MessageIdentifier::RegisteredMessages& identifiers)
{
    // The indexed messages by name; a later definition of a name is checked
    // against the first, which wins.
    std::map<std::string, const MessageIdentifier*> byName;
    for (const MessageIdentifier* identifier : identifiers)
    {
        // Left out of byName: NotificationManager's constructor numbers these separately, from 0.
        if (identifier->HasOption(MessageIdentifier::kUseNotificationManager))
            continue;
        std::pair<std::map<std::string, const MessageIdentifier*>::iterator, bool> inserted =
            byName.insert(std::make_pair(std::string(identifier->messageName), identifier));
        if (inserted.second)
            continue;

        const MessageIdentifier& first = *inserted.first->second;
        const std::string name = identifier->messageName;
        const std::string conflict = "There are conflicting definitions of the message: " + name +
            ". The parameter of one message has to be the same across all definitions of that message.";
        // Conflicts are only logged: the loop goes on and the first definition's values reach
        // m_Messages.
        if (first.parameterType != identifier->parameterType)
            LogConflict(conflict, 55);
        if (!SameScriptParameter(first.scriptParameterName, identifier->scriptParameterName))
            LogConflict(conflict, 63);
        if (first.options != identifier->options)
            LogConflict("There are conflicting options of the message: " + name, 70);
    }

    // Dense indices in name order.
    m_NameToIndex.clear();
    m_Messages.clear();
    m_Messages.reserve(byName.size());
    int index = 0;
    // The map iterates in byte-wise order, so with just the built-in messages
    // ForceRecreateCollider gets 0 and OnApplicationFocus 1.
    for (const std::pair<const std::string, const MessageIdentifier*>& entry : byName)
    {
        m_NameToIndex[entry.first] = index;
        m_Messages.push_back(*entry.second);
        // The copy was taken before the listed identifiers are numbered below, so its index is set
        // here.
        m_Messages.back().messageID = index;
        ++index;
    }
    m_MessageCount = index;

    // Every listed identifier of an indexed name learns its index.
    for (MessageIdentifier* identifier : identifiers)
    {
        std::map<std::string, int>::const_iterator it = m_NameToIndex.find(identifier->messageName);
        if (it != m_NameToIndex.end())
            identifier->messageID = it->second;
    }
}
