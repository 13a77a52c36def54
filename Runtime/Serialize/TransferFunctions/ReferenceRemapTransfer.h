#pragma once
// The remap transfer: every object reference goes to a GenerateIDFunctor,
// which may give it a new instance ID; fields without references do nothing.
#include <vector>

#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/BaseAllocator.h"

// Scratch memory of the current frame (the main thread's frame arena),
// released when the frame ends.
BaseAllocator* GetFrameScratchAllocator();

class GenerateIDFunctor
{
public:
    virtual ~GenerateIDFunctor() {}
    // The ID the reference should hold from now on; metaFlags are the
    // accumulated meta flags of the fields around the reference.
    virtual int GenerateInstanceID(int oldInstanceID, int metaFlags) = 0;
};

class ReferenceRemapTransfer
{
public:
    // With writeBack the functor's answer replaces each reference.
    ReferenceRemapTransfer(GenerateIDFunctor* functor, int options, bool writeBack);

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsBuildingTypeTree() { return false; }
    static constexpr bool IsRemapping() { return true; }
    int GetOptions() const { return m_Options; }
    bool IsWritingBack() const { return m_WriteBack; }
    int GetCurrentFlags() const { return m_CurrentFlags; }

    void PushFlags(int flags);
    void PopFlags();
    void Align() {}
    void SetVersion(int) {}

    template<class T> void Transfer(T& data, const char*, int metaFlags = 0)
    {
        if constexpr (SerializeTraits<T>::kMightContainReferences)
        {
            if (metaFlags != 0)
                PushFlags(metaFlags);
            SerializeTraits<T>::Transfer(data, *this);
            if (metaFlags != 0)
                PopFlags();
        }
    }

    template<class T> void Transfer(PPtr<T>& data, const char*, int metaFlags = 0)
    {
        if (metaFlags != 0)
            PushFlags(metaFlags);
        const int newID = m_Functor->GenerateInstanceID(data.GetInstanceID(), m_CurrentFlags);
        if (m_WriteBack)
            data.SetInstanceID(newID);
        if (metaFlags != 0)
            PopFlags();
    }

    void Transfer(TypelessData&, const char*, int = 0) {}

    template<class T> void TransferBasicData(T&) {}

    template<class Container> void TransferSTLStyleArray(Container& data)
    {
        for (typename Container::value_type& element : data)
            Transfer(element, "data");
    }

    template<class Map> void TransferSTLStyleMap(Map& data)
    {
        typedef typename Map::key_type Key;
        if constexpr (SerializeTraits<Key>::kMightContainReferences)
        {
            // Keys cannot change in place: the map is rebuilt from remapped pairs.
            Map remapped;
            for (typename Map::value_type& element : data)
            {
                std::pair<Key, typename Map::mapped_type> pair(element.first, element.second);
                Transfer(pair, "data");
                remapped.insert(std::move(pair));
            }
            if (m_WriteBack)
                data.swap(remapped);
        }
        else
        {
            for (typename Map::value_type& element : data)
                Transfer(element.second, "second");
        }
    }

    template<class Set> void TransferSTLStyleSet(Set& data)
    {
        typedef typename Set::key_type Key;
        Set remapped;
        for (const Key& element : data)
        {
            Key copy = element;
            Transfer(copy, "data");
            remapped.insert(std::move(copy));
        }
        if (m_WriteBack)
            data.swap(remapped);
    }

private:
    GenerateIDFunctor* m_Functor;
    // Accumulated meta flags, 0 at the bottom; scratch memory of the frame.
    std::vector<int, BaseAllocatorAdapter<int> > m_FlagStack;
    int m_CurrentFlags;
    int m_Options;
    bool m_WriteBack;
};
