/*
 * Sorts a terrain's tree instances into a binary spatial tree and turns that tree into one-frame
 * renderers for a camera. Render settles the distances, then Cull walks the nodes and hands whole
 * far leaves to UseBatch while splitting nearer leaves into mesh trees and single billboards. The
 * billboard meshes are queued first and RenderMeshTrees runs last, because both share
 * m_PropertyBlock and the mesh trees overwrite it. Leaves own their cached meshes, and the batch
 * lists hold plain pointers to those leaves, so the lists must be emptied before the nodes are
 * destroyed.
 */
#include "Runtime/Terrain/TreeRenderer.h"

#include <algorithm>
#include <cmath>

#include "External/vorlex/Library/ShaderLibrary.h"
#include "External/vorlex/Library/properties.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Heightmap/Heightmap.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/PerlinNoise.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainPropertyID.h"
#include "Runtime/Terrain/TreeImposterRenderer.h"
#include "Runtime/Terrain/Wind.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kBillboardShaderName = "Hidden/TerrainEngine/BillboardTree";
// The missing shader has always been reported at this line.
const int kMissingShaderLine = 264;
const int kMaterialHideFlags = 13;
const int kMeshHideFlags = 4;
const int kPostLoadFromCode = 4;
const int kUsedLights = 4;
const int kTakenLights = 16;
const float kDegreesToRadians = 0.017453292f;

const TerrainPropertyID kMainTex("_MainTex");
const TerrainPropertyID kCameraRight("_TreeBillboardCameraRight");
const TerrainPropertyID kCameraUp("_TreeBillboardCameraUp");
const TerrainPropertyID kCameraFront("_TreeBillboardCameraFront");
const TerrainPropertyID kCameraPos("_TreeBillboardCameraPos");
const TerrainPropertyID kDistances("_TreeBillboardDistances");
const TerrainPropertyID kBendTree("_TerrainEngineBendTree");
const TerrainPropertyID kColor("_Color");
const TerrainPropertyID kCutoff("_Cutoff");
const TerrainPropertyID kScale("_Scale");
const TerrainPropertyID kSquashPlaneNormal("_SquashPlaneNormal");
const TerrainPropertyID kSquashAmount("_SquashAmount");
const TerrainPropertyID kWind("_Wind");
// The light directions and colours go to the global property sheet once per Render, not to the
// property block that travels with a renderer.
const TerrainPropertyID kLightDirections[kUsedLights] = {
    TerrainPropertyID("_TerrainTreeLightDirections0"), TerrainPropertyID("_TerrainTreeLightDirections1"),
    TerrainPropertyID("_TerrainTreeLightDirections2"), TerrainPropertyID("_TerrainTreeLightDirections3"),
};
const TerrainPropertyID kLightColors[kUsedLights] = {
    TerrainPropertyID("_TerrainTreeLightColors0"), TerrainPropertyID("_TerrainTreeLightColors1"),
    TerrainPropertyID("_TerrainTreeLightColors2"), TerrainPropertyID("_TerrainTreeLightColors3"),
};

// Where the trees farthest from a camera at each code lie, as directions.
const Vector3f kCodeDirections[9] = {
    Vector3f(-1, 0, 1), Vector3f(0, 0, 1),  Vector3f(1, 0, 1),  Vector3f(-1, 0, 0), Vector3f(0, 0, 0),
    Vector3f(1, 0, 0),  Vector3f(-1, 0, -1), Vector3f(0, 0, -1), Vector3f(1, 0, -1),
};

// The instance's colour times its lightmap colour, as floats.
ColorRGBAf TreeColor(const TreeInstance& instance)
{
    // Both factors run to 255, so this scale brings their product back to 0..1: 255 and 255 give
    // 1, 128 and 255 give about 0.502.
    const float k = 1.0f / (255.0f * 255.0f);
    return ColorRGBAf(float(instance.color.r) * float(instance.lightmapColor.r) * k,
                      float(instance.color.g) * float(instance.lightmapColor.g) * k,
                      float(instance.color.b) * float(instance.lightmapColor.b) * k,
                      float(instance.color.a) * float(instance.lightmapColor.a) * k);
}

// Squared distance in the ground plane from a point to a box, with height ignored. It is zero when
// the point is over, under or inside the box. A point 3 short of the box in x and 4 past it in z
// gives 25.
float HorizontalSqrDistance(const Vector3f& p, const AABB& box)
{
    const Vector3f lo = box.GetMin(), hi = box.GetMax();
    const float dx = p.x < lo.x ? lo.x - p.x : (p.x > hi.x ? p.x - hi.x : 0.0f);
    const float dz = p.z < lo.z ? lo.z - p.z : (p.z > hi.z ? p.z - hi.z : 0.0f);
    return dx * dx + dz * dz;
}

// Taking in the two opposite corners is enough, since the boxes are axis-aligned.
void Encapsulate(AABB& box, const AABB& other)
{
    box.Encapsulate(other.GetMin());
    box.Encapsulate(other.GetMax());
}

// Orders by the squared distance that Cull stores in its copies; squares sort the same way as the
// distances, so no root is needed.
bool FartherFirst(const TreeInstance& a, const TreeInstance& b)
{
    return a.temporaryDistance > b.temporaryDistance;
}
} // namespace

