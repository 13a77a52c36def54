#pragma once
// Shader properties are addressed by 32-bit IDs rather than by name. Bits
// 31-30 tell the kind: 00 a name registered at run time (low bits: the
// registration counter at first sight), 01 a built-in vector, 10 a built-in
// matrix, 11 a built-in texture (low bits: the index in the device's built-in
// tables, so built-in properties and the device's values share indices).
#include <atomic>
#include <cstdint>
#include <string>

enum
{
    kShaderPropertyNone = -1,
    kShaderPropBuiltinVectorBit = 0x40000000,
    kShaderPropBuiltinMatrixBit = (int)0x80000000,
    kShaderPropBuiltinTextureBits = (int)0xC0000000,
    kShaderPropBuiltinKindMask = (int)0xC0000000,
    kShaderPropBuiltinIndexMask = 0x3FFFFFFF,
};

// Registers the name on first sight; never fails. Safe on any thread: saved
// materials register names on the loading thread.
int GetShaderPropertyID(const char* name);
// The name of an ID; "<noninit>" for -1 and for IDs never issued. The text
// stays valid until ClearShaderPropertyNames.
const char* GetShaderPropertyName(int propertyID);
// Shutdown: forgets every registered name (the next registration starts a
// new registry).
void ClearShaderPropertyNames();
// Advances with every ClearShaderPropertyNames and is never 0: an ID kept
// beside the generation read before it was asked for is the name's ID while
// that generation is current. Inline: caches of IDs read it on every hit.
extern std::atomic<uint32_t> gShaderPropertyNamesGeneration;
inline uint32_t GetShaderPropertyNamesGeneration()
{
    return gShaderPropertyNamesGeneration.load(std::memory_order_acquire);
}

// A property ID as saved material properties store it: by its name.
struct FastPropertyName
{
    int index;

    FastPropertyName() : index(kShaderPropertyNone) {}
    explicit FastPropertyName(int propertyID) : index(propertyID) {}
    explicit FastPropertyName(const char* name) : index(GetShaderPropertyID(name)) {}

    const char* GetName() const { return GetShaderPropertyName(index); }
    bool operator==(const FastPropertyName& other) const { return index == other.index; }
    bool operator!=(const FastPropertyName& other) const { return index != other.index; }
    bool operator<(const FastPropertyName& other) const { return index < other.index; }

    static const char* GetTypeString() { return "FastPropertyName"; }

    // IDs never reach a file: the name is written, and read back into the ID
    // the running process gives it. The reference pass finds nothing here.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        std::string name;
        if (!transfer.IsReading())
            name = GetShaderPropertyName(index);
        transfer.Transfer(name, "name", 0);
        if (transfer.IsReading())
            index = GetShaderPropertyID(name.c_str());
    }
};
