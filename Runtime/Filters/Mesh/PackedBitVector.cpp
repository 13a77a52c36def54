#include "Runtime/Filters/Mesh/PackedBitVector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the bit stream is read in little-endian words");

namespace
{
// The quaternion kind's fixed layout: a 3-bit header, then 9 and two times 10 bits.
const uint32_t kQuatHeaderBits = 3;
const uint32_t kQuatItemBytes = 4;

inline uint32_t LowBitsMask(uint32_t width)
{
    return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1u;
}

// Items are ORed into zeroed bytes, split across byte boundaries low bits first.
class BitWriter
{
public:
    explicit BitWriter(std::vector<uint8_t>& data) : m_Data(data.data()), m_BitPosition(0) {}

    void Write(uint32_t value, uint32_t width)
    {
        value &= LowBitsMask(width);
        while (width > 0)
        {
            const uint32_t offset = (uint32_t)(m_BitPosition & 7);
            const uint32_t bits = std::min(8u - offset, width);
            m_Data[m_BitPosition >> 3] |= (uint8_t)((value & LowBitsMask(bits)) << offset);
            value >>= bits;
            width -= bits;
            m_BitPosition += bits;
        }
    }

private:
    uint8_t* m_Data;
    uint64_t m_BitPosition;
};

// The same stream read back in 64-bit windows: any item of up to 32 bits,
// at any bit offset, lies within one window.
class BitReader
{
public:
    BitReader(const std::vector<uint8_t>& data, uint64_t bitPosition)
        : m_Data(data.data()), m_Size(data.size()), m_BitPosition(bitPosition)
    {
    }

    uint32_t Read(uint32_t width)
    {
        const uint64_t byte = m_BitPosition >> 3;
        const uint32_t shift = (uint32_t)(m_BitPosition & 7);
        uint64_t window = 0;
        if (byte + 8 <= m_Size)
            std::memcpy(&window, m_Data + byte, 8);
        else if (byte < m_Size)
            std::memcpy(&window, m_Data + byte, (size_t)(m_Size - byte));
        m_BitPosition += width;
        return (uint32_t)(window >> shift) & LowBitsMask(width);
    }

private:
    const uint8_t* m_Data;
    uint64_t m_Size;
    uint64_t m_BitPosition;
};

// The bit length of the largest value: the width its values need.
uint32_t WidthOfLargest(uint32_t largest)
{
    return largest == 0 ? 0u : 32u - (uint32_t)__builtin_clz(largest);
}

template<class Value>
void PackIntegers(PackedBitVectorInt& vector, const Value* values, uint32_t count)
{
    uint32_t largest = 0;
    for (uint32_t i = 0; i < count; ++i)
        largest = std::max<uint32_t>(largest, values[i]);
    vector.m_NumItems = count;
    vector.m_BitSize = (uint8_t)WidthOfLargest(largest);
    vector.m_Data.assign((size_t)PackedBitVectorDataSize(count, vector.m_BitSize), 0);
    BitWriter writer(vector.m_Data);
    for (uint32_t i = 0; i < count; ++i)
        writer.Write(values[i], vector.m_BitSize);
}

template<class Value>
bool UnpackIntegers(const PackedBitVectorInt& vector, Value* out)
{
    if (!vector.IsReadable())
        return false;
    BitReader reader(vector.m_Data, 0);
    for (uint32_t i = 0; i < vector.m_NumItems; ++i)
        out[i] = (Value)reader.Read(vector.m_BitSize);
    return true;
}

// trunc(clamp((c + 1) / 2, 0, 1) x (2^bits - 1)); a NaN component counts as -1.
uint32_t QuantizeComponent(float c, uint32_t bits)
{
    float t = (c + 1.0f) * 0.5f;
    if (!(t >= 0.0f))
        t = 0.0f;
    if (t > 1.0f)
        t = 1.0f;
    return (uint32_t)(t * (float)LowBitsMask(bits));
}
} // namespace

uint64_t PackedBitVectorDataSize(uint64_t itemCount, uint32_t bitWidth)
{
    return (itemCount * bitWidth + 7) / 8;
}

// ---------------------------------------------------------------- quantised floats

void PackedBitVectorFloat::Pack(const float* values, uint32_t count, int baseWidth, bool widen)
{
    float largest = -std::numeric_limits<float>::infinity();
    float smallest = std::numeric_limits<float>::infinity();
    for (uint32_t i = 0; i < count; ++i)
    {
        if (largest < values[i])
            largest = values[i];
        if (smallest > values[i])
            smallest = values[i];
    }
    m_Range = largest - smallest;
    m_Start = smallest;
    m_NumItems = count;

    int width = baseWidth;
    if (widen)
    {
        // A range of 0 (every value the same) or none has no exponent: the
        // values are all the start value, stored in no bits.
        const float exponent = std::ceil(std::log2(m_Range));
        if (std::isnan(exponent) || exponent < -64.0f)
            width = 0;
        else if (exponent > 64.0f)
            width = 32;
        else
            width = baseWidth + (int)exponent;
    }
    width = std::min(std::max(width, 0), 32);
    m_BitSize = (uint8_t)width;
    m_Data.assign((size_t)PackedBitVectorDataSize(count, (uint32_t)width), 0);

    const float inverseRange = 1.0f / m_Range;
    const uint32_t largestItem = LowBitsMask((uint32_t)width);
    const float scale = (float)largestItem;
    BitWriter writer(m_Data);
    for (uint32_t i = 0; i < count; ++i)
    {
        float t = (values[i] - m_Start) * inverseRange;
        // Below 0, and the 0 x infinity of a range of 0, quantise to 0.
        if (!(t >= 0.0f))
            t = 0.0f;
        if (t > 1.0f)
            t = 1.0f;
        const float scaled = t * scale;
        // Widths above 24 bits round the largest item up in single precision.
        const uint32_t item = scaled >= 4294967295.0f ? largestItem : std::min((uint32_t)scaled, largestItem);
        writer.Write(item, (uint32_t)width);
    }
}

