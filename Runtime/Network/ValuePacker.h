#pragma once
// One value at a time over the kit's bit stream, written or read, and
// optionally delta-compressed against the state recorded by the previous
// pass: a changed value costs a 1 bit and the value, an unchanged one a 0
// bit. Every value serialised in a pass with state is appended to the new
// state in host form (bool and char 1 byte, short 2, int and float 4, view
// IDs 12, strings a 32-bit length and the bytes), which the next pass
// compares against. Packers live on their user's stack, on the main thread.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Network/BitStream.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Network/NetworkViewID.h"

// The new state a pass records: the bytes appended so far. Appending is a
// copy and a count while the room lasts; the room doubles when it runs out
// and is kept by clear, so a pass that records what the last one did does
// not allocate.
class PackedState
{
public:
    PackedState() = default;

    const unsigned char* data() const { return m_Room.data(); }
    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    void clear() { m_Size = 0; }
    void reserve(size_t bytes)
    {
        if (bytes > m_Room.size())
            m_Room.resize(bytes);
    }
    void swap(PackedState& other)
    {
        m_Room.swap(other.m_Room);
        std::swap(m_Size, other.m_Size);
    }
    std::vector<unsigned char> Bytes() const { return std::vector<unsigned char>(data(), data() + m_Size); }
    bool operator==(const PackedState& other) const
    {
        return m_Size == other.m_Size && (m_Size == 0 || std::memcmp(data(), other.data(), m_Size) == 0);
    }
    bool operator!=(const PackedState& other) const { return !(*this == other); }

    void Append(const void* bytes, size_t count)
    {
        if (count > m_Room.size() - m_Size)
            m_Room.resize(std::max(m_Room.size() * 2, m_Size + count));
        if (count > 0)
            std::memcpy(m_Room.data() + m_Size, bytes, count);
        m_Size += count;
    }

private:
    std::vector<unsigned char> m_Room;
    size_t m_Size = 0;
};

class ValuePacker
{
public:
    ValuePacker(RakNet::BitStream& stream, bool reading)
        : m_Stream(stream), m_Reading(reading), m_NewState(nullptr), m_Previous(nullptr), m_PreviousLength(0)
    {
    }
    ValuePacker(RakNet::BitStream& stream, PackedState* newState, const unsigned char* previousState,
                size_t previousLength, bool reading)
        : m_Stream(stream), m_Reading(reading), m_NewState(newState), m_Previous(previousState),
          m_PreviousLength(previousState != nullptr ? previousLength : 0)
    {
        // A pass usually records as much as the last one did.
        if (m_NewState != nullptr)
            m_NewState->reserve(m_NewState->size() + m_PreviousLength);
    }

    bool IsReading() const { return m_Reading; }
    bool HasChanged() const { return m_Changed; }
    bool IsOK() const { return m_OK; }
    RakNet::BitStream& GetStream() { return m_Stream; }

    // One bit, the value itself, in every mode.
    void SerializeBool(bool& value)
    {
        if (m_NewState == nullptr)
        {
            SerializePlain(value);
            return;
        }
        const bool previous = ReadPrevious<unsigned char>() != 0;
        if (m_Reading)
            Check(m_Stream.Read(value));
        else
            m_Stream.Write(value);
        if (value != previous)
            m_Changed = true;
        Append<unsigned char>(value ? 1 : 0);
    }
    void SerializeChar(char& value) { SerializeNumber(value); }
    void SerializeShort(short& value) { SerializeNumber(value); }
    void SerializeInt(int& value) { SerializeNumber(value); }

