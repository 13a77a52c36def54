#pragma once
// An array of 32-bit values that grows in linked chunks, each twice the
// size of the one before, so an append never moves earlier values; one
// contiguous copy is made on request.
#include <cstdint>

class ChunkedIntArray
{
public:
    explicit ChunkedIntArray(uint32_t firstChunkBytes);
    ~ChunkedIntArray();
    ChunkedIntArray(const ChunkedIntArray&) = delete;
    ChunkedIntArray& operator=(const ChunkedIntArray&) = delete;

    // False when a new chunk cannot be allocated; the array is unchanged then.
    bool Append(uint32_t value);
    uint32_t GetCount() const { return m_TotalBytes / 4; }
    // Every value in order, in memory the array owns until the next copy or
    // its destruction; null when the array is empty or the copy cannot be
    // allocated.
    const uint32_t* MakeContiguousCopy();

private:
    struct Chunk
    {
        uint8_t* data;
        uint32_t usedBytes;
        uint32_t capacityBytes;
        Chunk* next;
    };
    static Chunk* NewChunk(uint32_t capacityBytes);

    Chunk* m_First;
    Chunk* m_Current;
    uint32_t m_TotalBytes;
    uint32_t* m_Copy;
};
