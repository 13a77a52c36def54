#pragma once
#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Utilities/DynamicBitset.h"

class Object;

// A native handler: (receiving component, message index, argument).
typedef void (*MessageCallback)(Object* receiver, int messageIndex, MessageData& data);
// Whether a component (a script behaviour) will answer a message.
typedef bool (*CanHandleMessageCallback)(Object* receiver, int messageIndex, MessageData& data);

// One class's handlers, by message index.
struct MessageForwarder
{
    std::vector<MessageCallback> handlers;
    std::vector<int> parameterTypes;
    MessageCallback generalHandler = nullptr;
    CanHandleMessageCallback canHandle = nullptr;

    MessageCallback GetHandler(int messageIndex) const
    {
        return (size_t)messageIndex < handlers.size() ? handlers[messageIndex] : nullptr;
    }
    int GetParameterType(int messageIndex) const
    {
        return (size_t)messageIndex < parameterTypes.size() ? parameterTypes[messageIndex] : 0;
    }
};

// Message indices, per-class handler tables and the class-by-message matrix
// that makes sending a message one bit test per component.
class MessageHandler
{
public:
    // Gives every listed message without option 2 its index in byte-wise name order.
    void InitializeMessageIdentifiers();
    void InitializeMessageIdentifiers(MessageIdentifier::RegisteredMessages& identifiers);

    // Start-up registration, from the classes' initialization callbacks.
    void RegisterMessageCallback(int classID, const MessageIdentifier& message, MessageCallback callback, int parameterType);
    void RegisterAllMessagesHandler(int classID, MessageCallback generalHandler, CanHandleMessageCallback canHandle);
    // Completes the tables with inherited handlers and builds the matrix.
    void BuildHandlerTables();

    // Whether the class handles the message; false for IDs outside the tables.
    bool HasMessageCallback(int classID, int messageIndex) const
    {
        if ((unsigned)classID >= (unsigned)m_ClassCount || (unsigned)messageIndex >= (unsigned)m_MessageCount)
            return false;
        return m_HandledMatrix.test((uint32_t)classID + (uint32_t)messageIndex * (uint32_t)m_ClassCount);
    }
    // The class's handler for the message, else its generic handler. The
    // caller has checked HasMessageCallback.
    void HandleMessage(Object* receiver, int classID, int messageIndex, MessageData& data) const;
    bool WillHandleMessage(Object* receiver, int classID, int messageIndex) const;
    // Mutes (false) or restores a class's own handler of the message without
    // touching the tables it came from: a class whose messages would only
    // echo what its caller is doing is muted while the caller works.
    void SetClassReceivesMessage(int classID, int messageIndex, bool receives);

    int GetClassCount() const { return m_ClassCount; }
    int GetMessageCount() const { return m_MessageCount; }
    const MessageIdentifier& GetMessage(int messageIndex) const { return m_Messages[messageIndex]; }
    // -1 for an unknown name.
    int MessageNameToIndex(const std::string& name) const;

private:
    void ResizeStaging(int classID);

    DynamicBitset m_HandledMatrix;
    std::vector<MessageForwarder> m_Forwarders;
    int m_ClassCount = 0;
    int m_MessageCount = 0;
    std::vector<MessageIdentifier> m_Messages;
    std::map<std::string, int> m_NameToIndex;

    std::vector<MessageForwarder> m_Staging;
};

MessageHandler& GetMessageHandler();

void RegisterMessageCallback(int classID, const MessageIdentifier& message, MessageCallback callback, int parameterType);
void RegisterAllMessagesHandler(int classID, MessageCallback generalHandler, CanHandleMessageCallback canHandle);
