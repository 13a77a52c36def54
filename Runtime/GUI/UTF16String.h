#pragma once
// The string view in which the GUI passes text between managed code and
// the native side: a view of someone else's UTF-16 units, or an owning copy.
#include <cstdint>
#include <cstdlib>
#include <cstring>

struct UTF16String
{
    uint16_t* data;
    // In code units.
    int length;
    // Whether the view frees data.
    bool owns;

    UTF16String() : data(nullptr), length(0), owns(false) {}
    // A view of the units (a managed string's characters); nothing is
    // copied. Null or empty text gives data null and length 0.
    UTF16String(const uint16_t* units, int count)
        : data(units != nullptr && count > 0 ? const_cast<uint16_t*>(units) : nullptr)
        , length(units != nullptr && count > 0 ? count : 0)
        , owns(false)
    {
    }
    // An owning copy; an empty source gives an empty view.
    UTF16String(const UTF16String& other) : data(nullptr), length(0), owns(false) { CopyFrom(other); }
    UTF16String& operator=(const UTF16String& other)
    {
        if (this != &other)
        {
            Release();
            CopyFrom(other);
        }
        return *this;
    }
    ~UTF16String() { Release(); }

    // Equal lengths and, unless the other view has no data, equal units.
    bool operator==(const UTF16String& other) const
    {
        if (length != other.length)
            return false;
        if (other.data == nullptr || length == 0)
            return true;
        return std::memcmp(data, other.data, sizeof(uint16_t) * (size_t)length) == 0;
    }
    bool operator!=(const UTF16String& other) const { return !(*this == other); }

private:
    void CopyFrom(const UTF16String& other)
    {
        if (other.length <= 0 || other.data == nullptr)
            return;
        data = static_cast<uint16_t*>(std::malloc(sizeof(uint16_t) * (size_t)other.length));
        if (data == nullptr)
            return;
        std::memcpy(data, other.data, sizeof(uint16_t) * (size_t)other.length);
        length = other.length;
        owns = true;
    }
    void Release()
    {
        if (owns)
            std::free(data);
        data = nullptr;
        length = 0;
        owns = false;
    }
};
