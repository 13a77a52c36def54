#pragma once
// The allocator interface objects are created through, the malloc/free
// default, and the standard-library adapter that lets containers use either.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

class BaseAllocator
{
public:
    virtual ~BaseAllocator() {}

    virtual void* Allocate(size_t size) = 0;
    virtual void Deallocate(void* p) = 0;
    // Should a container's request for elementCount elements of elementSize
    // bytes bypass this allocator and go to the default heap?
    virtual bool UsesDefaultHeap(size_t elementCount, size_t elementSize) = 0;
    // Did this allocator hand out p (a block of size bytes)?
    virtual bool Owns(const void* p, size_t size) = 0;
};

class ZorvaDefaultAllocator : public BaseAllocator
{
public:
    void* Allocate(size_t size) override { return std::malloc(size); }
    void Deallocate(void* p) override { std::free(p); }
    bool UsesDefaultHeap(size_t, size_t) override { return false; }
    bool Owns(const void*, size_t) override { return true; }
};

// The one default allocator; the class registry uses it when it is given none.
// It lives until the process exits.
ZorvaDefaultAllocator& GetDefaultAllocator();

// A standard-library allocator bound to a BaseAllocator. A request the
// allocator sends to the default heap is served by malloc; each release asks
// the allocator whether it owns the pointer and frees what it does not.
// Asking on every release, rather than only after this adapter saw a heap
// request, keeps that right when containers hand storage between adapter
// copies (standard containers swap storage between copies that compare equal).
template<class T>
class BaseAllocatorAdapter
{
public:
    typedef T value_type;

    explicit BaseAllocatorAdapter(BaseAllocator* allocator) : m_Allocator(allocator) {}
    template<class U>
    BaseAllocatorAdapter(const BaseAllocatorAdapter<U>& other) : m_Allocator(other.GetAllocator()) {}

    T* allocate(size_t count)
    {
        if (count > size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        void* p;
        if (m_Allocator->UsesDefaultHeap(count, sizeof(T)))
            p = std::malloc(count * sizeof(T));
        else
            p = m_Allocator->Allocate(count * sizeof(T));
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }

    void deallocate(T* p, size_t count)
    {
        if (m_Allocator->Owns(p, count * sizeof(T)))
            m_Allocator->Deallocate(p);
        else
            std::free(p);
    }

    BaseAllocator* GetAllocator() const { return m_Allocator; }

private:
    BaseAllocator* m_Allocator;
};

template<class T, class U>
bool operator==(const BaseAllocatorAdapter<T>& a, const BaseAllocatorAdapter<U>& b)
{
    return a.GetAllocator() == b.GetAllocator();
}

template<class T, class U>
bool operator!=(const BaseAllocatorAdapter<T>& a, const BaseAllocatorAdapter<U>& b)
{
    return !(a == b);
}