// Without terrain data, or when no prototype has a material, the constructor returns early and the
// renderer stays inert: no root, no material and no imposter renderer, and Render returns at once.
TreeRenderer::TreeRenderer(PPtr<TerrainData> terrainData, const Vector3f& position, int lightmapIndex)
    : m_TerrainData(terrainData)
    , m_Inert(true)
    , m_BillboardMaterial(nullptr)
    , m_TerrainSize(0.0f, 0.0f, 0.0f)
    , m_Position(position)
    , m_TreeDistance(0.0f)
    , m_BillboardStart(0.0f)
    , m_CrossFade(0.0f)
    , m_TreeDistanceSq(0.0f)
    , m_BillboardStartSq(0.0f)
    , m_FadeEndSq(0.0f)
    , m_LightmapIndex(lightmapIndex)
    , m_DynamicBillboardMesh(nullptr)
    , m_ImposterMadeForBillboards(false)
    , m_Camera(nullptr)
    , m_Layer(0)
    , m_BatchSortCount(0)
{
    TerrainData* data = m_TerrainData;
    if (data == nullptr)
        return;
    const TreeDatabase& database = data->GetTreeDatabase();
    bool anyMaterials = false;
    for (const TreeDatabase::Prototype* prototype : database.GetPrototypes())
        anyMaterials = anyMaterials || !prototype->materials.empty();
    if (!anyMaterials)
        return;
    // Must be cleared before the calls below: Database() answers null while the renderer is inert,
    // and both MakeImposterRenderer and RebuildTree go through it.
    m_Inert = false;
    // Read only here, and RootPosition depends on it, so it must be set before the spatial tree is
    // built. ReloadTrees does not read it again.
    m_TerrainSize = data->GetHeightmap().GetSize();

    // A missing shader is not fatal. The material falls back to the default shader, while the null
    // m_BillboardShader makes BillboardsPossible answer false, so Render draws trees only as
    // meshes.
    Shader* shader = GetScriptMapper().FindShader(kBillboardShaderName);
    if (shader == nullptr)
        LogMessageString(std::string("Unable to find ") + kBillboardShaderName + " shader", 0, ZORVA_SOURCE_FILE,
                         kMissingShaderLine, kLogModeLog, 0, 0);
    m_BillboardShader = PPtr<Shader>(shader);
    m_BillboardMaterial =
        Zorva::Material::CreateFromShader(shader != nullptr ? shader : Shader::GetDefaultShader(), kMaterialHideFlags);
    MakeImposterRenderer();

    if (database.HasTreeInstances() && !database.GetPrototypes().empty())
        RebuildTree();
}

TreeRenderer::~TreeRenderer()
{
    // The mesh pointers are nulled here because DestroyTree visits the same leaves later and would
    // otherwise destroy each mesh twice.
    for (Node* batch : m_ActiveBatches)
    {
        DestroySingleObject(batch->billboardMesh);
        batch->billboardMesh = nullptr;
        batch->state = 0;
    }
    m_ActiveBatches.clear();
    if (m_DynamicBillboardMesh != nullptr)
        DestroySingleObject(m_DynamicBillboardMesh);
    m_DynamicBillboardMesh = nullptr;
    if (m_BillboardMaterial != nullptr)
        DestroySingleObject(m_BillboardMaterial);
    m_BillboardMaterial = nullptr;
    // Goes after the billboard material, which was given the imposter texture.
    m_Imposter.reset();
    m_MeshTrees.clear();
    m_BillboardTrees.clear();
    DestroyTree(m_Root);
}

// The terrain data is looked up through the PPtr on every call instead of keeping a pointer to the
// database. Callers must expect null, both for an inert renderer and when the data no longer
// resolves.
TreeDatabase* TreeRenderer::Database() const
{
    if (m_Inert)
        return nullptr;
    TerrainData* data = m_TerrainData;
    return data != nullptr ? &data->GetTreeDatabase() : nullptr;
}

bool TreeRenderer::BillboardsPossible() const
{
    const Shader* shader = m_BillboardShader;
    return AreRenderTexturesAvailable() && shader != nullptr && shader->IsSupported();
}

void TreeRenderer::MakeImposterRenderer()
{
    // The answer is remembered so that Render can notice when it changes and build the imposter
    // renderer again.
    m_ImposterMadeForBillboards = BillboardsPossible();
    // The old renderer is released first, so that its texture and camera are gone before the new
    // ones are made; the assignment below alone would construct the new one while the old still
    // lived.
    m_Imposter.reset();
    m_Imposter.reset(new TreeImposterRenderer(Database(), m_ImposterMadeForBillboards));
    // The material has to be pointed at the new texture each time, as the previous one was
    // destroyed with its imposter renderer.
    if (m_BillboardMaterial != nullptr && m_BillboardMaterial->HasProperty(kMainTex))
        m_BillboardMaterial->SetTexture(kMainTex, m_Imposter->GetTexture());
}

const TreeDatabase::Prototype* TreeRenderer::PrototypeOf(const TreeInstance& instance) const
{
    const TreeDatabase* database = Database();
    return database != nullptr ? database->FindPrototype(instance.index) : nullptr;
}

Vector3f TreeRenderer::RootPosition(const TreeInstance& instance) const
{
    // Instance positions are fractions of the terrain size: (0.5, 0, 0.25) on a 1000 by 600 by
    // 1000 terrain at the origin stands at (500, 0, 250).
    return Scale(instance.position, m_TerrainSize) + m_Position;
}