    // Unchanged while closer than maxDelta to the last value sent (a delta
    // of 0, and a NaN, always count as changed).
    void SerializeFloat(float& value, float maxDelta = 0.0f)
    {
        if (m_NewState == nullptr)
        {
            SerializeNumber(value);
            return;
        }
        const float previous = ReadPrevious<float>();
        if (m_Reading)
        {
            bool changed = false;
            if (!Check(m_Stream.Read(changed)))
                value = previous;
            else if (changed)
            {
                if (Check(m_Stream.Read(value)))
                    m_Changed = true;
                else
                    value = previous;
            }
            else
                value = previous;
            Append(value);
            return;
        }
        if (!(std::fabs(value - previous) < maxDelta))
        {
            WriteChanged(value);
            Append(value);
            m_Changed = true;
        }
        else
        {
            m_Stream.Write0();
            Append(previous);
        }
    }
    void SerializeVector3(Vector3f& value, float maxDelta = 0.0f)
    {
        SerializeFloat(value.x, maxDelta);
        SerializeFloat(value.y, maxDelta);
        SerializeFloat(value.z, maxDelta);
    }
    void SerializeQuaternion(Quaternionf& value, float maxDelta = 0.0f)
    {
        SerializeFloat(value.x, maxDelta);
        SerializeFloat(value.y, maxDelta);
        SerializeFloat(value.z, maxDelta);
        SerializeFloat(value.w, maxDelta);
    }
    void SerializeViewID(NetworkViewID& value);
    // The kit's string encoding, at most 4096 characters. A text that does
    // not decode reads as the empty text (without state) or the previous
    // one (with state); string reads never clear ok.
    void SerializeString(std::string& value);
    // Exactly that many bytes, without state only.
    void SerializeBytes(char* buffer, int length);

    static const int kMaximumStringLength = 4096;

private:
    bool Check(bool succeeded)
    {
        if (!succeeded)
            m_OK = false;
        return succeeded;
    }

    // The change bit 1 and the value, in one write.
    template <class T>
    void WriteChanged(T value)
    {
        const unsigned bits = 8u * (unsigned)sizeof(T);
        m_Stream.WriteNumber(((uint64_t)1 << bits) | RakNet::BitStream::UnsignedBits(value), bits + 1);
    }
    template <class T>
    T ReadPrevious()
    {
        T value = T();
        if (m_ReadIndex + sizeof(T) <= m_PreviousLength)
            std::memcpy(&value, m_Previous + m_ReadIndex, sizeof(T));
        m_ReadIndex += sizeof(T);
        return value;
    }
    template <class T>
    void Append(const T& value)
    {
        m_NewState->Append(&value, sizeof(T));
    }
    void AppendViewID(const NetworkViewID& value)
    {
        Append(value.levelPrefix);
        Append(value.id);
        Append(value.type);
    }
    NetworkViewID ReadPreviousViewID()
    {
        NetworkViewID value;
        value.levelPrefix = ReadPrevious<uint32_t>();
        value.id = ReadPrevious<uint32_t>();
        value.type = ReadPrevious<uint32_t>();
        return value;
    }
    std::string ReadPreviousString();
    void AppendString(const std::string& value);

    // Char, short, int and float without a maximum delta.
    // A value without state: read, or written and counted as changed.
    template <class T>
    void SerializePlain(T& value)
    {
        if (m_Reading)
            Check(m_Stream.Read(value));
        else
        {
            m_Stream.Write(value);
            m_Changed = true;
        }
    }
    template <class T>
    void SerializeNumber(T& value)
    {
        if (m_NewState == nullptr)
        {
            SerializePlain(value);
            return;
        }
        const T previous = ReadPrevious<T>();
        if (m_Reading)
        {
            bool changed = false;
            if (!Check(m_Stream.Read(changed)) || !changed)
                value = previous;
            else if (Check(m_Stream.Read(value)))
                m_Changed = true;
            else
                value = previous;
            Append(value);
            return;
        }
        if (value != previous)
        {
            WriteChanged(value);
            Append(value);
            m_Changed = true;
        }
        else
        {
            m_Stream.Write0();
            Append(previous);
        }
    }

    RakNet::BitStream& m_Stream;
    bool m_Reading;
    PackedState* m_NewState;
    const unsigned char* m_Previous;
    size_t m_PreviousLength;
    size_t m_ReadIndex = 0;
    bool m_Changed = false;
    bool m_OK = true;
};
