/*
 * Keeps a terrain's tree instances within range of its prototype list and builds from each prefab
 * the data the renderer draws with. Edits to the instances run ValidateTrees first and then
 * UpdateUsers, so that the terrain's users are told only once the data is clamped. A new prototype
 * list clamps the instances too, then rebuilds the run-time prototypes and reports those. Both
 * prototype lists share one order, which lets an instance's index address either.
 */
#include "Runtime/Terrain/TreeDatabase.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Graphics/Heightmap/Heightmap.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainPropertyID.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The database's messages have always been reported at these lines.
const int kPrefabMissingLine = 27;
const int kNoMeshRendererLine = 36;
const int kMaterialMissingLine = 45;
const int kNoBillboardShaderLine = 63;
const int kRemovePrototypeLine = 252;

const int kHideAndDontSave = 13;
const int kMeshFilterClassID = 33;
const int kRendererClassID = 25;

void LogAboutPrefab(const std::string& message, int line, const GameObject* prefab)
{
    LogMessageString(message, 0, ZORVA_SOURCE_FILE, line, kLogModeLog, LogInstanceIDOf(prefab), 0);
}

void DestroyCopy(Zorva::Material*& material)
{
    if (material != nullptr)
        DestroySingleObject(material);
    material = nullptr;
}
} // namespace

// ------------------------------------------------------------------ prototype

TreeDatabase::Prototype::~Prototype()
{
    for (Zorva::Material*& material : materials)
        DestroyCopy(material);
    for (Zorva::Material*& material : imposterMaterials)
        DestroyCopy(material);
}

// Fills one slot of the four parallel arrays, which Set must have sized before. A false answer for
// a valid index still leaves both copies in place and only reports the empty billboard tag.
bool TreeDatabase::Prototype::SetMaterial(int index, Zorva::Material& material)
{
    if (index < 0 || static_cast<size_t>(index) >= materials.size())
        return false;
    static const TerrainPropertyID kColor("_Color");
    static const TerrainPropertyID kCutoff("_Cutoff");
    baseColors[index] = material.HasProperty(kColor) ? material.GetColor(kColor) : ColorRGBAf(1, 1, 1, 1);
    inverseCutoffs[index] = 1.0f;
    // Stores half over the cutoff: 0.25 gives 2, and 0.5 gives 1, the same value a material
    // without the property gets.
    if (material.HasProperty(kCutoff))
        inverseCutoffs[index] = 0.5f / material.GetFloat(kCutoff);

    // The slots own their copies, so the old ones are destroyed before the pointers are
    // overwritten; on a first fill both are null and nothing happens.
    DestroyCopy(materials[index]);
    DestroyCopy(imposterMaterials[index]);
    materials[index] = Zorva::Material::CloneMaterial(material, kHideAndDontSave);
    imposterMaterials[index] = Zorva::Material::CloneMaterial(material, kHideAndDontSave);
    const std::string billboard = imposterMaterials[index]->GetTag("BillboardShader", false, "");
    if (billboard.empty())
        return false;
    // When no shader of that name is found, the imposter copy keeps the source material's shader
    // and the answer is still true.
    if (Shader* shader = GetScriptMapper().FindShader(billboard))
        imposterMaterials[index]->SetShader(shader);
    return true;
}

