#pragma once
// A terrain's physical surface: a kit height-field shape over the heightmap
// of its terrain data, placed at the game object's position (its rotation
// and scale are ignored), and while the world plays one static capsule per
// tree, sized from the tree prototype's capsule collider.
#include <vector>

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Utilities/IntrusiveList.h"

class TerrainData;

class TerrainCollider : public Collider
{
    DECLARE_OBJECT_CLASS(TerrainCollider, Collider)
    DECLARE_OBJECT_SERIALIZE()
public:
    TerrainCollider(BaseAllocator* allocator, int mode);
    ~TerrainCollider() override;
    static void InitializeClass();

    void Reset() override;

    // Collider operations.
    void Create(const Rigidbody* ignore) override;
    void ScaleChanged() override {}
    void Cleanup() override;
    void TransformChanged(int flags) override;
    void UpdateStaticPose() override { UpdatePose(); }

    // The shape at the game object's position, unrotated.
    void UpdatePose();
    // The same terrain data again changes nothing.
    void SetTerrainData(PPtr<TerrainData> terrainData);
    TerrainData* GetTerrainData() const;
    bool GetCreateTreeColliders() const { return m_CreateTreeColliders; }
    void SetCreateTreeColliders(bool create) { m_CreateTreeColliders = create; }
    // (1 / size x, 1 / scale y, 1 / size z) of the terrain the shape was built on.
    const Vector3f& GetCachedInvSize() const { return m_CachedInvSize; }
    const std::vector<NxShape*>& GetTreeShapes() const { return m_TreeShapes; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_TerrainData, "m_TerrainData");
        transfer.Transfer(m_CreateTreeColliders, "m_CreateTreeColliders");
        transfer.Align();
    }

private:
    void CreateTreeColliders();

    PPtr<TerrainData> m_TerrainData;
    bool m_CreateTreeColliders;
    ListNode<TerrainCollider> m_HeightmapNode;
    std::vector<NxShape*> m_TreeShapes;
    Vector3f m_CachedInvSize;
};
