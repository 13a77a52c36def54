#pragma once
// Bit-packed vectors of compressed meshes and compressed rotation curves:
// items stored back to back at one bit width, least significant bit first
// (bit k of the stream is bit k mod 8 of byte k / 8). Three kinds: quantised
// floats over a range, unsigned integers, and unit quaternions in 32 bits.
//
// Records come from files: every reader first checks the record against
// the bytes it holds (IsReadable) and reads nothing from one that fails.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Serialize/TransferFunctions/FieldFamilyTransfers.h"

// The bytes n items of the width take.
uint64_t PackedBitVectorDataSize(uint64_t itemCount, uint32_t bitWidth);

struct PackedBitVectorFloat
{
    uint32_t m_NumItems = 0;
    float m_Range = 0.0f;
    float m_Start = 0.0f;
    uint8_t m_BitSize = 0;
    std::vector<uint8_t> m_Data;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer) { TransferPackedBitVectorFloat(*this, transfer); }

    // Quantises the values over their range at the base width, widened by
    // the range's power-of-two exponent when asked (the width stays 0-32).
    // The vector must be fresh.
    void Pack(const float* values, uint32_t count, int baseWidth, bool widen);
    // Items [first, first + count) into out; a count of -1 means all items
    // from first. A zero-width vector, or one over a range of 0, gives its
    // start value. False, with nothing written, for an unreadable record or
    // items it does not hold.
    bool Unpack(float* out, uint32_t firstItem = 0, int64_t count = -1) const;
    bool IsReadable() const;
};

struct PackedBitVectorInt
{
    uint32_t m_NumItems = 0;
    uint8_t m_BitSize = 0;
    std::vector<uint8_t> m_Data;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer) { TransferPackedBitVectorInt(*this, transfer); }

    // At the width of the largest value. The vector must be fresh.
    void Pack(const uint32_t* values, uint32_t count);
    void Pack(const uint16_t* values, uint32_t count);
    // Every item, from item 0; false, with nothing written, for an unreadable record.
    bool Unpack(uint32_t* out) const;
    bool Unpack(uint16_t* out) const;
    bool IsReadable() const;
};

struct PackedBitVectorQuat
{
    uint32_t m_NumItems = 0;
    std::vector<uint8_t> m_Data;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer) { TransferPackedBitVectorPlain(*this, transfer); }

    // The vector must be fresh.
    void Pack(const Quaternionf* values, uint32_t count);
    // Every item; false, with nothing written, for an unreadable record.
    bool Unpack(Quaternionf* out) const;
    bool IsReadable() const;
};