AABB TreeRenderer::TreeBox(const TreeInstance& instance, const TreeDatabase::Prototype& prototype) const
{
    // Width scale serves both x and z, and the box centre is scaled along with the extent because
    // the prototype's bounds are relative to the tree's root.
    const Vector3f scale(instance.widthScale, instance.heightScale, instance.widthScale);
    return AABB(RootPosition(instance) + Scale(prototype.bounds.GetCenter(), scale),
                Scale(prototype.bounds.GetExtent(), scale));
}

// ---------------------------------------------------------------- spatial tree

void TreeRenderer::ComputePrototypeList(Node& node)
{
    node.prototypes.clear();
    for (const TreeInstance& instance : node.instances)
        node.prototypes.push_back(instance.index);
    // std::unique drops only neighbouring duplicates, so the list has to be sorted first: 3, 1, 3
    // becomes 1, 3.
    std::sort(node.prototypes.begin(), node.prototypes.end());
    node.prototypes.erase(std::unique(node.prototypes.begin(), node.prototypes.end()), node.prototypes.end());
}

// Fills the node from the given trees and splits it until a leaf holds at most kLeafSize. The list
// must not be empty, and each instance must have a prototype, since both are used unchecked;
// RebuildTree filters for this. The caller's vector is left empty.
void TreeRenderer::BuildTree(Node& node, std::vector<TreeInstance>& instances)
{
    node.bounds = AABB(RootPosition(instances.front()), Vector3f(0.0f, 0.0f, 0.0f));
    // A second box over the root points alone chooses the split, while node.bounds covers the full
    // tree boxes for culling. Wide crowns therefore do not shift the dividing plane.
    AABB roots = node.bounds;
    for (const TreeInstance& instance : instances)
    {
        Encapsulate(node.bounds, TreeBox(instance, *PrototypeOf(instance)));
        roots.Encapsulate(RootPosition(instance));
    }
    node.instances.swap(instances);
    ComputePrototypeList(node);
    if (node.instances.size() <= size_t(kLeafSize))
        return;

    const Vector3f& extent = roots.GetExtent();
    // The plane cuts the longer horizontal side in the middle. With roots from x = 0 to 100 the
    // normal is (1, 0, 0) and the distance -50, so a root at 70 measures +20 and goes left, one at
    // 30 measures -20 and goes right. InjectTree and Cull rely on the same rule that positive
    // means left.
    node.split.normal = extent.x > extent.z ? Vector3f(1.0f, 0.0f, 0.0f) : Vector3f(0.0f, 0.0f, 1.0f);
    node.split.distance = -Dot(node.split.normal, roots.GetCenter());
    std::vector<TreeInstance> left, right;
    for (const TreeInstance& instance : node.instances)
        (node.split.GetDistanceToPoint(RootPosition(instance)) > 0.0f ? left : right).push_back(instance);
    // Trees standing on one spot cannot be split: they stay one leaf.
    if (left.empty() || right.empty())
        return;
    // The halves already hold copies, so the parent's storage is given back before the recursion
    // goes deeper; instances stay in leaves only.
    node.instances.clear();
    node.instances.shrink_to_fit();
    node.left.reset(new Node);
    node.right.reset(new Node);
    BuildTree(*node.left, left);
    BuildTree(*node.right, right);
}

// Destroys the billboard meshes below a node as well as the node itself, since a Node's own
// destructor would leave them alive. A null node is accepted, which ends the recursion.
void TreeRenderer::DestroyTree(std::unique_ptr<Node>& node)
{
    if (node == nullptr)
        return;
    if (node->billboardMesh != nullptr)
        DestroySingleObject(node->billboardMesh);
    node->billboardMesh = nullptr;
    DestroyTree(node->left);
    DestroyTree(node->right);
    node.reset();
}

void TreeRenderer::RebuildTree()
{
    // Both lists point into the tree about to be destroyed, so they are emptied first; the next
    // Render would otherwise follow dead nodes.
    m_ActiveBatches.clear();
    m_PreviousBatches.clear();
    DestroyTree(m_Root);
    const TreeDatabase* database = Database();
    if (database == nullptr)
        return;
    // Instances whose index names no prototype are left out.
    std::vector<TreeInstance> instances;
    instances.reserve(database->GetTreeInstances().size());
    for (const TreeInstance& instance : database->GetTreeInstances())
        if (PrototypeOf(instance) != nullptr)
            instances.push_back(instance);
    if (instances.empty())
        return;
    m_Root.reset(new Node);
    BuildTree(*m_Root, instances);
}

void TreeRenderer::ReloadTrees()
{
    RebuildTree();
}

