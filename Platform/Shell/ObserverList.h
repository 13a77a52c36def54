#pragma once
// Callbacks told in the order they were added. One may add or remove
// observers while being told: an observer removed meanwhile is skipped, one
// added meanwhile is first told next time. Not thread-safe.
#include <algorithm>
#include <functional>
#include <vector>

template <typename... Args>
class ObserverList
{
public:
    typedef std::function<void(Args...)> Observer;

    // Returns an identifier for Remove.
    int Add(Observer observer)
    {
        const int identifier = m_NextIdentifier++;
        m_Entries.push_back(Entry{identifier, std::move(observer)});
        return identifier;
    }

    void Remove(int identifier)
    {
        m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(),
            [&](const Entry& entry) { return entry.identifier == identifier; }), m_Entries.end());
    }

    void Clear() { m_Entries.clear(); }

    void Notify(Args... args)
    {
        const std::vector<Entry> entries = m_Entries;
        for (const Entry& entry : entries)
        {
            if (Contains(entry.identifier))
                entry.observer(args...);
        }
    }

private:
    struct Entry
    {
        int identifier;
        Observer observer;
    };

    bool Contains(int identifier) const
    {
        return std::any_of(m_Entries.begin(), m_Entries.end(), [&](const Entry& entry) { return entry.identifier == identifier; });
    }

    std::vector<Entry> m_Entries;
    int m_NextIdentifier = 1;
};
