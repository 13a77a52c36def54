#pragma once
// The engine's stream over a growable memory buffer: written by the kit's
// cooking, read back by its mesh creation from the start.
#include <cstdint>
#include <vector>

#include "Platform/Physics/PhysicsKit.h"

class MemoryStream : public NxStream
{
public:
    void StoreBuffer(const void* data, size_t size) override;
    size_t ReadBuffer(void* data, size_t size) const override;

    const std::vector<uint8_t>& GetData() const { return m_Data; }
    // Reading starts again from the first byte.
    void Rewind() { m_ReadPosition = 0; }

private:
    std::vector<uint8_t> m_Data;
    mutable size_t m_ReadPosition = 0;
};