// Follows the split planes down to the leaf where BuildTree would have put this root position. An
// instance without a prototype is ignored. If there is no tree yet, or the leaf already holds
// twice kLeafSize, everything is rebuilt instead.
void TreeRenderer::InjectTree(const TreeInstance& instance)
{
    const TreeDatabase::Prototype* prototype = PrototypeOf(instance);
    if (Database() == nullptr || prototype == nullptr)
        return;
    bool refused = m_Root == nullptr;
    if (!refused)
    {
        const AABB box = TreeBox(instance, *prototype);
        const Vector3f root = RootPosition(instance);
        Node* node = m_Root.get();
        for (;;)
        {
            // Each node on the way down must grow too, or Cull could reject an ancestor while the
            // new tree is in view.
            Encapsulate(node->bounds, box);
            if (node->IsLeaf())
                break;
            node = node->split.GetDistanceToPoint(root) > 0.0f ? node->left.get() : node->right.get();
        }
        node->lastSortCode = -1;
        // The cached mesh lacks the new tree, so it is dropped and UseBatch makes another when the
        // leaf is next far away. The leaf leaves m_ActiveBatches first, because the destructor and
        // Render expect the entries there to own a mesh.
        if (node->billboardMesh != nullptr)
        {
            m_ActiveBatches.erase(std::remove(m_ActiveBatches.begin(), m_ActiveBatches.end(), node), m_ActiveBatches.end());
            DestroySingleObject(node->billboardMesh);
            node->billboardMesh = nullptr;
        }
        node->state = 0;
        if (node->instances.empty())
        {
            node->instances.push_back(instance);
            node->bounds = box;
        }
        else if (node->instances.size() >= size_t(2 * kLeafSize))
            refused = true;
        else
            node->instances.push_back(instance);
        ComputePrototypeList(*node);
    }
    // The rebuild reads the database, not the argument, so the new tree appears in the result only
    // if the database already holds it.
    if (refused)
        RebuildTree();
}

void TreeRenderer::InvalidateImposters()
{
    if (m_Imposter != nullptr)
        m_Imposter->Invalidate();
}

// ---------------------------------------------------------------- billboards

int TreeRenderer::CameraCode(const Vector3f& camera, const AABB& bounds)
{
    const Vector3f lo = bounds.GetMin(), hi = bounds.GetMax();
    // The column counts 0, 1, 2 with rising x and the row 0, 3, 6 with falling z, which matches
    // the layout of kCodeDirections. For a box from 0 to 10 on both axes, a camera at x = 20, z =
    // 5 gives 2 + 3 = 5, whose direction is (1, 0, 0).
    const int a = camera.x > hi.x ? 2 : (camera.x > lo.x ? 1 : 0);
    const int b = camera.z > hi.z ? 0 : (camera.z > lo.z ? 3 : 6);
    return a + b;
}

void TreeRenderer::OrderForCode(const std::vector<TreeInstance>& instances, int code, std::vector<int>& order)
{
    order.resize(instances.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    // Code 4 means the camera is over the box, where no one direction leads from far to near; its
    // table entry is the zero vector.
    if (code == 4 || code < 0 || code > 8)
        return;
    const Vector3f& direction = kCodeDirections[code];
    // An ascending dot product puts trees on the side away from the camera first: for code 5 the
    // lowest x is drawn first. The stable sort keeps ties in instance order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return Dot(instances[a].position, direction) < Dot(instances[b].position, direction);
    });
}

// Writes four vertices per tree, all at the root in world space. The corner offsets travel in the
// two UV sets, so the mesh need not change when the camera turns. Vertex 4 * i + k must belong to
// instance i, because SetBillboardTriangles works out its indices from that.
void TreeRenderer::GenerateBillboardVertices(Mesh& mesh, const TreeInstance* instances, size_t count) const
{
    std::vector<Vector3f> positions(count * 4);
    std::vector<Vector2f> uv(count * 4), uv2(count * 4);
    std::vector<ColorRGBAf> colors(count * 4);
    const std::vector<Rectf>& rectangles = m_Imposter->GetRectangles();
    AABB bounds;
    bool first = true;
    for (size_t i = 0; i < count; ++i)
    {
        const TreeInstance& instance = instances[i];
        const Vector3f root = RootPosition(instance);
        const ColorRGBAf c = TreeColor(instance);
        for (int k = 0; k < 4; ++k)
        {
            positions[4 * i + k] = root;
            colors[4 * i + k] = c;
        }
        const TreeDatabase::Prototype* prototype = PrototypeOf(instance);
        const size_t index = size_t(instance.index);
        if (prototype == nullptr || index >= rectangles.size())
        {
            // A tree whose prototype went away keeps its place as a quad of no size.
            for (int k = 0; k < 4; ++k)
                uv[4 * i + k] = uv2[4 * i + k] = Vector2f(0.0f, 0.0f);
            continue;
        }
        const float W = prototype->treeWidth, H = prototype->treeHeight, V = prototype->treeVisibleHeight;
        const float w = instance.widthScale, h = instance.heightScale;
        // The imposter cell is square in effect: S is the longer side, and G pads a wide tree
        // equally above and below. T and B are the reaches above and below the root and add up to
        // h * S. With W = 10, H = 6, V = 5 and scales of 1, G is 2, T is 7, B is 3, and their sum
        // is 10.
        const float S = std::max(W, H);
        const float G = W > H ? (W - H) * 0.5f : 0.0f;
        const float T = h * (V + G), B = h * (H - V + G);
        // Q is half the scaled longer side and R half the scaled width; with W = 4, H = 10 and w =
        // 1 they are 5 and 2.
        const float Q = w * S * 0.5f, R = W * w * 0.5f;
        const Rectf& r = rectangles[index];
        // The first UV set mixes two things: x is the edge of the prototype's rectangle in the
        // imposter strip, y is plus or minus Q. The second set holds the sideways and vertical
        // offsets from the root.
        uv[4 * i + 0] = Vector2f(r.x, -Q);
        uv[4 * i + 1] = Vector2f(r.x + r.width, -Q);
        uv[4 * i + 2] = Vector2f(r.x, Q);
        uv[4 * i + 3] = Vector2f(r.x + r.width, Q);
        uv2[4 * i + 0] = Vector2f(-R, -B);
        uv2[4 * i + 1] = Vector2f(R, -B);
        uv2[4 * i + 2] = Vector2f(-R, T);
        uv2[4 * i + 3] = Vector2f(R, T);
        // The box runs from h * (V - H) to h * V relative to the root. With H = 10, V = 9 and h =
        // 1 that is from 1 below to 9 above. R is used for both x and z because the quad may turn
        // to face any side.
        const AABB box(Vector3f(root.x, root.y + h * (V - H * 0.5f), root.z), Vector3f(R, H * h * 0.5f, R));
        if (first)
            bounds = box;
        else
            Encapsulate(bounds, box);
        first = false;
    }
    // The dynamic mesh is refilled every frame with a different number of trees, so the old
    // contents go first.
    mesh.Clear();
    mesh.SetVertices(positions.data(), positions.size());
    mesh.SetUV(uv.data(), uv.size());
    mesh.SetUV2(uv2.data(), uv2.size());
    mesh.SetColors(colors.data(), colors.size());
    if (mesh.GetSubMeshCount() == 0)
        mesh.SetSubMeshCount(1);
    // Bounds are set by hand because the vertex positions are bare root points and say nothing of
    // the quads' size. If no tree had a usable prototype, the box is empty at the origin.
    mesh.SetBounds(first ? AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)) : bounds);
}

