#pragma once
// The engine's stream over a memory buffer: written by the kit's cooking,
// read back by its mesh creation from the start. It wraps a caller's bytes
// (their contents, not owned) or owns a buffer it grows as it is written.
#include <cstddef>
#include <cstdint>

#include "Platform/Physics/PhysicsKit.h"

class MemoryStream : public NxStream
{
public:
    // With data: reads those size bytes, the caller keeping the buffer; a
    // store first grows the stream into a buffer of its own, so the wrapped
    // bytes are never written. Without: an owned, empty buffer of size bytes.
    explicit MemoryStream(const uint8_t* data = nullptr, uint32_t size = 0);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    size_t ReadBuffer(void* data, size_t size) const override;
    uint8_t ReadByte() const override;
    uint16_t ReadWord() const override;
    uint32_t ReadDword() const override;
    float ReadFloat() const override;
    double ReadDouble() const override;
    bool StoreBuffer(const void* data, size_t size) override;
    bool StoreByte(uint8_t value) override;
    bool StoreWord(uint16_t value) override;
    bool StoreDword(uint32_t value) override;
    bool StoreFloat(float value) override;
    bool StoreDouble(double value) override;

    const uint8_t* GetBuffer() const { return m_Buffer; }
    // The contents: the bytes written (or wrapped) so far.
    uint32_t GetWritePosition() const { return m_WritePosition; }
    uint32_t GetReadPosition() const { return m_ReadPosition; }
    uint32_t GetCapacity() const { return m_Capacity; }
    bool OwnsBuffer() const { return m_OwnsBuffer; }

private:
    template<class T> T ReadValue() const
    {
        T value = 0;
        ReadBuffer(&value, sizeof(value));
        return value;
    }

    bool m_OwnsBuffer;
    mutable uint32_t m_ReadPosition;
    uint32_t m_WritePosition;
    uint32_t m_Capacity;
    uint8_t* m_Buffer;
};
