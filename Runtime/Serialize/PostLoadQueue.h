#pragma once
// Runs the post-load operation of a batch of new objects in a fixed class
// order: assets first, then rigid bodies, game objects and components,
// terrain data, and script behaviours last.
#include <cstddef>
#include <cstdint>
#include <vector>

class Object;

class PostLoadQueue
{
public:
    // The lists in running order.
    enum List
    {
        kAssets = 0,
        kRigidbodies,
        kGameObjectsAndComponents,
        kTerrainData,
        kScripts,
        kListCount
    };

    // The second word and the byte are the caller's; the queue never reads them.
    struct Entry
    {
        int32_t instanceID;
        int32_t classID;
        int32_t userWord;
        uint8_t userByte;
    };

    static List ListForClass(int classID);

    void Reserve(size_t count);
    void Add(Object& object, int32_t userWord, uint8_t userByte);
    // Each list in insertion order.
    void PostLoadAll(int mode);
    // Each list sorted by ascending instance ID first.
    void PostLoadAllSorted(int mode);

    const std::vector<Entry>& GetList(List list) const { return m_Lists[list]; }

private:
    void Run(std::vector<Entry>& list, int mode);

    std::vector<Entry> m_Lists[kListCount];
};