bool PackedBitVectorFloat::IsReadable() const
{
    return m_BitSize <= 32 && PackedBitVectorDataSize(m_NumItems, m_BitSize) <= m_Data.size();
}

bool PackedBitVectorFloat::Unpack(float* out, uint32_t firstItem, int64_t count) const
{
    if (!IsReadable() || firstItem > m_NumItems)
        return false;
    const uint64_t items = count < 0 ? uint64_t(m_NumItems - firstItem) : uint64_t(count);
    if (firstItem + items > m_NumItems)
        return false;
    const uint32_t width = m_BitSize;
    if (width == 0 || m_Range == 0.0f)
    {
        std::fill(out, out + items, m_Start);
        return true;
    }
    const float divisor = (float)LowBitsMask(width) * (1.0f / m_Range);
    BitReader reader(m_Data, uint64_t(firstItem) * width);
    for (uint64_t i = 0; i < items; ++i)
        out[i] = (float)reader.Read(width) / divisor + m_Start;
    return true;
}

// ---------------------------------------------------------------- integers

void PackedBitVectorInt::Pack(const uint32_t* values, uint32_t count)
{
    PackIntegers(*this, values, count);
}

void PackedBitVectorInt::Pack(const uint16_t* values, uint32_t count)
{
    PackIntegers(*this, values, count);
}

bool PackedBitVectorInt::IsReadable() const
{
    return m_BitSize <= 32 && PackedBitVectorDataSize(m_NumItems, m_BitSize) <= m_Data.size();
}

bool PackedBitVectorInt::Unpack(uint32_t* out) const
{
    return UnpackIntegers(*this, out);
}

bool PackedBitVectorInt::Unpack(uint16_t* out) const
{
    return UnpackIntegers(*this, out);
}

// ---------------------------------------------------------------- quaternions

void PackedBitVectorQuat::Pack(const Quaternionf* values, uint32_t count)
{
    m_NumItems = count;
    m_Data.assign(size_t(count) * kQuatItemBytes, 0);
    BitWriter writer(m_Data);
    for (uint32_t i = 0; i < count; ++i)
    {
        const float c[4] = { values[i].x, values[i].y, values[i].z, values[i].w };
        // The largest component is dropped; ties keep the earlier one.
        uint32_t dropped = 0;
        for (uint32_t j = 1; j < 4; ++j)
            if (std::fabs(c[j]) > std::fabs(c[dropped]))
                dropped = j;
        const uint32_t header = dropped | (c[dropped] < 0.0f ? 4u : 0u);
        writer.Write(header, kQuatHeaderBits);
        for (uint32_t j = 0; j < 4; ++j)
        {
            if (j == dropped)
                continue;
            const uint32_t bits = j == (dropped + 1) % 4 ? 9u : 10u;
            writer.Write(QuantizeComponent(c[j], bits), bits);
        }
    }
}

bool PackedBitVectorQuat::IsReadable() const
{
    return uint64_t(m_NumItems) * kQuatItemBytes <= m_Data.size();
}

namespace
{
// Every value a 9- or 10-bit component can decode to, each computed as the
// format gives it: q / ((2^bits - 1) x 0.5) - 1 in double precision, stored
// as a float.
struct QuatComponentTables
{
    float nine[512];
    float ten[1024];
    QuatComponentTables()
    {
        for (uint32_t q = 0; q < 512; ++q)
            nine[q] = (float)(q / (511.0 * 0.5) - 1.0);
        for (uint32_t q = 0; q < 1024; ++q)
            ten[q] = (float)(q / (1023.0 * 0.5) - 1.0);
    }
};

const QuatComponentTables& GetQuatComponentTables()
{
    static const QuatComponentTables tables;
    return tables;
}

// One item whose dropped component is known: the three others in x, y, z,
// w order after the header, the one after the dropped component in 9 bits.
template<uint32_t dropped>
inline Quaternionf DecodeQuatItem(uint32_t word, const QuatComponentTables& tables)
{
    float c[4];
    uint32_t bits = word >> kQuatHeaderBits;
    float sum = 0.0f;
    for (uint32_t j = 0; j < 4; ++j)
    {
        if (j == dropped)
            continue;
        const bool nine = j == ((dropped + 1) & 3);
        const float value = nine ? tables.nine[bits & 511] : tables.ten[bits & 1023];
        bits >>= nine ? 9 : 10;
        c[j] = value;
        sum += value * value;
    }
    // Damaged data may give three components longer than a unit vector.
    const float last = std::sqrt(std::max(0.0f, 1.0f - sum));
    c[dropped] = (word & 4) ? -last : last;
    return Quaternionf(c[0], c[1], c[2], c[3]);
}
} // namespace

bool PackedBitVectorQuat::Unpack(Quaternionf* out) const
{
    if (!IsReadable())
        return false;
    const QuatComponentTables& tables = GetQuatComponentTables();
    const uint8_t* data = m_Data.data();
    // Every item is one whole little-endian word.
    for (uint32_t i = 0; i < m_NumItems; ++i)
    {
        uint32_t word;
        std::memcpy(&word, data + size_t(i) * kQuatItemBytes, sizeof(word));
        switch (word & 3)
        {
        case 0: out[i] = DecodeQuatItem<0>(word, tables); break;
        case 1: out[i] = DecodeQuatItem<1>(word, tables); break;
        case 2: out[i] = DecodeQuatItem<2>(word, tables); break;
        default: out[i] = DecodeQuatItem<3>(word, tables); break;
        }
    }
    return true;
}
