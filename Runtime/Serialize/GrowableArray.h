#pragma once
// The engine's one container of its own: keyframes and raw byte data. Its
// bytes may lie in memory it does not own (a resource image); bit 31 of the
// capacity word marks that, and the array then never frees or writes them
// until it has moved them into memory of its own.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

template<class T>
class GrowableArray
{
    static_assert(std::is_trivially_copyable<T>::value, "GrowableArray holds plain records");

public:
    typedef T value_type;

    enum : uint32_t { kNotOwnedBit = 0x80000000u, kCapacityMask = 0x7FFFFFFFu };

    GrowableArray() : m_Data(nullptr), m_Size(0), m_Capacity(0) {}
    ~GrowableArray() { Free(); }
    GrowableArray(const GrowableArray& other) : m_Data(nullptr), m_Size(0), m_Capacity(0) { Assign(other.begin(), other.end()); }
    GrowableArray& operator=(const GrowableArray& other)
    {
        if (this != &other)
            Assign(other.begin(), other.end());
        return *this;
    }

    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    T* begin() { return m_Data; }
    T* end() { return m_Data + m_Size; }
    const T* begin() const { return m_Data; }
    const T* end() const { return m_Data + m_Size; }
    uint32_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    T& operator[](uint32_t i) { return m_Data[i]; }
    const T& operator[](uint32_t i) const { return m_Data[i]; }

    uint32_t capacity() const { return m_Capacity & kCapacityMask; }
    bool OwnsData() const { return (m_Capacity & kNotOwnedBit) == 0; }

    void reserve(uint32_t n)
    {
        if (capacity() >= n)
            return;
        if (OwnsData())
            Reallocate(n);
        else
            MoveToOwnedMemory(n);
    }

    void resize(uint32_t n, const T& fill = T())
    {
        const uint32_t oldSize = m_Size;
        resize_uninitialized(n);
        for (uint32_t i = oldSize; i < n; ++i)
            m_Data[i] = fill;
    }

    // Grows without writing the new elements, for callers that fill them at once.
    void resize_uninitialized(uint32_t n)
    {
        // Foreign bytes are never written: an array over them counts as
        // full, so growing it first copies them into memory of its own.
        if (!OwnsData() && n > m_Size)
            MoveToOwnedMemory(n);
        else if (n > capacity())
            reserve(n);
        m_Size = n;
    }

    void clear() { m_Size = 0; }

    void Assign(const T* first, const T* last)
    {
        const uint32_t n = static_cast<uint32_t>(last - first);
        if (!OwnsData())
        {
            m_Data = nullptr;
            m_Capacity = 0;
        }
        m_Size = 0;
        reserve(n);
        if (n > 0)
            std::memmove(m_Data, first, n * sizeof(T));
        m_Size = n;
    }

    // Refers to elements this array does not own (a resource image's bytes).
    void AssignExternal(T* first, uint32_t count)
    {
        Free();
        m_Data = first;
        m_Size = count;
        m_Capacity = (count & kCapacityMask) | kNotOwnedBit;
    }

    void Free()
    {
        if (OwnsData())
            std::free(m_Data);
        m_Data = nullptr;
        m_Size = 0;
        m_Capacity = 0;
    }

private:
    void MoveToOwnedMemory(uint32_t n)
    {
        T* owned = Allocate(n);
        if (m_Size > 0)
            std::memcpy(owned, m_Data, m_Size * sizeof(T));
        m_Data = owned;
        m_Capacity = n;
    }

    static T* Allocate(uint32_t n)
    {
        void* p = std::malloc(static_cast<size_t>(n == 0 ? 1 : n) * sizeof(T));
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }

    void Reallocate(uint32_t n)
    {
        void* p = std::realloc(m_Data, static_cast<size_t>(n == 0 ? 1 : n) * sizeof(T));
        if (p == nullptr)
            throw std::bad_alloc();
        m_Data = static_cast<T*>(p);
        m_Capacity = n;
    }

    T* m_Data;
    uint32_t m_Size;
    uint32_t m_Capacity;
};
