#pragma once
// The terrain asset: its heightmap, splat database, detail database (which
// also carries the serialized tree lists) and at run time its tree
// database. It is shared by every component that shows or uses the
// terrain; the game objects registered as its users hear what changed
// through "OnTerrainChanged" with the change flags below.
#include <set>
#include <string>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Graphics/Heightmap/Heightmap.h"
#include "Runtime/Terrain/DetailDatabase.h"
#include "Runtime/Terrain/SplatDatabase.h"
#include "Runtime/Terrain/TreeDatabase.h"

class GameObject;

class TerrainData : public NamedObject
{
    DECLARE_OBJECT_CLASS(TerrainData, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    // The bits of the change flags carried by "OnTerrainChanged".
    enum ChangedFlags
    {
        kHeights = 1,
        kTreeInstances = 2,
        kDelayedHeights = 4,
        kPrototypes = 8,
        kDetailLayers = 16,
        kWillBeDestroyed = 256
    };

    TerrainData(BaseAllocator* allocator, int mode);
    // Tells every live user 256 before any part is torn down.
    ~TerrainData() override;
    TerrainData(const TerrainData&) = delete;
    TerrainData& operator=(const TerrainData&) = delete;

    // A new terrain data as scripts make it: a 33 x 33 flat heightmap, then
    // the run-time post-load step.
    static TerrainData* CreateAtRunTime();

    void PostLoad(int mode) override;
    // Base-map pixels and the preloaded atlas only: no upload, no object of
    // the main thread touched.
    void PostLoadOnLoadingThread() override;

    // Users are game objects' instance IDs (0 for none).
    void AddUser(GameObject* user);
    int RemoveUser(GameObject* user);
    bool HasUser(GameObject* user) const;
    const std::set<int>& GetUsers() const { return m_Users; }
    // "OnTerrainChanged" with the flags to the components of every user
    // whose game object is alive, in ascending ID order.
    void UpdateUsers(int flags);

    Heightmap& GetHeightmap() { return m_Heightmap; }
    const Heightmap& GetHeightmap() const { return m_Heightmap; }
    SplatDatabase& GetSplatDatabase() { return m_SplatDatabase; }
    const SplatDatabase& GetSplatDatabase() const { return m_SplatDatabase; }
    DetailDatabase& GetDetailDatabase() { return m_DetailDatabase; }
    const DetailDatabase& GetDetailDatabase() const { return m_DetailDatabase; }
    TreeDatabase& GetTreeDatabase() { return m_TreeDatabase; }
    const TreeDatabase& GetTreeDatabase() const { return m_TreeDatabase; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_SplatDatabase, "m_SplatDatabase");
        transfer.Transfer(m_DetailDatabase, "m_DetailDatabase");
        transfer.Transfer(m_Heightmap, "m_Heightmap");
        if (transfer.IsReading())
            RepairLoadedData();
    }

private:
    // Loaded data is checked before anything indexes it: a broken heightmap
    // becomes the flat map of a new terrain data, broken detail patches are
    // emptied; each with an error line naming the asset.
    void RepairLoadedData();
    void LogBrokenData(const std::string& what);

    // Built in this order, torn down in the reverse one.
    SplatDatabase m_SplatDatabase;
    TreeDatabase m_TreeDatabase;
    DetailDatabase m_DetailDatabase;
    Heightmap m_Heightmap;
    std::set<int> m_Users;
};