// Changes the draw order through the indices alone and leaves the vertices untouched, which is
// what makes re-sorting a cached batch cheap.
void TreeRenderer::SetBillboardTriangles(Mesh& mesh, const std::vector<int>& order) const
{
    std::vector<uint16_t> indices;
    indices.reserve(order.size() * 6);
    for (int tree : order)
    {
        // Tree 3 gives the triangles 12, 13, 14 and 14, 13, 15. The indices are 16-bit, so the
        // caller must keep the tree count low enough; kMaxDynamicBillboards does so for the
        // dynamic mesh, whose highest index is 64999.
        const uint16_t v = static_cast<uint16_t>(4 * tree);
        const uint16_t triangles[6] = { v, uint16_t(v + 1), uint16_t(v + 2), uint16_t(v + 2), uint16_t(v + 1), uint16_t(v + 3) };
        indices.insert(indices.end(), triangles, triangles + 6);
    }
    mesh.SetIndices(indices.data(), uint32_t(indices.size()), 0, kMeshIndices16Bit | kMeshIndicesWholeRange);
}

// Marks a leaf as drawn this frame and makes its mesh on first use. The vertices are generated
// once and kept while the leaf stays in use from frame to frame.
void TreeRenderer::UseBatch(Node& leaf, const Vector3f& camera)
{
    const int code = CameraCode(camera, leaf.bounds);
    leaf.sortCode = code;
    if (leaf.billboardMesh == nullptr)
    {
        Mesh* mesh = Object::Produce<Mesh>();
        mesh->Reset();
        mesh->PostLoad(kPostLoadFromCode);
        mesh->SetHideFlags(kMeshHideFlags);
        mesh->SetName("tree billboard");
        GenerateBillboardVertices(*mesh, leaf.instances.data(), leaf.instances.size());
        leaf.billboardMesh = mesh;
        // No camera code is -1, so a new mesh is certain to get its triangles below.
        leaf.lastSortCode = -1;
    }
    leaf.state = 1;
    m_ActiveBatches.push_back(&leaf);
    if (code != leaf.lastSortCode)
    {
        leaf.lastSortCode = code;
        // m_Order is scratch space shared with the dynamic billboards in Render; each user fills
        // it completely before reading it.
        OrderForCode(leaf.instances, code, m_Order);
        SetBillboardTriangles(*leaf.billboardMesh, m_Order);
        ++m_BatchSortCount;
    }
}

// The identity matrix fits because the vertices are already in world space. m_Camera and the
// billboard values in m_PropertyBlock must be set before this is called.
void TreeRenderer::QueueBillboardMesh(Mesh* mesh)
{
    IntermediateRenderer* renderer = IntermediateRenderer::Initialize(
        AllocateIntermediateRenderer(), IdentityMatrix4x4, mesh, PPtr<Zorva::Material>(m_BillboardMaterial), m_Layer, true, true, 0);
    renderer->SetPropertyBlock(m_PropertyBlock);
    AddIntermediateRenderer(renderer, m_Camera);
}

// ---------------------------------------------------------------- culling