// Each early return leaves a new Prototype with empty material arrays and default measures. The
// entry stays in the list, and the imposter renderer skips it because it has no imposter
// materials.
void TreeDatabase::Prototype::Set(PPtr<GameObject> prefabReference, float bend)
{
    prefab = prefabReference;
    bendFactor = bend;
    GameObject* object = prefab;
    if (object == nullptr)
    {
        LogAboutPrefab("A tree couldn't be loaded because the prefab is missing", kPrefabMissingLine, nullptr);
        return;
    }
    const std::string name = object->GetName();
    MeshFilter* filter = static_cast<MeshFilter*>(object->QueryComponentByClassID(kMeshFilterClassID));
    Renderer* renderer = static_cast<Renderer*>(object->QueryComponentByClassID(kRendererClassID));
    Mesh* treeMesh = filter != nullptr ? static_cast<Mesh*>(filter->GetSharedMesh()) : nullptr;
    if (treeMesh == nullptr || renderer == nullptr)
    {
        LogAboutPrefab("The tree " + name + " couldn't be instanced because the prefab contains no valid mesh renderer",
                       kNoMeshRendererLine, object);
        return;
    }
    mesh = treeMesh;
    const std::vector<PPtr<Zorva::Material> >& sources = renderer->GetMaterials();
    // All sources are checked before the arrays are sized, so one missing material cannot leave a
    // half-filled prototype.
    for (const PPtr<Zorva::Material>& source : sources)
        if (source.Dereference() == nullptr)
        {
            LogAboutPrefab("The tree " + name + " couldn't be instanced because one of the materials is missing",
                           kMaterialMissingLine, object);
            return;
        }

    const size_t count = sources.size();
    inverseCutoffs.assign(count, 1.0f);
    materials.assign(count, nullptr);
    baseColors.assign(count, ColorRGBAf(1, 1, 1, 1));
    imposterMaterials.assign(count, nullptr);
    // A false answer is only logged; the loop goes on and the tree keeps its material copies.
    for (size_t i = 0; i < count; ++i)
        if (!SetMaterial(static_cast<int>(i), *sources[i].Dereference()))
            LogAboutPrefab("The tree " + name +
                               " must use the Nature/Soft Occlusion shader. Otherwise billboarding/lighting will not "
                               "work correctly.",
                           kNoBillboardShaderLine, object);

    bounds = treeMesh->GetBounds();
    const Vector3f& c = bounds.GetCenter();
    const Vector3f& e = bounds.GetExtent();
    // Width is measured from the pivot's vertical axis, not from the centre of the bounds, so an
    // off-centre crown still fits a quad that is symmetric about the pivot. A centre of (0.5, 4,
    // 0) with extent (2, 5, 2) gives height 10, visible height 9, width 1.9 * 2.5 = 4.75 and
    // aspect 0.475.
    treeHeight = 2.0f * e.y;
    treeVisibleHeight = c.y + e.y;
    treeWidth = 1.9f * std::max(std::max(std::fabs(c.x - e.x), std::fabs(c.x + e.x)),
                                std::max(std::fabs(c.z - e.z), std::fabs(c.z + e.z)));
    treeAspectRatio = treeWidth / treeHeight;
}

// ------------------------------------------------------------------ database

TreeDatabase::TreeDatabase(TerrainData& owner) : m_Owner(owner) {}

TreeDatabase::~TreeDatabase()
{
    DestroyPrototypes();
}

void TreeDatabase::DestroyPrototypes()
{
    for (Prototype* prototype : m_Prototypes)
        delete prototype;
    m_Prototypes.clear();
}

// Brings positions into 0 to 1 and indices into 0 to n - 1. With three prototypes an index of 7
// becomes 2 and -2 becomes 0. The count is held as a signed int so that n - 1 is -1 for an empty
// list instead of wrapping.
int TreeDatabase::ValidateTrees()
{
    const int n = static_cast<int>(m_TreePrototypes.size());
    const auto unit = [](float value) {
        // NaN becomes 0 as well.
        return value >= 0.0f ? std::min(value, 1.0f) : 0.0f;
    };
    for (TreeInstance& instance : m_TreeInstances)
    {
        instance.position = Vector3f(unit(instance.position.x), unit(instance.position.y), unit(instance.position.z));
        if (instance.index < 0)
            instance.index = 0;
        else if (instance.index > n - 1)
            instance.index = n - 1;
        // With no prototypes every index is -1, a negative one as well.
        if (n == 0)
            instance.index = -1;
    }
    return n;
}

const TreeDatabase::Prototype* TreeDatabase::FindPrototype(int index) const
{
    // The check is against the run-time list, which can differ in length from m_TreePrototypes
    // until RefreshPrototypes has run.
    return index >= 0 && static_cast<size_t>(index) < m_Prototypes.size() ? m_Prototypes[index] : nullptr;
}

