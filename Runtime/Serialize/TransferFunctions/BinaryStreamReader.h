#pragma once
// The read transfer: every field's bytes taken from a byte range of a block
// cache. A visit never fails: data past the range reads as zeros after the
// corruption message, and the caller compares the bytes consumed with what
// it expected.
#include <cstdint>
#include <string>

#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/SerializeTraits.h"

template<size_t size> struct UnsignedOfSize;
template<> struct UnsignedOfSize<1> { typedef std::uint8_t Type; };
template<> struct UnsignedOfSize<2> { typedef std::uint16_t Type; };
template<> struct UnsignedOfSize<4> { typedef std::uint32_t Type; };
template<> struct UnsignedOfSize<8> { typedef std::uint64_t Type; };

class BinaryStreamReader
{
public:
    explicit BinaryStreamReader(int options)
        : m_PendingResourceImage(nullptr)
        , m_ResourceImages{ nullptr, nullptr, nullptr }
        , m_Options(options)
        , m_CacheBase(nullptr)
        , m_RangeEnd(0)
        , m_RangeStart(0)
    {
    }

    static constexpr bool IsReading() { return true; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsBuildingTypeTree() { return false; }
    static constexpr bool IsRemapping() { return false; }
    int GetOptions() const { return m_Options; }

    // Reads [position, position + size) of the cache.
    void Init(CacheBase& cache, std::uint64_t position, std::uint64_t size)
    {
        m_CacheBase = &cache;
        m_RangeStart = position;
        m_RangeEnd = size > UINT64_MAX - position ? UINT64_MAX : position + size;
        m_Cache.Init(cache, position, size);
    }
    // Ends reading; returns the position reached.
    std::uint64_t End() { return m_Cache.End(); }
    // One reader for range after range of a cache (the objects of a file):
    // Suspend ends a range keeping its block locked, Continue starts the next
    // with new options and nothing pending; End() after the last.
    std::uint64_t Suspend() { return m_Cache.Suspend(); }
    void Continue(int options, CacheBase& cache, std::uint64_t position, std::uint64_t size)
    {
        m_Options = options;
        m_PendingResourceImage = nullptr;
        m_CacheBase = &cache;
        m_RangeStart = position;
        m_RangeEnd = size > UINT64_MAX - position ? UINT64_MAX : position + size;
        m_Cache.Continue(cache, position, size);
    }
    std::uint64_t GetPosition() const { return m_Cache.GetPosition(); }
    bool IsOutOfRange() const { return m_Cache.IsOutOfRange(); }

    // The companions of the file being read, in kResourceImageExtensions order; any may be null.
    void SetResourceImages(ResourceImage* const images[kResourceImageCount])
    {
        for (int i = 0; i < kResourceImageCount; ++i)
            m_ResourceImages[i] = images[i];
    }
    ResourceImage* GetResourceImage(int slot) const { return m_ResourceImages[slot]; }
    // The image the next array field takes its elements from.
    void SetPendingResourceImage(ResourceImage* image) { m_PendingResourceImage = image; }
    ResourceImage* GetPendingResourceImage() const { return m_PendingResourceImage; }

    void Read(void* destination, size_t n) { m_Cache.Read(destination, n); }
    template<class T> void Read(T& value) { m_Cache.Read(&value, sizeof(T)); }
    // Bytes followed by Align, the counterpart of BinaryStreamWriter::WriteBytes.
    void ReadBytes(void* destination, size_t n);
    void Skip(size_t n) { m_Cache.Skip(n); }
    // Moves to the next multiple of 4 from the start of the object: an
    // object is written from offset 0, and a file inside a downloaded
    // stream may start at any offset of its cache.
    void Align()
    {
        const size_t padding = static_cast<size_t>((4 - ((m_Cache.GetPosition() - m_RangeStart) & 3)) & 3);
        if (padding != 0)
            m_Cache.Skip(padding);
    }
    void SetVersion(int) {}

    // n bytes into the destination, or skipped when there is none; then Align. Nothing for 0.
    void TransferTypelessData(std::uint32_t n, void* destination);
    // The bytes [offset, offset + size) of the pending resource image; null,
    // with an error, when none is pending or the range lies outside it.
    const std::uint8_t* GetResourceImageData(std::uint32_t offset, std::uint32_t size);
    // With a pending image: reads "ri_size" and "ri_offset" and names the image's path.
    bool ReadStreamingInfo(std::uint32_t& offset, std::uint32_t& size, std::string& path);

    template<class T> void Transfer(T& data, const char*, int = 0)
    {
        // A plain record's stream bytes are its memory bytes.
        if constexpr (SerializeTraits<T>::kIsPlainRecord && !SerializeTraits<T>::kIsBasicType)
            m_Cache.Read(&data, sizeof(T));
        else
            SerializeTraits<T>::Transfer(data, *this);
    }

    template<class T> void Transfer(PPtr<T>& data, const char*, int = 0)
    {
        // "m_FileID" then "m_PathID", each a field of its own: a range that
        // ends between them keeps the file ID and consumes its bytes.
        std::int32_t fileID;
        std::int32_t pathID;
        TransferBasicData(fileID);
        TransferBasicData(pathID);
        if ((m_Options & kReadWriteFromSerializedFile) == 0)
            data.SetInstanceID(fileID);
        else
            // A null path ID is a null reference whatever the file.
            data.SetInstanceID(pathID == 0 ? 0 : ToInstanceID(fileID, pathID));
    }

    void Transfer(TypelessData& data, const char*, int = 0);

    template<class T> void TransferBasicData(T& data)
    {
        // The bytes go through an integer of the field's size and a typed
        // store, which cannot alias the cursor: it stays in a register
        // across consecutive fields.
        typedef typename UnsignedOfSize<sizeof(T)>::Type Bits;
        Bits bits;
        m_Cache.Read(&bits, sizeof(T));
        data = __builtin_bit_cast(T, bits);
    }
    void TransferBasicData(bool& data)
    {
        std::uint8_t byte;
        m_Cache.Read(&byte, 1);
        data = byte != 0;
    }

    template<class Container> void TransferSTLStyleArray(Container& data)
    {
        typedef typename Container::value_type Element;
        if constexpr (ArrayBulkCopy<Container>::value)
        {
            if (m_PendingResourceImage != nullptr)
            {
                ReadArrayFromResourceImage(data);
                return;
            }
        }
        // Elements copied in one piece take their whole size each in the
        // stream: the count is held to what the bytes left can hold.
        const std::uint32_t size = ReadArraySize(ArrayBulkCopy<Container>::value ? sizeof(Element) : 1);
        ResizeForRead(data, size);
        if constexpr (ArrayBulkCopy<Container>::value)
        {
            if (size > 0)
                m_Cache.Read(&*data.begin(), static_cast<size_t>(size) * sizeof(Element));
        }
        else
        {
            for (Element& element : data)
                Transfer(element, "data");
        }
    }

    template<class Map> void TransferSTLStyleMap(Map& data)
    {
        const std::uint32_t size = ReadArraySize();
        data.clear();
        for (std::uint32_t i = 0; i < size; ++i)
        {
            std::pair<typename Map::key_type, typename Map::mapped_type> element{};
            Transfer(element, "data");
            data.insert(std::move(element));
        }
    }

    template<class Set> void TransferSTLStyleSet(Set& data)
    {
        const std::uint32_t size = ReadArraySize();
        data.clear();
        for (std::uint32_t i = 0; i < size; ++i)
        {
            typename Set::key_type element{};
            Transfer(element, "data");
            data.insert(std::move(element));
        }
    }

    // The "size" of an array or string whose elements take at least
    // elementStreamSize bytes each. A count below 0 or above what the bytes
    // left in the range can hold cannot be real: the range is reported
    // corrupted, the rest reads as zeros and the container comes out empty.
    std::uint32_t ReadArraySize(std::uint64_t elementStreamSize = 1)
    {
        std::int32_t size = 0;
        m_Cache.Read(&size, sizeof(size));
        const std::uint64_t left = GetBytesLeft();
        const std::uint64_t most = elementStreamSize > 1 ? left / elementStreamSize : left;
        if (size >= 0 && static_cast<std::uint64_t>(size) <= most)
            return static_cast<std::uint32_t>(size);
        MarkCorrupted();
        return 0;
    }
    // The bytes between the position and the end of the range.
    std::uint64_t GetBytesLeft() const
    {
        const std::uint64_t position = m_Cache.GetPosition();
        return position < m_RangeEnd ? m_RangeEnd - position : 0;
    }

private:
    void MarkCorrupted();
    // Through the installed converter; 0 without one.
    static int ToInstanceID(std::int32_t fileID, std::int32_t pathID);
    // Checks [offset, offset + bytes) against the pending image and clears it.
    const std::uint8_t* TakeResourceImageRange(std::uint32_t offset, std::uint64_t bytes);

    template<class T> static void ResizeForRead(GrowableArray<T>& data, std::uint32_t size) { data.resize_uninitialized(size); }
    template<class Container> static void ResizeForRead(Container& data, std::uint32_t size) { data.resize(size); }

    template<class Container> void ReadArrayFromResourceImage(Container& data)
    {
        typedef typename Container::value_type Element;
        std::uint32_t count = 0;
        std::uint32_t offset = 0;
        Read(count);
        Read(offset);
        const std::uint8_t* bytes = TakeResourceImageRange(offset, static_cast<std::uint64_t>(count) * sizeof(Element));
        if (bytes == nullptr)
        {
            data.resize(0);
            return;
        }
        if constexpr (std::is_base_of<GrowableArray<std::uint8_t>, Container>::value)
        {
            // The image outlives the objects read from it: refer to its bytes.
            data.AssignExternal(const_cast<std::uint8_t*>(bytes), count);
        }
        else
        {
            ResizeForRead(data, count);
            if (count > 0)
                std::memcpy(&*data.begin(), bytes, static_cast<size_t>(count) * sizeof(Element));
        }
    }

    CachedBlockReader m_Cache;
    ResourceImage* m_PendingResourceImage;
    ResourceImage* m_ResourceImages[kResourceImageCount];
    int m_Options;
    CacheBase* m_CacheBase;
    std::uint64_t m_RangeEnd;
    std::uint64_t m_RangeStart;
};