void TreeRenderer::Cull(Node& node, const Vector3f& camera, const Plane* frustum)
{
    // The distance is to the nearest point of the box, so a node that fails here can be skipped
    // with its whole subtree.
    const float d2 = HorizontalSqrDistance(camera, node.bounds);
    if (m_TreeDistanceSq < d2 || !IntersectAABBFrustum(node.bounds, frustum))
        return;
    if (!node.IsLeaf())
    {
        // The camera's side of the plane is walked first, which sets the order of m_ActiveBatches.
        // The two lists of single trees are sorted later and do not depend on it.
        const bool positive = node.split.GetDistanceToPoint(camera) > 0.0f;
        Cull(positive ? *node.left : *node.right, camera, frustum);
        Cull(positive ? *node.right : *node.left, camera, frustum);
        return;
    }
    // If even the nearest point of the box lies past the fade, the leaf goes out as one batch with
    // no test per tree. The batch may reach beyond the tree distance; that distance is handed to
    // the billboard shader in kDistances.
    if (d2 > m_FadeEndSq)
    {
        UseBatch(node, camera);
        return;
    }
    for (const TreeInstance& instance : node.instances)
    {
        const TreeDatabase::Prototype* prototype = PrototypeOf(instance);
        if (prototype == nullptr || !IntersectAABBFrustum(TreeBox(instance, *prototype), frustum))
            continue;
        const Vector3f root = RootPosition(instance);
        const float dx = root.x - camera.x, dz = root.z - camera.z;
        // The distance is stored in a copy, so the leaf's own instances stay unchanged; sorting
        // and fading read it from there.
        TreeInstance copy = instance;
        copy.temporaryDistance = dx * dx + dz * dz;
        // A tree inside the fade band goes to the mesh list only, never to both. With a start of
        // 50 and a fade of 5, a tree at 52 is still a mesh and one at 55 is a billboard.
        if (copy.temporaryDistance < m_FadeEndSq)
            m_MeshTrees.push_back(copy);
        else if (copy.temporaryDistance < m_TreeDistanceSq)
            m_BillboardTrees.push_back(copy);
    }
}

// ---------------------------------------------------------------- render