float TreeDatabase::TreeHeightAt(const TreeInstance& instance) const
{
    const Heightmap& heightmap = m_Owner.GetHeightmap();
    const float scale = heightmap.GetScale().y;
    // A terrain of no height keeps its trees on the ground.
    if (scale == 0.0f)
        return 0.0f;
    // Dividing by the vertical scale turns the height into a fraction: 150 on a scale of 600 gives
    // 0.25.
    return heightmap.GetInterpolatedHeight(instance.position.x, instance.position.z) / scale;
}

// Replaces the whole list and keeps the given heights, apart from clamping; AddTree samples the
// heightmap instead. The source must not point into m_TreeInstances, since assign overwrites that
// storage.
void TreeDatabase::SetTreeInstances(const TreeInstance* instances, size_t count)
{
    m_TreeInstances.assign(instances, instances + count);
    ValidateTrees();
    m_Owner.UpdateUsers(TerrainData::kTreeInstances);
}

void TreeDatabase::AddTree(const TreeInstance& instance)
{
    m_TreeInstances.push_back(instance);
    TreeInstance& added = m_TreeInstances.back();
    // The caller's y is discarded. The reference stays valid because nothing resizes the vector
    // after the push.
    added.position.y = TreeHeightAt(added);
    ValidateTrees();
    m_Owner.UpdateUsers(TerrainData::kTreeInstances);
}

// The radius is in the same 0 to 1 terrain units as x and z. With radius 0.1, a tree offset by
// 0.03 and 0.04 has a squared distance of 0.0025, below 0.01, and goes.
int TreeDatabase::RemoveTrees(float x, float z, float radius, int prototypeIndex)
{
    std::vector<TreeInstance> kept;
    kept.reserve(m_TreeInstances.size());
    for (const TreeInstance& instance : m_TreeInstances)
    {
        const float dx = instance.position.x - x, dz = instance.position.z - z;
        // The strict comparison means that a tree exactly on the circle is removed.
        if ((prototypeIndex != -1 && prototypeIndex != instance.index) || radius * radius < dx * dx + dz * dz)
            kept.push_back(instance);
    }
    const int removed = static_cast<int>(m_TreeInstances.size() - kept.size());
    // When nothing matched, the list is untouched and the terrain's users are not notified.
    if (removed == 0)
        return 0;
    m_TreeInstances.swap(kept);
    ValidateTrees();
    m_Owner.UpdateUsers(TerrainData::kTreeInstances);
    return removed;
}

void TreeDatabase::RecalculateTreePositions()
{
    for (TreeInstance& instance : m_TreeInstances)
        instance.position.y = TreeHeightAt(instance);
    ValidateTrees();
    m_Owner.UpdateUsers(TerrainData::kTreeInstances);
}

// The list is assigned first because ValidateTrees clamps against its size. Clamping is lasting:
// after a shorter list, instances past its end belong to the last prototype, and a longer list
// later does not bring their old index back.
void TreeDatabase::SetTreePrototypes(const std::vector<TreePrototype>& prototypes)
{
    m_TreePrototypes = prototypes;
    ValidateTrees();
    RefreshPrototypes();
}

// Deletes every Prototype, so pointers taken earlier from GetPrototypes or FindPrototype dangle
// afterwards. An entry is pushed even when Set fails on its prefab, which keeps the positions
// equal to those in m_TreePrototypes.
void TreeDatabase::RefreshPrototypes()
{
    DestroyPrototypes();
    m_Prototypes.reserve(m_TreePrototypes.size());
    for (const TreePrototype& source : m_TreePrototypes)
    {
        m_Prototypes.push_back(new Prototype());
        m_Prototypes.back()->Set(source.prefab, source.bendFactor);
    }
    m_Owner.UpdateUsers(TerrainData::kPrototypes);
}

void TreeDatabase::RemoveTreePrototype(int)
{
    ErrorStringAtLine("only implemented in editor", kRemovePrototypeLine);
}
