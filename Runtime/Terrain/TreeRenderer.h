#pragma once
// Draws the trees of one terrain for one camera at a time: near trees as
// their prototype meshes, bent by the wind and faded into the billboard
// range; far trees as camera-facing quads that show the imposter texture.
// The instances live in a spatial tree whose leaves hold at most 500 trees;
// a leaf wholly in the billboard range is one cached mesh with its
// triangles sorted back to front, re-sorted only when the camera moves to
// another of the nine places around the leaf.
#include <memory>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/TreeDatabase.h"

class Camera;
class Light;
class Mesh;
class Shader;
class TerrainData;
class TreeImposterRenderer;

// What the terrain's owner passes for one camera's trees.
struct TreeRenderArguments
{
    Camera* camera = nullptr;
    // At most 16 are taken, at most 4 used.
    Light* const* lights = nullptr;
    int lightCount = 0;
    // Nearer trees are meshes.
    float billboardStart = 50.0f;
    // Farther trees are not drawn.
    float treeDistance = 2000.0f;
    float crossFadeLength = 5.0f;
    int maxMeshTrees = 50;
    int layer = 0;
};

class TreeRenderer
{
public:
    enum { kLeafSize = 500 };

    struct Node
    {
        // Leaves only.
        std::vector<TreeInstance> instances;
        AABB bounds = AABB::zero;
        Mesh* billboardMesh = nullptr;
        int lastSortCode = -1;
        // 0..8, where this frame's camera stands around the node.
        int sortCode = 0;
        // 0 no mesh, 1 used this frame, -1 used in the previous frame only.
        int state = 0;
        Plane split;
        // The distinct prototype indices of the node's trees, ascending.
        std::vector<int> prototypes;
        std::unique_ptr<Node> left, right;

        bool IsLeaf() const { return left == nullptr; }
    };

    TreeRenderer(PPtr<TerrainData> terrainData, const Vector3f& position, int lightmapIndex);
    // Cleanup: every mesh, the billboard material and the imposter renderer.
    ~TreeRenderer();
    TreeRenderer(const TreeRenderer&) = delete;
    TreeRenderer& operator=(const TreeRenderer&) = delete;

    void Render(const TreeRenderArguments& arguments);
    // Into the spatial tree; the tree is rebuilt when the leaf is full.
    void InjectTree(const TreeInstance& instance);
    void ReloadTrees();
    void InvalidateImposters();

    int GetLightmapIndex() const { return m_LightmapIndex; }
    void SetLightmapIndex(int index) { m_LightmapIndex = index; }

    // --- Read access for the tests
    const Node* GetRoot() const { return m_Root.get(); }
    bool IsInert() const { return m_Inert; }
    TreeImposterRenderer* GetImposterRenderer() const { return m_Imposter.get(); }
    Zorva::Material* GetBillboardMaterial() const { return m_BillboardMaterial; }
    const std::vector<TreeInstance>& GetMeshTrees() const { return m_MeshTrees; }
    const std::vector<TreeInstance>& GetBillboardTrees() const { return m_BillboardTrees; }
    const std::vector<Node*>& GetActiveBatches() const { return m_ActiveBatches; }
    Mesh* GetDynamicBillboardMesh() const { return m_DynamicBillboardMesh; }
    // The distances of the last Render: D2, D1, F and D1 + F.
    float GetTreeDistance() const { return m_TreeDistance; }
    float GetBillboardStart() const { return m_BillboardStart; }
    float GetCrossFade() const { return m_CrossFade; }
    // How many times batch triangles were sorted for a camera position.
    int GetBatchSortCount() const { return m_BatchSortCount; }
    // The one-frame renderers' property block of the last mesh tree submesh.
    const MaterialPropertyBlock& GetPropertyBlock() const { return m_PropertyBlock; }

    // The order in which a batch's trees are drawn for a camera code: by
    // the normalised positions dotted with the code's direction, ascending
    // (the trees farthest from the camera first); code 4 keeps the order.
    static void OrderForCode(const std::vector<TreeInstance>& instances, int code, std::vector<int>& order);
    // Where the camera stands around a box, 0..8.
    static int CameraCode(const Vector3f& camera, const AABB& bounds);
    // The most single far trees the dynamic billboard mesh takes (the
    // nearest are kept): its vertices must stay 16-bit indices.
    enum { kMaxDynamicBillboards = 65000 / 4 };

private:
    TreeDatabase* Database() const;
    // The imposter texture and billboards need render textures and a
    // device that runs the billboard shader.
    bool BillboardsPossible() const;
    void MakeImposterRenderer();
    Vector3f RootPosition(const TreeInstance& instance) const;
    AABB TreeBox(const TreeInstance& instance, const TreeDatabase::Prototype& prototype) const;
    const TreeDatabase::Prototype* PrototypeOf(const TreeInstance& instance) const;

    void BuildTree(Node& node, std::vector<TreeInstance>& instances);
    void RebuildTree();
    void DestroyTree(std::unique_ptr<Node>& node);
    static void ComputePrototypeList(Node& node);

    void Cull(Node& node, const Vector3f& camera, const Plane* frustum);
    void UseBatch(Node& leaf, const Vector3f& camera);
    void GenerateBillboardVertices(Mesh& mesh, const TreeInstance* instances, size_t count) const;
    void SetBillboardTriangles(Mesh& mesh, const std::vector<int>& order) const;
    void QueueBillboardMesh(Mesh* mesh);
    void RenderMeshTrees(const Vector3f& cameraForward, float pitchV);

    MaterialPropertyBlock m_PropertyBlock;
    PPtr<TerrainData> m_TerrainData;
    bool m_Inert;
    Zorva::Material* m_BillboardMaterial;
    PPtr<Shader> m_BillboardShader;
    Vector3f m_TerrainSize;
    Vector3f m_Position;
    std::unique_ptr<Node> m_Root;
    float m_TreeDistance, m_BillboardStart, m_CrossFade;
    float m_TreeDistanceSq, m_BillboardStartSq, m_FadeEndSq;
    int m_LightmapIndex;
    Mesh* m_DynamicBillboardMesh;
    std::vector<TreeInstance> m_MeshTrees;
    std::vector<TreeInstance> m_BillboardTrees;
    std::vector<Node*> m_ActiveBatches;
    std::vector<Node*> m_PreviousBatches;
    std::vector<int> m_Order;
    std::unique_ptr<TreeImposterRenderer> m_Imposter;
    // What BillboardsPossible answered when the imposter renderer was made.
    bool m_ImposterMadeForBillboards;
    // This frame's camera and layer, while Render runs.
    Camera* m_Camera;
    int m_Layer;
    int m_BatchSortCount;
};
