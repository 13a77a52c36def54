/*
 * Builds a terrain asset, brings it to a usable state and tells its users about changes. Reading a
 * file goes through Transfer, which ends in RepairLoadedData, while an asset made from code gets
 * Reset and a flat map before PostLoad. PostLoad brings splats, details, trees and physics up to
 * date in that order. UpdateUsers carries change flags to the game objects registered in m_Users,
 * for the last time from the destructor.
 */
#include "Runtime/Terrain/TerrainData.h"

#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(TerrainData, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(TerrainData)

TerrainData::TerrainData(BaseAllocator* allocator, int mode)
    : NamedObject(allocator, mode)
    , m_SplatDatabase(*this)
    , m_TreeDatabase(*this)
    , m_DetailDatabase(*this, m_TreeDatabase)
    , m_Heightmap(this)
{
}

TerrainData::~TerrainData()
{
    // Users hear of it while every part still stands; the members then go
    // in reverse order: heightmap, details, trees, splats.
    UpdateUsers(kWillBeDestroyed);
    m_Users.clear();
}

TerrainData* TerrainData::CreateAtRunTime()
{
    TerrainData* data = Object::Produce<TerrainData>();
    if (data == nullptr)
        return nullptr;
    data->Reset();
    data->GetHeightmap().SetResolution(0);
    // Mode 4 has the 2 bit clear, so PostLoad treats the data as not read from a file and
    // recalculates the base map only if it is dirty.
    data->PostLoad(4);
    return data;
}

void TerrainData::AddUser(GameObject* user)
{
    // Users are kept as IDs, so a game object destroyed without being removed leaves an entry that
    // UpdateUsers skips, not a dangling pointer. The set holds an ID once: adding a user twice
    // still takes one RemoveUser.
    m_Users.insert(user != nullptr ? user->GetInstanceID() : 0);
}

int TerrainData::RemoveUser(GameObject* user)
{
    // The count erased: 1 for a registered user, 0 otherwise.
    return static_cast<int>(m_Users.erase(user != nullptr ? user->GetInstanceID() : 0));
}

bool TerrainData::HasUser(GameObject* user) const
{
    return m_Users.count(user != nullptr ? user->GetInstanceID() : 0) != 0;
}

void TerrainData::UpdateUsers(int flags)
{
    // Receivers may leave the set (a terrain component does on 256): walk a copy.
    const std::vector<int> users(m_Users.begin(), m_Users.end());
    for (int id : users)
    {
        // The ID is resolved right before the send, since an earlier receiver may have destroyed
        // this object.
        GameObject* user = PPtr<GameObject>::FromInstanceID(id);
        if (user == nullptr)
            continue;
        MessageData data;
        data.SetInt(flags);
        user->SendMessageToComponents(kOnTerrainChanged, data);
    }
}

void TerrainData::PostLoad(int mode)
{
    Super::PostLoad(mode);
    const bool readFromFile = (mode & 2) != 0;
    m_SplatDatabase.InitAlphamaps(mode);
    m_DetailDatabase.SetDetailPrototypesDirty();
    if (readFromFile)
        m_DetailDatabase.UpdateDetailPrototypesIfDirty();
    // The tree refresh tells the users 8.
    m_TreeDatabase.RefreshPrototypes();
    m_Heightmap.RefreshPhysics();
    // A file read on the main thread had no loading-thread step.
    if (readFromFile && m_SplatDatabase.GetBasemap() != nullptr)
        m_SplatDatabase.UploadBasemap();
    else if (readFromFile)
        m_SplatDatabase.RecalculateBasemap(true);
    else
        m_SplatDatabase.RecalculateBasemapIfDirty();
}

void TerrainData::PostLoadOnLoadingThread()
{
    Super::PostLoadOnLoadingThread();
    m_SplatDatabase.RecalculateBasemap(false);
    m_DetailDatabase.SetDetailPrototypesDirty();
    m_DetailDatabase.SetupPreloadedAtlas();
}

void TerrainData::LogBrokenData(const std::string& what)
{
    ErrorStringObject("Terrain data '" + std::string(GetName()) + "': " + what, this);
}

void TerrainData::RepairLoadedData()
{
    // Nothing here stops the load: a broken part is reported and the next one is still checked.
    std::string reason;
    if (!m_Heightmap.IsConsistent(&reason))
    {
        LogBrokenData("the heightmap is broken (" + reason + "); a flat heightmap replaces it");
        m_Heightmap.ResetToFlat();
    }
    if (!m_SplatDatabase.RepairLoadedData(&reason))
        LogBrokenData("the splat maps are broken (" + reason + "); the resolutions are clamped");
    if (!m_DetailDatabase.RepairLoadedData(&reason))
        LogBrokenData(reason);
}
