#pragma once
// One value at a time over the kit's bit stream, written or read, and
// optionally delta-compressed against the state recorded by the previous
// pass: a changed value costs a 1 bit and the value, an unchanged one a 0
// bit. Every value serialised in a pass with state is appended to the new
// state in host form (bool and char 1 byte, short 2, int and float 4, view
// IDs 12, strings a 32-bit length and the bytes), which the next pass
// compares against. Packers live on their user's stack, on the main thread.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/Network/BitStream.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Network/NetworkViewID.h"

class ValuePacker
{
public:
    ValuePacker(RakNet::BitStream& stream, bool reading)
        : m_Stream(stream), m_Reading(reading), m_NewState(nullptr), m_Previous(nullptr), m_PreviousLength(0)
    {
    }
    ValuePacker(RakNet::BitStream& stream, std::vector<unsigned char>* newState, const unsigned char* previousState,
                size_t previousLength, bool reading)
        : m_Stream(stream), m_Reading(reading), m_NewState(newState), m_Previous(previousState),
          m_PreviousLength(previousState != nullptr ? previousLength : 0)
    {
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
            m_Stream.Write1();
            m_Stream.Write(value);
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
        const size_t at = m_NewState->size();
        m_NewState->resize(at + sizeof(T));
        std::memcpy(m_NewState->data() + at, &value, sizeof(T));
        m_WriteIndex += sizeof(T);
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
            m_Stream.Write1();
            m_Stream.Write(value);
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
    std::vector<unsigned char>* m_NewState;
    const unsigned char* m_Previous;
    size_t m_PreviousLength;
    size_t m_ReadIndex = 0;
    size_t m_WriteIndex = 0;
    bool m_Changed = false;
    bool m_OK = true;
};
