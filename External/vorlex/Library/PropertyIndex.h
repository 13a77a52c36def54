#pragma once
// Where the entries of one of a sheet's maps are, by property ID. Every
// applied pass looks its values up, and with the IDs a pass asks for in no
// order a tree walk mispredicts a branch at most of its levels; this open
// table (linear probing, kept at most half full) answers in about one probe.
// The map stays the owner and keeps the order iteration sees: the index
// holds pointers to its values, which stay where they are until their entry
// is erased.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vorlex
{
template<class T>
class PropertyIndex
{
public:
    PropertyIndex() = default;
    // Its pointers are into one map's nodes: a copy of the map is indexed
    // afresh (Rebuild), never by copying the index.
    PropertyIndex(const PropertyIndex&) = delete;
    PropertyIndex& operator=(const PropertyIndex&) = delete;

    T* Find(int32_t id) const
    {
        if (m_Slots.empty())
            return nullptr;
        for (size_t i = SlotOf(id);; i = (i + 1) & (m_Slots.size() - 1))
        {
            const Slot& slot = m_Slots[i];
            if (slot.value == nullptr)
                return nullptr;
            if (slot.id == id)
                return slot.value;
        }
    }

    // The entry just inserted into the map (an ID already indexed takes the
    // new place).
    void Add(int32_t id, T* value)
    {
        if ((m_Count + 1) * 2 > m_Slots.size())
            Grow();
        Place(id, value);
    }

    // After an erase, or for a map filled by copying.
    template<class Map>
    void Rebuild(Map& map)
    {
        m_Slots.clear();
        m_Count = 0;
        for (auto& entry : map)
            Add(entry.first, &entry.second);
    }

private:
    struct Slot
    {
        int32_t id;
        T* value;   // null: a free slot
    };

    // Fibonacci hashing: consecutive IDs (names registered one after the
    // other) land far apart.
    size_t SlotOf(int32_t id) const { return (uint32_t(id) * 2654435769u) >> m_Shift; }

    void Place(int32_t id, T* value)
    {
        for (size_t i = SlotOf(id);; i = (i + 1) & (m_Slots.size() - 1))
        {
            Slot& slot = m_Slots[i];
            if (slot.value == nullptr)
            {
                slot.id = id;
                slot.value = value;
                ++m_Count;
                return;
            }
            if (slot.id == id)
            {
                slot.value = value;
                return;
            }
        }
    }

    void Grow()
    {
        std::vector<Slot> old;
        old.swap(m_Slots);
        const size_t size = old.empty() ? kFirstSize : old.size() * 2;
        m_Slots.assign(size, Slot{0, nullptr});
        m_Shift = 32;
        for (size_t s = size; s > 1; s /= 2)
            --m_Shift;
        m_Count = 0;
        for (const Slot& slot : old)
            if (slot.value != nullptr)
                Place(slot.id, slot.value);
    }

    static const size_t kFirstSize = 8;

    std::vector<Slot> m_Slots;   // a power of two in size, or empty
    size_t m_Count = 0;
    unsigned m_Shift = 32;
};
} // namespace Vorlex