void TreeRenderer::Render(const TreeRenderArguments& arguments)
{
    // A null root covers both the inert renderer and a terrain without usable trees, so m_Imposter
    // can be used below without a check.
    if (m_Root == nullptr || Database() == nullptr || arguments.camera == nullptr)
        return;
    if (m_ImposterMadeForBillboards != BillboardsPossible())
        MakeImposterRenderer();
    const bool imposters = m_Imposter->IsSupported();

    float D1 = arguments.billboardStart, D2 = arguments.treeDistance, F = arguments.crossFadeLength;
    if (!imposters)
    {
        // Without imposters the view ends where billboards would have begun. The fade end then
        // equals the tree distance, so Cull makes no batches and no billboard trees.
        F = 0.0f;
        D2 = D1;
    }
    // The clamps keep D1 <= D1 + F <= D2. A start of 60 with a tree distance of 50 becomes 50 and
    // leaves no fade; 50, 2000 and 5 pass unchanged and give a squared fade end of 3025.
    D1 = std::min(D1, D2);
    F = F >= 0.0f ? std::min(F, D2 - D1) : 0.0f;
    m_TreeDistance = D2;
    m_BillboardStart = D1;
    m_CrossFade = F;
    m_TreeDistanceSq = D2 * D2;
    m_BillboardStartSq = D1 * D1;
    m_FadeEndSq = (D1 + F) * (D1 + F);

    m_Camera = arguments.camera;
    m_Layer = arguments.layer;
    const Transform* transform = m_Camera->QueryComponent<Transform>();
    if (transform == nullptr)
        return;
    const Vector3f p = transform->GetPosition();
    const Vector3f forward = transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f));
    Plane frustum[6];
    ExtractFrustumPlanesFromMatrix(m_Camera->GetWorldToClipMatrix(), frustum);

    // Last frame's batches are marked -1, and UseBatch sets those it meets back to 1. Whatever is
    // still -1 after Cull went unused, and its mesh is destroyed. A mesh therefore survives only
    // while its leaf is drawn as a batch in consecutive frames.
    for (Node* batch : m_ActiveBatches)
        if (batch->state == 1)
            batch->state = -1;
    m_PreviousBatches.swap(m_ActiveBatches);
    m_ActiveBatches.clear();
    m_MeshTrees.clear();
    m_BillboardTrees.clear();
    Cull(*m_Root, p, frustum);
    for (Node* batch : m_PreviousBatches)
        if (batch->state == -1)
        {
            DestroySingleObject(batch->billboardMesh);
            batch->billboardMesh = nullptr;
            batch->state = 0;
        }
    m_PreviousBatches.clear();

    std::stable_sort(m_MeshTrees.begin(), m_MeshTrees.end(), FartherFirst);
    // A negative limit counts as zero, which turns all the mesh trees into billboards.
    const size_t maxMeshTrees = size_t(std::max(arguments.maxMeshTrees, 0));
    if (m_MeshTrees.size() > maxMeshTrees)
    {
        // The list is farthest first, so the surplus is taken from the front: of 60 trees with a
        // limit of 50, the 10 farthest move. Without imposters these trees are not drawn at all.
        const size_t moved = m_MeshTrees.size() - maxMeshTrees;
        m_BillboardTrees.insert(m_BillboardTrees.end(), m_MeshTrees.begin(), m_MeshTrees.begin() + moved);
        m_MeshTrees.erase(m_MeshTrees.begin(), m_MeshTrees.begin() + moved);
    }
    // Sorted only now, since the moved trees were appended at the end and are nearer than the
    // others.
    std::stable_sort(m_BillboardTrees.begin(), m_BillboardTrees.end(), FartherFirst);

    // The caller's array must hold at least this many pointers, though single entries may be null.
    // A count of 20 comes down to 16 and then to 4.
    const int lights = std::min(std::min(std::max(arguments.lightCount, 0), kTakenLights), int(kUsedLights));
    Vorlex::PropertySheet* globals = GetGlobalProperties();
    for (int i = 0; i < kUsedLights; ++i)
    {
        const Light* light = i < lights ? arguments.lights[i] : nullptr;
        if (light == nullptr)
        {
            const float zero[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
            // The globals outlive this call, so an unused slot is blacked out or it would keep the
            // light of an earlier Render. Its direction is left as it was.
            globals->SetVector(kLightColors[i], zero);
            continue;
        }
        const Transform* lightTransform = light->QueryComponent<Transform>();
        const Vector3f direction =
            lightTransform != nullptr ? lightTransform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)) : Vector3f(0.0f, 0.0f, 1.0f);
        // The light shines along its local z axis; the negated vector points from the tree towards
        // the light.
        const float towards[4] = { -direction.x, -direction.y, -direction.z, 0.0f };
        globals->SetVector(kLightDirections[i], towards);
        const ColorRGBAf& color = light->GetColor();
        const float intensity = light->GetIntensity();
        const float scaled[4] = { color.r * intensity, color.g * intensity, color.b * intensity, color.a * intensity };
        globals->SetVector(kLightColors[i], scaled);
    }
    const RenderSettings* settings = GetRenderSettingsPtr();
    const ColorRGBAf ambient = settings != nullptr ? settings->GetAmbientLight() : ColorRGBAf(0, 0, 0, 0);
    const float halfAmbient[4] = { ambient.r * 0.5f, ambient.g * 0.5f, ambient.b * 0.5f, ambient.a * 0.5f };
    GetGfxDevice().SetAmbient(halfAmbient);

    float pitchV = 1.0f;
    m_PropertyBlock.Clear();
    if (imposters)
    {
        // Comes before the matrix and pitch are read, because it may render the strip again and
        // change both.
        m_Imposter->UpdateImposters(*m_Camera);
        const Matrix4x4f& m = m_Imposter->GetCameraMatrix();
        const Vector2f pitch = m_Imposter->GetPitchFactors();
        pitchV = pitch.y;
        // The axes are columns of the imposter camera's matrix at its last re-render, not of the
        // current camera, so the quads agree with the picture in the texture. The spare fourth
        // components of up and position carry the two pitch factors.
        m_PropertyBlock.AddVector(kCameraRight, Vector4f(m.Get(0, 0), m.Get(1, 0), m.Get(2, 0), 0.0f));
        m_PropertyBlock.AddVector(kCameraUp, Vector4f(m.Get(0, 1), m.Get(1, 1), m.Get(2, 1), pitch.y));
        m_PropertyBlock.AddVector(kCameraFront, Vector4f(m.Get(0, 2), m.Get(1, 2), m.Get(2, 2), 0.0f));
        m_PropertyBlock.AddVector(kCameraPos, Vector4f(p.x, p.y, p.z, pitch.x));
        m_PropertyBlock.AddVector(kDistances, Vector4f(m_TreeDistanceSq, 0.0f, 0.0f, 0.0f));
    }
    // The batches and the dynamic mesh are queued while m_PropertyBlock still holds the billboard
    // values.
    for (Node* batch : m_ActiveBatches)
        QueueBillboardMesh(batch->billboardMesh);

    if (imposters && !m_BillboardTrees.empty())
    {
        // Made on first need and then kept for the renderer's lifetime; in frames without single
        // billboards it is just not queued.
        if (m_DynamicBillboardMesh == nullptr)
        {
            m_DynamicBillboardMesh = Object::Produce<Mesh>();
            m_DynamicBillboardMesh->Reset();
            m_DynamicBillboardMesh->PostLoad(kPostLoadFromCode);
            m_DynamicBillboardMesh->SetHideFlags(kMeshHideFlags);
        }
        // Farthest first; past the cap the farthest are left out.
        const size_t skipped = m_BillboardTrees.size() > size_t(kMaxDynamicBillboards)
                                   ? m_BillboardTrees.size() - size_t(kMaxDynamicBillboards)
                                   : 0;
        // With 20000 billboard trees, 3750 are skipped at the far end and 16250 remain.
        const size_t count = m_BillboardTrees.size() - skipped;
        GenerateBillboardVertices(*m_DynamicBillboardMesh, m_BillboardTrees.data() + skipped, count);
        // The trees are already sorted by their exact distance, so the triangles follow the vertex
        // order.
        m_Order.resize(count);
        for (size_t i = 0; i < count; ++i)
            m_Order[i] = int(i);
        SetBillboardTriangles(*m_DynamicBillboardMesh, m_Order);
        QueueBillboardMesh(m_DynamicBillboardMesh);
    }

    // Runs last, as it clears and refills the property block for its own renderers.
    RenderMeshTrees(forward, pitchV);
    m_Camera = nullptr;
}

