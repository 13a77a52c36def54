#pragma once
// A renderer that is no component: one submesh of a mesh with one material
// under a fixed matrix, drawn by one camera's next render or by every camera
// until the end of the frame (scripts' mesh draws without a game object).
#include <cstdint>
#include <vector>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Filters/Mesh/LodMesh.h"

class Camera;
class MaterialPropertyBlock;

class IntermediateRenderer : public BaseRenderer, public IntermediateMeshUser
{
public:
    // In pool memory from AllocateIntermediateRenderer.
    static IntermediateRenderer* Initialize(void* memory, const Matrix4x4f& matrix, Mesh* mesh, PPtr<Zorva::Material> material,
                                            int layer, bool castShadows, bool receiveShadows, int subMeshIndex);
    ~IntermediateRenderer() override;

    // The block is applied when the renderer is drawn, not before.
    void SetPropertyBlock(const MaterialPropertyBlock& block);
    bool HasPropertyBlock() const { return m_HasPropertyBlock; }
    // The block's entries as they were when it was given.
    const std::vector<uint8_t>& GetPropertyBlockBytes() const { return m_PropertyBlock; }
    int GetSubMeshIndex() const { return m_SubMeshIndex; }
    // Local bounds of its own in place of the mesh's (a mesh the shader
    // bends or spreads beyond its vertices).
    void SetLocalAABB(const AABB& bounds);
    Mesh* GetMesh() const { return m_Mesh; }
    uint32_t GetLayerMask() const { return 1u << m_Layer; }

    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    bool ApplyCustomProperties(int materialIndex) override;
    void GetWorldPositionAndRotation(Vector3f& position, Quaternionf& rotation) override;
    void GetWorldAndInverseMatrices(Matrix4x4f& world, Matrix4x4f& inverse) override;
    Matrix4x4f GetWorldMatrix() override { return m_Node.worldMatrix; }
    void GetWorldAABB(AABB& out) override;
    void GetLocalAABB(AABB& out) override;
    void UpdateTransformInfo(SceneSlot& node, int flags) override;
    void RendererBecameVisible() override {}
    void RendererBecameInvisible() override {}
    int GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return 1; }
    PPtr<Zorva::Material> GetMaterial(int) const override { return m_Material; }
    int GetSubsetIndex(int materialIndex) const override { return materialIndex; }

    void OnMeshDestroyed() override;
    void OnMeshBoundsChanged() override;

private:
    IntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh, PPtr<Zorva::Material> material, int layer, bool castShadows,
                         bool receiveShadows, int subMeshIndex);

    SceneSlot m_Node;
    PPtr<Zorva::Material> m_Material;
    Mesh* m_Mesh;
    std::vector<uint8_t> m_PropertyBlock;
    int m_Layer;
    int m_SubMeshIndex;
    AABB m_CustomBounds;
    bool m_HasPropertyBlock;
    bool m_HasCustomBounds;
};

// Memory for one renderer from the "IntermediateRenderer" pool.
void* AllocateIntermediateRenderer();
// To the camera's list (drawn by its next render only), or with no camera to
// the level scene's (drawn by every camera until the end of the frame).
void AddIntermediateRenderer(IntermediateRenderer* renderer, Camera* camera);
// Deletes the renderers from index first on and shrinks the list to it.
void ClearIntermediateRenderers(std::vector<BaseRenderer*>& list, size_t first = 0);
// How many live in the pool.
int GetIntermediateRendererCount();
