#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

class Object;

// One named message that components (and, with option 1, scripts) receive.
// Every identifier is a static object; its constructor lists it, and start-up
// gives the listed messages dense indices in name order.
class MessageIdentifier
{
public:
    enum Options
    {
        kNoOptions = 0,
        // Scripts may receive the message.
        kSendToScripts = 1,
        // Delivered through the notification manager; it gets no index here.
        kUseNotificationManager = 2,
        // Not delivered to a disabled script behaviour.
        kDontSendToDisabled = 4,
    };

    // Parameter types beyond class IDs (a class ID means a pointer to an
    // object of that class).
    enum ParameterType
    {
        kNoParameter = 0,
        kIntParameter = 100000,
        kBoolParameter = 100001,
        kFloatParameter = 100002,
        kControllerColliderHitParameter = 100003,
        kCollisionParameter = 100004,
    };

    MessageIdentifier(const char* name, int options, int parameterType = kNoParameter,
                      const char* scriptParameterName = nullptr);

    const char* messageName;
    // The managed type scripts see for the argument, or null.
    const char* scriptParameterName;
    // Dense index, -1 until assigned.
    int messageID;
    int parameterType;
    int options;

    bool HasOption(int option) const { return (options & option) != 0; }

    typedef std::vector<MessageIdentifier*> RegisteredMessages;
    // Every identifier constructed so far, in construction order.
    static RegisteredMessages& GetRegisteredMessages();
    // Frees the list at engine shutdown.
    static void CleanupRegisteredMessages();
};

// The argument of a message: its parameter type and a pointer-sized payload
// (an int, a bool, the bits of a float, or an object pointer).
struct MessageData
{
    int type;
    intptr_t data;

    MessageData() : type(0), data(0) {}

    void SetInt(int value) { type = MessageIdentifier::kIntParameter; data = value; }
    void SetBool(bool value) { type = MessageIdentifier::kBoolParameter; data = value ? 1 : 0; }
    void SetFloat(float value)
    {
        type = MessageIdentifier::kFloatParameter;
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        data = (intptr_t)bits;
    }
    // Object arguments carry the class ID of their parameter type.
    void SetObject(Object* object, int classID) { type = classID; data = reinterpret_cast<intptr_t>(object); }
    void SetPointer(void* pointer, int parameterType) { type = parameterType; data = reinterpret_cast<intptr_t>(pointer); }

    int GetInt() const { return (int)data; }
    bool GetBool() const { return data != 0; }
    float GetFloat() const
    {
        const uint32_t bits = (uint32_t)data;
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    template<class T> T* GetObject() const { return reinterpret_cast<T*>(data); }
    void* GetPointer() const { return reinterpret_cast<void*>(data); }
};

static_assert(sizeof(MessageData::data) == sizeof(void*), "a message payload holds a pointer");