// Queues one renderer per submesh of each mesh tree, fading the tree towards a flat, still shape
// as it nears the billboard range. cameraForward gives the plane into which the tree is squashed.
void TreeRenderer::RenderMeshTrees(const Vector3f& cameraForward, float pitchV)
{
    const float D1 = m_BillboardStart, F = m_CrossFade;
    const float time = float(GetTimeManager().GetCurTime());
    const WindManager& wind = WindManager::GetInstance();
    for (const TreeInstance& instance : m_MeshTrees)
    {
        const TreeDatabase::Prototype* prototype = PrototypeOf(instance);
        if (prototype == nullptr)
            continue;
        Mesh* mesh = prototype->mesh;
        if (mesh == nullptr)
            continue;
        float f = 1.0f;
        // The test keeps a zero fade length out of the division; f then stays 1 and the tree is
        // drawn in full.
        if (!(F < 1e-6f))
        {
            // A smoothstep from 1 at D1 to 0 at D1 + F. With D1 = 50 and F = 5, a tree at 52 has t
            // = 0.6 and f = 0.648.
            const float t = std::max(0.0f, std::min(1.0f, (D1 + F - std::sqrt(instance.temporaryDistance)) / F));
            f = t * t * (3.0f - 2.0f * t);
        }
        // The squash amount never falls below 0.04; f = 0.648 gives about 0.662. The bend does go
        // down to zero, so a tree is upright when its billboard takes over.
        const float squash = f + (1.0f - f) * 0.04f;
        const float bend = f * prototype->bendFactor;

        const float w = instance.widthScale, h = instance.heightScale;
        const Vector3f root = RootPosition(instance);
        const Vector3f& extent = prototype->bounds.GetExtent();
        const Vector4f force = wind.ComputeWindForce(AABB(root, Vector3f(w * extent.x, h * extent.y, w * extent.z)));

        const float L = std::sqrt(force.x * force.x + force.z * force.z);
        // The axis lies level and at right angles to the wind, so the tree leans downwind: a force
        // along +x gives (0, 0, -1). In near calm, L is too small to divide by, and any axis will
        // do because the angle is zero.
        const Vector3f axis = L > 1e-5f ? Vector3f(force.z / L, 0.0f, -force.x / L) : Vector3f(1.0f, 0.0f, 0.0f);
        // Seven degrees for each unit of horizontal force at a bend of 1.
        const float angle = L > 1e-5f ? bend * 7.0f * kDegreesToRadians * L : 0.0f;
        // The root position feeds the noise along with the time, so neighbouring trees do not sway
        // in step.
        const float noiseX = PerlinNoiseNormalized(root.x * 0.22f - 4.7f * time, root.x * 9.005f);
        const float noiseZ = PerlinNoiseNormalized(root.z * 0.22f - 4.3f * time, root.z * 9.005f);
        const float e = bend * kDegreesToRadians * force.w;
        const Quaternionf rotation =
            AxisAngleToQuaternion(axis, angle) * EulerToQuaternion(Vector3f(noiseX * 0.7f * e, 0.0f, noiseZ * 0.5f * e));
        const Matrix4x4f bendMatrix = QuaternionToMatrix4x4(rotation);

        const ColorRGBAf color = TreeColor(instance);
        // True only for a tree drawn in full; within the fade band both flags passed to the
        // renderer are off.
        const bool shadows = f >= 1.0f;
        Matrix4x4f matrix;
        // The matrix holds the position alone. The width and height scales go to the shader in
        // kScale, so the local bounds below have to be scaled by hand.
        matrix.SetTranslate(root);
        const AABB& meshBounds = mesh->GetBounds();
        const Vector3f& me = meshBounds.GetExtent();
        Vector3f centre = meshBounds.GetCenter();
        // Keeps the underside of the box in place while the height is scaled. A centre and extent
        // of 5 with h = 2 become 10 and 10, so the box spans 0 to 20 instead of 0 to 10.
        centre.y += me.y * h - me.y;
        const AABB bounds(centre, Vector3f(me.x * w, me.y * h, me.z * w));

        // A mesh may have more submeshes than the prototype has materials, or fewer; only the
        // pairs are drawn.
        const size_t submeshes = std::min(mesh->GetSubMeshCount(), prototype->materials.size());
        for (size_t j = 0; j < submeshes; ++j)
        {
            Zorva::Material* material = prototype->materials[j];
            if (material == nullptr || j >= prototype->baseColors.size() || j >= prototype->inverseCutoffs.size())
                continue;
            const ColorRGBAf& base = prototype->baseColors[j];
            // Refilled for every submesh, because the colour and cutoff differ from one material
            // to the next.
            m_PropertyBlock.Clear();
            m_PropertyBlock.AddMatrix(kBendTree, bendMatrix);
            m_PropertyBlock.AddVector(kColor, Vector4f(color.r * base.r, color.g * base.g, color.b * base.b, color.a * base.a));
            // The prototype stores the inverse, so a value of 1 gives a cutoff of 0.5 and a value
            // of 2 gives 0.25.
            m_PropertyBlock.AddFloat(kCutoff, 0.5f / prototype->inverseCutoffs[j]);
            m_PropertyBlock.AddVector(kScale, Vector4f(w, h, w, 1.0f));
            // The fourth component moves the squash plane by half the scaled tree width times the
            // pitch factor: a width of 4 with both factors at 1 gives 2.
            m_PropertyBlock.AddVector(kSquashPlaneNormal, Vector4f(cameraForward.x, cameraForward.y, cameraForward.z,
                                                                   prototype->treeWidth * w * 0.5f * pitchV));
            m_PropertyBlock.AddFloat(kSquashAmount, squash);
            m_PropertyBlock.AddVector(kWind, force);
            IntermediateRenderer* renderer = IntermediateRenderer::Initialize(
                AllocateIntermediateRenderer(), matrix, mesh, PPtr<Zorva::Material>(material), m_Layer, shadows, shadows, int(j));
            renderer->SetPropertyBlock(m_PropertyBlock);
            renderer->SetLightmapIndex(m_LightmapIndex == -1 ? -1 : 254);
            renderer->SetLocalAABB(bounds);
            AddIntermediateRenderer(renderer, m_Camera);
        }
    }
}
