#pragma once
// The trees of one terrain: the tree prototypes (prefabs), the instances
// placed on the terrain, and per prototype what the tree renderer needs of
// it at run time (its mesh, material copies with their colours and
// cutoffs, copies on the billboard shader, and its size measures). Its two
// lists are serialized inside the detail database's record.
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"

class GameObject;
class Mesh;
class TerrainData;
namespace Zorva { class Material; }

struct TreeInstance
{
    // x and z from 0 to 1 across the terrain, y the height as a fraction of
    // the terrain's height.
    Vector3f position;
    float widthScale;
    float heightScale;
    ColorRGBA32 color;
    ColorRGBA32 lightmapColor;
    int32_t index;
    // Not serialized: the squared horizontal distance to the camera, which
    // the tree renderer writes while it culls.
    float temporaryDistance;

    TreeInstance()
        : position(0.0f, 0.0f, 0.0f)
        , widthScale(1.0f)
        , heightScale(1.0f)
        , color(255, 255, 255, 255)
        , lightmapColor(255, 255, 255, 255)
        , index(0)
        , temporaryDistance(0.0f)
    {
    }
    static const char* GetTypeString() { return "TreeInstance"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(position, "position");
        transfer.Transfer(widthScale, "widthScale");
        transfer.Transfer(heightScale, "heightScale");
        transfer.Transfer(color, "color");
        transfer.Transfer(lightmapColor, "lightmapColor");
        transfer.Transfer(index, "index");
    }
};
// Scripts copy instances as blocks of this size in both directions.
static_assert(sizeof(TreeInstance) == 36, "a tree instance is 36 bytes");

struct TreePrototype
{
    PPtr<GameObject> prefab;
    float bendFactor = 1.0f;

    static const char* GetTypeString() { return "TreePrototype"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(prefab, "prefab");
        transfer.Transfer(bendFactor, "bendFactor");
    }
};

class TreeDatabase
{
public:
    // What the renderer draws a prototype with; rebuilt by RefreshPrototypes.
    struct Prototype
    {
        Prototype() = default;
        ~Prototype();
        Prototype(const Prototype&) = delete;
        Prototype& operator=(const Prototype&) = delete;

        // The prefab's mesh, materials and measures; the log lines name the prefab.
        void Set(PPtr<GameObject> prefab, float bendFactor);
        // Copies of the material i; false when its shader names no billboard shader.
        bool SetMaterial(int index, Zorva::Material& material);

        PPtr<GameObject> prefab;
        PPtr<Mesh> mesh;
        std::vector<float> inverseCutoffs;
        std::vector<Zorva::Material*> materials;
        std::vector<ColorRGBAf> baseColors;
        std::vector<Zorva::Material*> imposterMaterials;
        float treeHeight = 1.0f;
        float treeVisibleHeight = 1.0f;
        float treeWidth = 1.0f;
        float treeAspectRatio = 1.0f;
        AABB bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        float bendFactor = 1.0f;
    };

    explicit TreeDatabase(TerrainData& owner);
    ~TreeDatabase();
    TreeDatabase(const TreeDatabase&) = delete;
    TreeDatabase& operator=(const TreeDatabase&) = delete;

    // Clamps every instance; answers the prototype count.
    int ValidateTrees();
    void SetTreeInstances(const TreeInstance* instances, size_t count);
    void AddTree(const TreeInstance& instance);
    // Around (x, z) within radius, all prototypes for -1; the number removed.
    int RemoveTrees(float x, float z, float radius, int prototypeIndex);
    void RecalculateTreePositions();
    void SetTreePrototypes(const std::vector<TreePrototype>& prototypes);
    void RefreshPrototypes();
    // Logs that it is only done in the editor; changes nothing.
    void RemoveTreePrototype(int index);
    bool HasTreeInstances() const { return !m_TreeInstances.empty(); }

    std::vector<TreeInstance>& GetTreeInstances() { return m_TreeInstances; }
    const std::vector<TreeInstance>& GetTreeInstances() const { return m_TreeInstances; }
    std::vector<TreePrototype>& GetTreePrototypes() { return m_TreePrototypes; }
    const std::vector<TreePrototype>& GetTreePrototypes() const { return m_TreePrototypes; }
    // One per tree prototype after RefreshPrototypes.
    const std::vector<Prototype*>& GetPrototypes() const { return m_Prototypes; }
    // The prototype data of an instance's index, or null for an index that
    // names no prototype.
    const Prototype* FindPrototype(int index) const;
    // The instance's height as a fraction of the terrain's height.
    float TreeHeightAt(const TreeInstance& instance) const;

private:
    void DestroyPrototypes();

    TerrainData& m_Owner;
    std::vector<TreePrototype> m_TreePrototypes;
    std::vector<TreeInstance> m_TreeInstances;
    std::vector<Prototype*> m_Prototypes;
};
