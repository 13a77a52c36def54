#pragma once
// The write transfer: every field's bytes, in native (little-endian) order,
// appended to a block cache. No tags, no names.
#include <cstdint>

#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/SerializeTraits.h"

// Converts references for a writer whose file the persistent manager does
// not know (a file being built); without one the persistent manager converts.
class LocalIdentifierMapper
{
public:
    virtual ~LocalIdentifierMapper() {}
    virtual void InstanceIDToLocalIdentifier(int instanceID, int& fileID, int& pathID) = 0;
};

class BinaryStreamWriter
{
public:
    explicit BinaryStreamWriter(int options, LocalIdentifierMapper* mapper = nullptr);

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return true; }
    static constexpr bool IsBuildingTypeTree() { return false; }
    static constexpr bool IsRemapping() { return false; }
    int GetOptions() const { return m_Options; }

    // Starts writing at position 0 of the cache.
    void Init(CacheBase& cache) { m_Cache.Init(cache); }
    // Ends writing; see CachedBlockWriter::CompleteWriting.
    bool CompleteWriting(std::uint64_t* finalPosition = nullptr) { return m_Cache.CompleteWriting(finalPosition); }
    std::uint64_t GetPosition() const { return m_Cache.GetPosition(); }

    void Write(const void* source, size_t n) { m_Cache.Write(source, n); }
    template<class T> void Write(const T& value) { m_Cache.Write(&value, sizeof(T)); }
    // Bytes followed by Align.
    void WriteBytes(const void* source, size_t n);
    // Zero bytes up to the next multiple of 4.
    void Align();
    void SetVersion(int) {}

    template<class T> void Transfer(T& data, const char*, int = 0)
    {
        // A plain record's memory bytes are its stream bytes.
        if constexpr (SerializeTraits<T>::kIsPlainRecord && !SerializeTraits<T>::kIsBasicType)
            m_Cache.Write(&data, sizeof(T));
        else
            SerializeTraits<T>::Transfer(data, *this);
    }

    template<class T> void Transfer(PPtr<T>& data, const char*, int = 0) { WriteReference(data.GetInstanceID()); }

    void Transfer(TypelessData& data, const char*, int = 0);

    template<class T> void TransferBasicData(T& data) { m_Cache.Write(&data, sizeof(T)); }

    template<class Container> void TransferSTLStyleArray(Container& data)
    {
        const int32_t size = static_cast<int32_t>(data.size());
        Write(size);
        if constexpr (ArrayBulkCopy<Container>::value)
        {
            if (size > 0)
                m_Cache.Write(&*data.begin(), static_cast<size_t>(size) * sizeof(typename Container::value_type));
        }
        else
        {
            for (typename Container::value_type& element : data)
                Transfer(element, "data");
        }
    }

    template<class Map> void TransferSTLStyleMap(Map& data)
    {
        Write(static_cast<int32_t>(data.size()));
        for (typename Map::value_type& element : data)
        {
            Transfer(const_cast<typename Map::key_type&>(element.first), "first");
            Transfer(element.second, "second");
        }
    }

    template<class Set> void TransferSTLStyleSet(Set& data)
    {
        Write(static_cast<int32_t>(data.size()));
        for (const typename Set::key_type& element : data)
            Transfer(const_cast<typename Set::key_type&>(element), "data");
    }

private:
    void WriteReference(int instanceID);

    CachedBlockWriter m_Cache;
    int m_Options;
    LocalIdentifierMapper* m_Mapper;
};
