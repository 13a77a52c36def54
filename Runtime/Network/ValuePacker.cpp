/*
 * Serialises view IDs, strings and raw bytes, the first two optionally as deltas. With a new
 * state, a call takes its earlier value from the previous state, compares, and appends the value
 * that the next pass will compare against. The previous state holds no field names, so successive
 * passes must serialise the same values in the same order.
 */
#include "Runtime/Network/ValuePacker.h"

#include "Platform/Network/StringCompressor.h"

void ValuePacker::SerializeViewID(NetworkViewID& value)
{
    if (m_NewState == nullptr)
    {
        if (m_Reading)
            Check(NetworkViewID::Read(m_Stream, value));
        else
        {
            // An ID the compact form cannot hold leaves the packer not ok.
            Check(NetworkViewID::Write(value, m_Stream));
            m_Changed = true;
        }
        return;
    }
    const NetworkViewID previous = ReadPreviousViewID();
    if (m_Reading)
    {
        bool changed = false;
        if (!Check(m_Stream.Read(changed)) || !changed)
            value = previous;
        else if (Check(NetworkViewID::Read(m_Stream, value)))
            m_Changed = true;
        else
            value = previous;
        // Appended even after a failed read, which keeps the fields that follow at their expected
        // offsets in the next pass.
        AppendViewID(value);
        return;
    }
    if (value != previous && value.IsWritable())
    {
        m_Stream.Write1();
        NetworkViewID::Write(value, m_Stream);
        AppendViewID(value);
        m_Changed = true;
    }
    else
    {
        // Both an unchanged ID and an unwritable one get here, and only the unwritable one clears
        // ok. Recording the previous ID keeps the state in step with the 0 bit, which tells the
        // reader to keep its old value.
        Check(value == previous);
        m_Stream.Write0();
        AppendViewID(previous);
    }
}

std::string ValuePacker::ReadPreviousString()
{
    if (m_ReadIndex + 4 > m_PreviousLength)
        return std::string();
    uint32_t length = 0;
    std::memcpy(&length, m_Previous + m_ReadIndex, 4);
    const size_t start = m_ReadIndex + 4;
    m_ReadIndex = start + length;
    // The check above ensures that start is within the previous state, so this subtraction cannot
    // wrap, whereas start + length could pass the end.
    if (length > m_PreviousLength - start)
        return std::string();
    return std::string(reinterpret_cast<const char*>(m_Previous) + start, length);
}

void ValuePacker::AppendString(const std::string& value)
{
    Append((uint32_t)value.size());
    m_NewState->Append(value.data(), value.size());
}

void ValuePacker::SerializeString(std::string& value)
{
    RakNet::StringCompressor& compressor = *RakNet::StringCompressor::Instance();
    if (m_NewState == nullptr)
    {
        if (m_Reading)
            compressor.DecodeString(&value, kMaximumStringLength, &m_Stream);
        else
        {
            compressor.EncodeString(value, kMaximumStringLength, &m_Stream);
            m_Changed = true;
        }
        return;
    }
    const std::string previous = ReadPreviousString();
    if (m_Reading)
    {
        bool changed = false;
        // The text is decoded only after a 1 bit, since after a 0 bit the stream already holds the
        // next value.
        if (m_Stream.Read(changed) && changed && compressor.DecodeString(&value, kMaximumStringLength, &m_Stream))
            m_Changed = true;
        else
            value = previous;
        AppendString(value);
        return;
    }
    if (value != previous)
    {
        m_Stream.Write1();
        compressor.EncodeString(value, kMaximumStringLength, &m_Stream);
        AppendString(value);
        m_Changed = true;
    }
    else
    {
        m_Stream.Write0();
        AppendString(previous);
    }
}

void ValuePacker::SerializeBytes(char* buffer, int length)
{
    // A negative length would turn into a huge unsigned count in the casts below.
    if (length <= 0)
        return;
    if (m_Reading)
        Check(m_Stream.Read(buffer, (unsigned)length));
    else
    {
        m_Stream.Write(buffer, (unsigned)length);
        m_Changed = true;
    }
}
