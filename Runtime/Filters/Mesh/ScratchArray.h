#pragma once
// Working memory of the strip builder: arrays of plain values whose memory
// comes from the store of reusable blocks, so building strips for mesh
// after mesh does not page-fault the same megabytes in again each time.
// Elements are not initialised.
#include <cstddef>
#include <type_traits>
#include <utility>

#include "Runtime/Utilities/ReusableBlocks.h"

template<class T>
class ScratchArray
{
    static_assert(std::is_trivially_copyable<T>::value && std::is_trivially_destructible<T>::value,
                  "scratch arrays hold plain values");

public:
    ScratchArray() : m_Data(nullptr), m_Count(0) {}
    ~ScratchArray() { Release(); }
    ScratchArray(const ScratchArray&) = delete;
    ScratchArray& operator=(const ScratchArray&) = delete;

    // Room for count elements, the old ones dropped; false when memory runs out.
    bool Allocate(size_t count)
    {
        Release();
        if (count == 0)
            return true;
        if (count > size_t(-1) / sizeof(T))
            return false;
        m_Data = static_cast<T*>(AllocateReusableBlock(count * sizeof(T)));
        if (m_Data == nullptr)
            return false;
        m_Count = count;
        return true;
    }
    void Release()
    {
        ReleaseReusableBlock(m_Data, m_Count * sizeof(T));
        m_Data = nullptr;
        m_Count = 0;
    }
    void Swap(ScratchArray& other)
    {
        std::swap(m_Data, other.m_Data);
        std::swap(m_Count, other.m_Count);
    }

    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    size_t size() const { return m_Count; }
    T& operator[](size_t i) { return m_Data[i]; }
    const T& operator[](size_t i) const { return m_Data[i]; }

private:
    T* m_Data;
    size_t m_Count;
};
