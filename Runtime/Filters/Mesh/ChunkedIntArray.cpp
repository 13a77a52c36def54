/*
 * Stores 32-bit values in a chain of malloc'd chunks, with new values going into the last chunk
 * alone. A running byte total counts the values and sizes the contiguous copy, which walks the
 * chain from the first chunk and so keeps the order of the appends. The destructor frees the chain
 * and the last copy made.
 */
#include "Runtime/Filters/Mesh/ChunkedIntArray.h"

#include <cstdlib>
#include <cstring>

ChunkedIntArray::Chunk* ChunkedIntArray::NewChunk(uint32_t capacityBytes)
{
    Chunk* chunk = static_cast<Chunk*>(std::malloc(sizeof(Chunk)));
    if (chunk == nullptr)
        return nullptr;
    chunk->data = static_cast<uint8_t*>(std::malloc(capacityBytes));
    // malloc may answer a request for 0 bytes with null, so null is a failure only when bytes were
    // asked for.
    if (chunk->data == nullptr && capacityBytes != 0)
    {
        std::free(chunk);
        return nullptr;
    }
    chunk->usedBytes = 0;
    chunk->capacityBytes = capacityBytes;
    chunk->next = nullptr;
    return chunk;
}

ChunkedIntArray::ChunkedIntArray(uint32_t firstChunkBytes)
    : m_First(NewChunk(firstChunkBytes))
    , m_Current(m_First)
    , m_TotalBytes(0)
    , m_Copy(nullptr)
{
}

ChunkedIntArray::~ChunkedIntArray()
{
    for (Chunk* chunk = m_First; chunk != nullptr;)
    {
        Chunk* next = chunk->next;
        std::free(chunk->data);
        std::free(chunk);
        chunk = next;
    }
    std::free(m_Copy);
}

bool ChunkedIntArray::Append(uint32_t value)
{
    if (m_Current == nullptr)
        return false;
    // A value is not split between chunks: a first chunk of 10 bytes takes two values, its last 2
    // bytes stay unused, and the next chunk gets 20 bytes.
    if (m_Current->capacityBytes - m_Current->usedBytes < sizeof(value))
    {
        const uint32_t capacity = m_Current->capacityBytes != 0 ? m_Current->capacityBytes * 2 : 64;
        Chunk* chunk = NewChunk(capacity);
        if (chunk == nullptr)
            return false;
        m_Current->next = chunk;
        m_Current = chunk;
    }
    std::memcpy(m_Current->data + m_Current->usedBytes, &value, sizeof(value));
    m_Current->usedBytes += sizeof(value);
    m_TotalBytes += sizeof(value);
    return true;
}

const uint32_t* ChunkedIntArray::MakeContiguousCopy()
{
    // The old copy goes first, so a pointer from an earlier call is dead even when this call
    // returns null.
    std::free(m_Copy);
    m_Copy = nullptr;
    if (m_TotalBytes == 0)
        return nullptr;
    m_Copy = static_cast<uint32_t*>(std::malloc(m_TotalBytes));
    if (m_Copy == nullptr)
        return nullptr;
    uint8_t* out = reinterpret_cast<uint8_t*>(m_Copy);
    for (const Chunk* chunk = m_First; chunk != nullptr; chunk = chunk->next)
    {
        // An empty chunk may have null data, which memcpy must not be given even for 0 bytes.
        if (chunk->usedBytes == 0)
            continue;
        std::memcpy(out, chunk->data, chunk->usedBytes);
        out += chunk->usedBytes;
    }
    return m_Copy;
}
