// The tree renderer on the recording device: the distance clamps, the
// spatial tree of 2000 trees and insertions into it, a camera path against
// a reference of the culling written here (mesh trees, the cap, cached far
// batches and their re-sorts, the dynamic billboard mesh), the batch order
// per camera place, one mesh tree's property block, and the tree light
// globals with the ambient.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>

#include "External/vorlex/Library/ShaderLibrary.h"
#include "External/vorlex/Library/properties.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/PerlinNoise.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TreeImposterRenderer.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Runtime/Terrain/Wind.h"
#include "Tests/Runtime/Camera/CameraServicesTestSupport.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/Terrain/Renderer/TerrainRenderTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const Vector3f kSize(1000.0f, 60.0f, 1000.0f);
// The terrain's corner is away from the origin, so world and terrain positions differ: a tree at
// (0.5, 0, 0.5) stands at x = 300 and z = 200.
const Vector3f kPosition(-200.0f, 0.0f, -300.0f);
const float kDegrees = kPI / 180.0f;
typedef TreeRenderer::Node Node;

// Collects the leaves depth first, left before right. A null root, as a renderer without trees
// has, adds nothing.
void Leaves(const Node* node, std::vector<const Node*>& out)
{
    if (node == nullptr)
        return;
    if (node->IsLeaf())
        out.push_back(node);
    else
    {
        Leaves(node->left.get(), out);
        Leaves(node->right.get(), out);
    }
}

// Squared distance from a point to a box seen from above; height plays no part. On each axis at
// most one of the two differences is positive, and when the point is between the sides both are
// not, which gives 0. For a box from 0 to 10 and a point at 13 the axis adds 3 squared.
float HorizontalSqr(const Vector3f& p, const AABB& box)
{
    const Vector3f lo = box.GetMin(), hi = box.GetMax();
    const float dx = std::max(std::max(lo.x - p.x, p.x - hi.x), 0.0f);
    const float dz = std::max(std::max(lo.z - p.z, p.z - hi.z), 0.0f);
    return dx * dx + dz * dz;
}

// Where the trees farthest from a camera at each place lie.
const Vector3f kAway[9] = { Vector3f(-1, 0, 1), Vector3f(0, 0, 1),  Vector3f(1, 0, 1),  Vector3f(-1, 0, 0), Vector3f(0, 0, 0),
                            Vector3f(1, 0, 0),  Vector3f(-1, 0, -1), Vector3f(0, 0, -1), Vector3f(1, 0, -1) };

// Builds a repeatable forest and a renderer for it, and computes the trees' world roots, boxes and
// distances independently of the renderer. A test calls MakeForest, then NewRenderer, places the
// camera with Look and calls Render. After that it compares the renderer's lists and the queued
// draws with its own figures.
class TreeRendererTest : public TerrainRenderTest
{
protected:
    void SetUp() override
    {
        TerrainRenderTest::SetUp();
    }
    void TearDown() override
    {
        // The renderer refers to the terrain data and was made under the base fixture's device, so
        // it must be gone before the base class takes these down.
        m_Renderer.reset();
        TerrainRenderTest::TearDown();
    }
    void RegisterTreeShaders(bool billboard = true)
    {
        RegisterContentShaders({ "TerrainTreeBark", "TerrainTreeLeaves", "TerrainTreeBarkImposter", "TerrainTreeLeavesImposter" });
        // Registered apart from the others, so that a test can see how the renderer behaves when
        // this shader can't be found.
        if (billboard)
            RegisterContentShaders({ "TerrainBillboardTree" });
    }
    // Two prototypes, and the trees the generator places (none when count is 0).
    void MakeForest(int count, bool withPrograms = true, bool billboard = true)
    {
        // Has to come before the shaders are registered and the renderer is made, as the renderer
        // decides on billboard support when it is built.
        if (!withPrograms)
            WithoutPrograms();
        RegisterTreeShaders(billboard);
        data = NewTerrain(129, kSize, 2.0f, 1.0f);
        std::vector<TreePrototype> prototypes(2);
        prototypes[0].prefab = &TreePrefab("Fir", 4.0f, 12.0f, ColorRGBA32(110, 80, 50, 255), ColorRGBA32(30, 120, 40, 255));
        prototypes[0].bendFactor = 0.7f;
        prototypes[1].prefab = &TreePrefab("Oak", 9.0f, 8.0f, ColorRGBA32(90, 70, 40, 255), ColorRGBA32(60, 150, 30, 255));
        prototypes[1].bendFactor = 1.3f;
        data->GetTreeDatabase().SetTreePrototypes(prototypes);
        std::vector<TreeInstance> trees(static_cast<size_t>(count));
        // A fixed seed gives the same sequence on each run, so failures can be repeated.
        uint32_t state = 12345u;
        const auto next = [&]() {
            state = state * 1664525u + 1013904223u;
            // The upper 24 bits fit a float exactly, so the result is at least 0 and always below
            // 1; dividing the full 32 bits could round up to 1.
            return float(state >> 8) / float(1u << 24);
        };
        for (TreeInstance& tree : trees)
        {
            tree.position = Vector3f(next(), 0.0f, next());
            // Stored as a fraction of the terrain's height, which Root multiplies by the same
            // height to get the world position back.
            tree.position.y = data->GetHeightmap().GetInterpolatedHeight(tree.position.x, tree.position.z) / kSize.y;
            tree.widthScale = 0.8f + 0.4f * next();
            tree.heightScale = 0.7f + 0.6f * next();
            tree.color = ColorRGBA32(uint8_t(200 + 55 * next()), 255, uint8_t(180 + 75 * next()), 255);
            tree.lightmapColor = ColorRGBA32(255, uint8_t(128 + 127 * next()), 255, 255);
            // About six trees in ten are of the first prototype.
            tree.index = next() < 0.6f ? 0 : 1;
        }
        data->GetTreeDatabase().SetTreeInstances(trees.data(), trees.size());
    }
    TreeRenderer& NewRenderer(int lightmapIndex = 5)
    {
        // The new renderer is built before reset destroys the old one. References to an earlier
        // renderer or its nodes are invalid after this call.
        m_Renderer.reset(new TreeRenderer(PPtr<TerrainData>(data), kPosition, lightmapIndex));
        return *m_Renderer;
    }
    const TreeDatabase::Prototype& PrototypeOf(const TreeInstance& tree) const
    {
        return *data->GetTreeDatabase().GetPrototypes()[size_t(tree.index)];
    }
    Vector3f Root(const TreeInstance& tree) const { return Scale(tree.position, kSize) + kPosition; }
    // The box the culling should use: the prototype's bounds scaled by width on x and z and by
    // height on y, then moved to the root. The centre is scaled as well, so a tree grows away from
    // its root and not from its middle.
    AABB Box(const TreeInstance& tree) const
    {
        const AABB& bounds = PrototypeOf(tree).bounds;
        const Vector3f scale(tree.widthScale, tree.heightScale, tree.widthScale);
        return AABB(Root(tree) + Scale(bounds.GetCenter(), scale), Scale(bounds.GetExtent(), scale));
    }
    Vector3f CameraPosition() const { return m_Camera->QueryComponent<Transform>()->GetPosition(); }
    // Squared and without the height difference, the same measure the renderer keeps in
    // temporaryDistance.
    float HorizontalSqrTo(const Vector3f& point) const
    {
        const Vector3f p = CameraPosition();
        return (point.x - p.x) * (point.x - p.x) + (point.z - p.z) * (point.z - p.z);
    }
    TreeRenderArguments Arguments(float d1, float d2, float fade, int maxMeshTrees)
    {
        TreeRenderArguments arguments;
        arguments.camera = m_Camera;
        arguments.billboardStart = d1;
        arguments.treeDistance = d2;
        arguments.crossFadeLength = fade;
        arguments.maxMeshTrees = maxMeshTrees;
        // A layer other than 0, so that the camera path test can see it handed on to the queued
        // draws.
        arguments.layer = 2;
        return arguments;
    }
    void Render(const TreeRenderArguments& arguments)
    {
        // Without this, draws from an earlier frame would be counted with those of the one being
        // tested.
        ClearQueued();
        m_Renderer->Render(arguments);
    }
    // The angles are in radians. The game object is handed to Keep, and the tests reach the light
    // through its component.
    GameObject& NewLight(const ColorRGBAf& color, float intensity, const Vector3f& euler)
    {
        GameObject& go = CreateGameObject("Light", "Transform", "Light", nullptr);
        Keep(&go);
        Light& light = *go.QueryComponent<Light>();
        light.SetColor(color);
        light.SetIntensity(intensity);
        go.QueryComponent<Transform>()->SetRotation(EulerToQuaternion(euler));
        return go;
    }

    ScopedCameraServices m_Services;
    TerrainData* data = nullptr;
    std::unique_ptr<TreeRenderer> m_Renderer;
};

// ------------------------------------------------------------------ distances

TEST_F(TreeRendererTest, DistanceClampsAsATable)
{
    MakeForest(300);
    TreeRenderer& renderer = NewRenderer();
    // Without billboard support the distances would be cut in another way, and the table below
    // would not apply.
    ASSERT_TRUE(renderer.GetImposterRenderer()->IsSupported());
    Look(Vector3f(300, 80, 200), EulerToQuaternion(Vector3f(0.2f, 0.5f, 0)));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The start is cut to the tree distance, and the fade to what is left between the two, never
    // below 0; an undefined fade counts as 0. With 50, 60 and a fade of 20 there are 60 - 50 = 10
    // left for it.
    const struct
    {
        const char* what;
        float d1, d2, fade;
        float start, distance, crossFade;
    } rows[] = {
        { "billboards start past the tree distance", 50, 40, 5, 40, 40, 0 },
        { "a fade longer than the billboard range", 50, 60, 20, 50, 60, 10 },
        { "a negative fade", 50, 100, -3, 50, 100, 0 },
        { "an undefined fade", 50, 100, nan, 50, 100, 0 },
        { "as given", 50, 300, 8, 50, 300, 8 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        Render(Arguments(row.d1, row.d2, row.fade, 1000));
        EXPECT_EQ(row.start, renderer.GetBillboardStart());
        EXPECT_EQ(row.distance, renderer.GetTreeDistance());
        EXPECT_EQ(row.crossFade, renderer.GetCrossFade());
        // True for the first row alone, where start and distance are both 40 and no range is left
        // for billboards.
        if (row.start == row.distance)
        {
            EXPECT_TRUE(renderer.GetBillboardTrees().empty()) << "no billboards beyond the mesh range";
            EXPECT_TRUE(renderer.GetActiveBatches().empty());
        }
        for (const TreeInstance& tree : renderer.GetMeshTrees())
            EXPECT_LT(tree.temporaryDistance, (row.start + row.crossFade) * (row.start + row.crossFade));
    }
    // With M = 0 every tree within the fade range becomes a billboard.
    Render(Arguments(50, 300, 8, 0));
    EXPECT_TRUE(renderer.GetMeshTrees().empty());
    EXPECT_FALSE(renderer.GetBillboardTrees().empty());
}

// Without billboards nothing could take over from a mesh tree, so the tree distance is cut from
// 400 to the billboard start of 150 and the fade to 0.
TEST_F(TreeRendererTest, WithoutProgramsThereAreNoBillboardsOnlyMeshTreesToTheBillboardStart)
{
    MakeForest(2000, false);
    TreeRenderer& renderer = NewRenderer();
    EXPECT_FALSE(renderer.GetImposterRenderer()->IsSupported());
    EXPECT_EQ(nullptr, renderer.GetImposterRenderer()->GetTexture());
    Look(Vector3f(300, 40, 200), EulerToQuaternion(Vector3f(0.2f, 0.5f, 0)));
    Render(Arguments(150, 400, 10, 1000));
    EXPECT_EQ(150.0f, renderer.GetTreeDistance());
    EXPECT_EQ(0.0f, renderer.GetCrossFade());
    EXPECT_FALSE(renderer.GetMeshTrees().empty());
    EXPECT_TRUE(renderer.GetBillboardTrees().empty());
    EXPECT_TRUE(renderer.GetActiveBatches().empty());
    EXPECT_EQ(nullptr, renderer.GetDynamicBillboardMesh());
    for (IntermediateRenderer* queued : Queued())
        EXPECT_NE(renderer.GetBillboardMaterial(), static_cast<Zorva::Material*>(queued->GetMaterial(0)));
    for (const TreeInstance& tree : renderer.GetMeshTrees())
        EXPECT_LT(tree.temporaryDistance, 150.0f * 150.0f);
}

// ------------------------------------------------------------------ the spatial tree

TEST_F(TreeRendererTest, TheSpatialTreeOf2000TreesSplitsAlongTheWiderAxisIntoLeavesOf500AtMost)
{
    MakeForest(2000);
    // Five instances whose index names no prototype (loaded data) are left out.
    std::vector<TreeInstance>& stored = data->GetTreeDatabase().GetTreeInstances();
    // Written straight into the stored list, because setting instances through the database would
    // clamp the index to 1. Trees 0, 100, 200, 300 and 400 are changed, which leaves 1995 of 2000.
    for (int i = 0; i < 5; ++i)
        stored[size_t(100 * i)].index = 7;
    TreeRenderer& renderer = NewRenderer();
    ASSERT_FALSE(renderer.IsInert());
    std::vector<const Node*> leaves;
    Leaves(renderer.GetRoot(), leaves);
    size_t total = 0;
    for (const Node* leaf : leaves)
    {
        EXPECT_LE(leaf->instances.size(), 500u);
        EXPECT_FALSE(leaf->instances.empty());
        total += leaf->instances.size();
    }
    EXPECT_EQ(1995u, total);
    // Three leaves of 500 would hold 1500 trees, so 1995 need at least four.
    EXPECT_GE(leaves.size(), 4u);

    // Every inner node: split through the centre of its trees' roots, along
    // the wider of x and z, the positive side on the left; every node's
    // bounds hold its trees' boxes and its prototype list names them.
    std::function<std::vector<TreeInstance>(const Node&)> check = [&](const Node& node) {
        // Checks the subtree from the bottom up and returns its trees, so that each parent can
        // compare its split, bounds and prototype list with what really lies below it. Leaves
        // start from their own instances and inner nodes from those of their children.
        std::vector<TreeInstance> trees = node.instances;
        if (!node.IsLeaf())
        {
            const std::vector<TreeInstance> left = check(*node.left), right = check(*node.right);
            for (const TreeInstance& tree : left)
                EXPECT_GT(node.split.GetDistanceToPoint(Root(tree)), 0.0f);
            for (const TreeInstance& tree : right)
                EXPECT_LE(node.split.GetDistanceToPoint(Root(tree)), 0.0f);
            trees = left;
            trees.insert(trees.end(), right.begin(), right.end());
            // Trees are kept in leaves alone; an inner node that also held some would have them
            // drawn twice.
            EXPECT_TRUE(node.instances.empty());
            Vector3f lo = Root(trees[0]), hi = lo;
            for (const TreeInstance& tree : trees)
            {
                lo = Vector3f(std::min(lo.x, Root(tree).x), 0, std::min(lo.z, Root(tree).z));
                hi = Vector3f(std::max(hi.x, Root(tree).x), 0, std::max(hi.z, Root(tree).z));
            }
            // With equal widths the split is along z, since x must be strictly wider.
            const bool alongX = hi.x - lo.x > hi.z - lo.z;
            EXPECT_EQ(alongX ? Vector3f(1, 0, 0) : Vector3f(0, 0, 1), node.split.normal);
            const float centre = alongX ? (lo.x + hi.x) / 2 : (lo.z + hi.z) / 2;
            // The plane is normal . p + distance = 0, so a split through x = 300 has a distance of
            // -300.
            EXPECT_NEAR(-centre, node.split.distance, 1e-3f);
        }
        std::set<int> used;
        for (const TreeInstance& tree : trees)
        {
            used.insert(tree.index);
            const AABB box = Box(tree);
            for (int axis = 0; axis < 3; ++axis)
            {
                EXPECT_LE(node.bounds.GetMin()[axis], box.GetMin()[axis] + 1e-3f);
                EXPECT_GE(node.bounds.GetMax()[axis], box.GetMax()[axis] - 1e-3f);
            }
        }
        // The set is sorted and without duplicates, so the node's list must be in rising order and
        // name each prototype once.
        EXPECT_EQ(std::vector<int>(used.begin(), used.end()), node.prototypes);
        return trees;
    };
    check(*renderer.GetRoot());
}

TEST_F(TreeRendererTest, InsertionsFillALeafToTwiceItsSizeAndOneMoreRebuildsTheTree)
{
    MakeForest(2000);
    TreeRenderer& renderer = NewRenderer();
    std::vector<const Node*> leaves;
    Leaves(renderer.GetRoot(), leaves);
    const Node* leaf = leaves.front();
    // A copy and not a reference: the leaf's list grows while copies of this tree are added and
    // may move in memory. Being on the same spot, each copy goes to the same leaf.
    const TreeInstance model = leaf->instances.front();
    const size_t room = 1000 - leaf->instances.size();
    TreeDatabase& trees = data->GetTreeDatabase();
    for (size_t i = 0; i < room; ++i)
    {
        // The tree goes into the database first and is then injected as stored there. A later
        // rebuild reads the database, so a tree injected alone would be lost. The last element is
        // fetched anew each time because the list may have moved.
        trees.AddTree(model);
        renderer.InjectTree(trees.GetTreeInstances().back());
    }
    // The old node pointer still holds here, because no insertion so far has rebuilt the tree.
    EXPECT_EQ(1000u, leaf->instances.size()) << "the same leaf, twice the size";
    // An instance of no prototype is not taken.
    TreeInstance stray = model;
    stray.index = 9;
    renderer.InjectTree(stray);
    EXPECT_EQ(1000u, leaf->instances.size());

    // Tree number 1001 for this leaf causes the rebuild. The old node pointers are invalid from
    // here on, so the leaves are collected again.
    trees.AddTree(model);
    renderer.InjectTree(trees.GetTreeInstances().back());
    leaves.clear();
    Leaves(renderer.GetRoot(), leaves);
    size_t total = 0, largest = 0;
    for (const Node* each : leaves)
    {
        total += each->instances.size();
        largest = std::max(largest, each->instances.size());
    }
    // The total equals the database's count, which shows that the rebuild lost no tree and doubled
    // none. The stray tree was never added to the database and isn't counted.
    EXPECT_EQ(trees.GetTreeInstances().size(), total);
    // No plane can part trees with the same root, so the usual limit of 500 can't hold for them.
    EXPECT_LE(largest, 1000u) << "trees on one spot stay one leaf";
    EXPECT_GT(leaves.size(), 4u);
}

// ------------------------------------------------------------------ batch order and camera places

TEST(TreeRendererOrder, BatchTrianglesAreOrderedFarthestFromTheCameraFirstForEachPlace)
{
    // The three trees lie on a diagonal from low x and high z to high x and low z, so the order
    // turns round with the side the camera is on.
    std::vector<TreeInstance> trees(3);
    trees[0].position = Vector3f(0.1f, 0, 0.8f);
    trees[1].position = Vector3f(0.5f, 0, 0.5f);
    trees[2].position = Vector3f(0.9f, 0, 0.2f);
    // From low x and high z (code 0) tree 2 is the farthest and comes first. At code 2 the sums x
    // + z of 0.9, 1.0 and 1.1 decide, and the smallest is farthest. At code 4 the camera is over
    // the batch, no direction is preferred and the stored order stays.
    const std::vector<int> orders[9] = { { 2, 1, 0 }, { 2, 1, 0 }, { 0, 1, 2 }, { 2, 1, 0 }, { 0, 1, 2 },
                                         { 0, 1, 2 }, { 2, 1, 0 }, { 0, 1, 2 }, { 0, 1, 2 } };
    for (int code = 0; code < 9; ++code)
    {
        std::vector<int> order;
        TreeRenderer::OrderForCode(trees, code, order);
        EXPECT_EQ(orders[code], order) << "code " << code;
    }
    // The box runs from 0 to 10 on x and z. The code is the column on x (0 below, 1 within, 2
    // above) plus the row on z (0 above, 3 within, 6 below). The camera's height doesn't matter,
    // as the place at height 90 shows.
    const AABB box(Vector3f(5, 2.5f, 5), Vector3f(5, 2.5f, 5));
    const struct
    {
        Vector3f camera;
        int code;
    } places[] = { { Vector3f(-1, 0, 11), 0 }, { Vector3f(5, 0, 11), 1 }, { Vector3f(11, 0, 11), 2 },
                   { Vector3f(-1, 0, 5), 3 },  { Vector3f(5, 90, 5), 4 },  { Vector3f(11, 0, 5), 5 },
                   { Vector3f(-1, 0, -1), 6 }, { Vector3f(5, 0, -1), 7 },  { Vector3f(11, 0, -1), 8 },
                   { Vector3f(0, 0, 10), 3 } };
    // The last place lies exactly on two sides of the box: x = 0 is not above the low side and
    // gives column 0, z = 10 is not above the high side and gives row 3.
    for (const auto& place : places)
        EXPECT_EQ(place.code, TreeRenderer::CameraCode(place.camera, box)) << place.camera.x << ", " << place.camera.z;
}

// ------------------------------------------------------------------ a camera path

TEST_F(TreeRendererTest, OverACameraPathTheDrawnTreesMatchTheReferenceCulling)
{
    // Moves the camera across the forest in 30 frames while it turns, and repeats the culling here
    // in the simplest way, leaf by leaf and tree by tree. Lists, cached meshes, sort counts and
    // queued draws must agree with this reference in each frame.
    MakeForest(2000);
    TreeRenderer& renderer = NewRenderer();
    const float D1 = 60, F = 15, D2 = 450;
    // So low a cap that some frames have more than three trees in mesh range, which sends the
    // surplus to the billboards.
    const size_t M = 3;
    // Squared end of the fade: 75 x 75 = 5625.
    const float fadeEnd2 = (D1 + F) * (D1 + F);
    std::vector<const Node*> leaves;
    Leaves(renderer.GetRoot(), leaves);
    // The place each leaf was last sorted for. Entries are made for leaves that were a batch at
    // some time, which the last check relies on.
    std::map<const Node*, int> lastCode;
    int expectedSorts = 0, batchFrames = 0, cappedFrames = 0, dynamicFrames = 0, leftBatches = 0;
    std::set<const Node*> previousBatches;
    std::map<const Node*, int> previousMeshIDs;
    for (int frame = 0; frame < 30; ++frame)
    {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        const float s = float(frame) / 29.0f;
        // From (-150, -250) to (550, 250) at a height of 70, with the yaw going from 0.2 to 2.6
        // radians.
        Look(Vector3f(-150 + 700 * s, 70, -250 + 500 * s), EulerToQuaternion(Vector3f(0.15f, 0.2f + 2.4f * s, 0)));
        Render(Arguments(D1, D2, F, int(M)));
        const Vector3f p = CameraPosition();
        Plane planes[6];
        ExtractFrustumPlanesFromMatrix(m_Camera->GetWorldToClipMatrix(), planes);

        // The reference: every leaf in range and view is a batch when wholly
        // beyond the fade end, else its trees in view go by distance.
        std::set<const Node*> batches;
        std::vector<float> near, far;
        for (const Node* leaf : leaves)
        {
            const float d2 = HorizontalSqr(p, leaf->bounds);
            // A leaf exactly at the tree distance still counts, whereas a single tree there no
            // longer does.
            if (D2 * D2 < d2 || !IntersectAABBFrustum(leaf->bounds, planes))
                continue;
            if (d2 > fadeEnd2)
            {
                batches.insert(leaf);
                continue;
            }
            for (const TreeInstance& tree : leaf->instances)
            {
                // A leaf partly in view may hold trees outside it, so their own boxes are tested
                // as well; a batch is drawn whole without this test.
                if (!IntersectAABBFrustum(Box(tree), planes))
                    continue;
                const float t = HorizontalSqrTo(Root(tree));
                if (t < fadeEnd2)
                    near.push_back(t);
                else if (t < D2 * D2)
                    far.push_back(t);
            }
        }
        std::sort(near.begin(), near.end());
        if (near.size() > M)
        {
            // The list is sorted by now, so the first three are the nearest and stay meshes. The
            // rest are added to the far list, which is sorted after that.
            far.insert(far.end(), near.begin() + M, near.end());
            near.resize(M);
            ++cappedFrames;
        }
        std::sort(far.begin(), far.end(), std::greater<float>());

        // Mesh trees: the nearest M within the fade end, farthest first.
        std::vector<float> meshDistances;
        for (const TreeInstance& tree : renderer.GetMeshTrees())
        {
            meshDistances.push_back(tree.temporaryDistance);
            EXPECT_NEAR(HorizontalSqrTo(Root(tree)), tree.temporaryDistance, 0.05f);
        }
        // Read from the back the distances rise, so the list itself runs from the farthest to the
        // nearest.
        EXPECT_TRUE(std::is_sorted(meshDistances.rbegin(), meshDistances.rend()));
        std::sort(meshDistances.begin(), meshDistances.end());
        // Equal counts must be certain before the loop reads both lists by one index.
        ASSERT_EQ(near.size(), meshDistances.size());
        for (size_t i = 0; i < near.size(); ++i)
            EXPECT_NEAR(near[i], meshDistances[i], 0.05f);
        // Single far trees, farthest first, and the dynamic mesh of them.
        ASSERT_EQ(far.size(), renderer.GetBillboardTrees().size());
        for (size_t i = 0; i < far.size(); ++i)
            EXPECT_NEAR(far[i], renderer.GetBillboardTrees()[i].temporaryDistance, 0.05f);
        if (!far.empty())
        {
            ++dynamicFrames;
            const Mesh* dynamic = renderer.GetDynamicBillboardMesh();
            ASSERT_NE(nullptr, dynamic);
            // A billboard is a quad of four vertices and two triangles, hence six indices.
            ASSERT_EQ(far.size() * 4, dynamic->GetVertexCount());
            Mesh::IndexList indices;
            dynamic->GetSubMeshTriangles(indices, 0);
            ASSERT_EQ(far.size() * 6, indices.size());
            for (size_t i = 0; i < far.size(); ++i)
            {
                EXPECT_EQ(4 * i, indices[6 * i]) << "in list order";
                // The corners of a billboard share the tree's root as their position, so the first
                // vertex is enough to find the tree's distance.
                EXPECT_NEAR(far[i], HorizontalSqrTo(dynamic->GetVertices()[4 * i]), 0.05f);
            }
        }

        // Batches: cached meshes, re-sorted only when the camera's place changes.
        const std::vector<Node*>& active = renderer.GetActiveBatches();
        EXPECT_EQ(batches, std::set<const Node*>(active.begin(), active.end()));
        batchFrames += batches.empty() ? 0 : 1;
        std::map<const Node*, int> meshIDs;
        for (const Node* leaf : batches)
        {
            const Vector3f lo = leaf->bounds.GetMin(), hi = leaf->bounds.GetMax();
            const int code = (p.x > hi.x ? 2 : p.x > lo.x ? 1 : 0) + (p.z > hi.z ? 0 : p.z > lo.z ? 3 : 6);
            const bool kept = previousBatches.count(leaf) != 0;
            // One sort is due when a leaf becomes a batch, even if it was one before, and one each
            // time the camera moves to another place around it.
            if (!kept || lastCode[leaf] != code)
                ++expectedSorts;
            lastCode[leaf] = code;
            EXPECT_EQ(code, leaf->sortCode);
            EXPECT_EQ(1, leaf->state);
            const Mesh* mesh = leaf->billboardMesh;
            ASSERT_NE(nullptr, mesh);
            EXPECT_EQ(std::string("tree billboard"), mesh->GetName());
            EXPECT_EQ(4, mesh->GetHideFlags());
            meshIDs[leaf] = mesh->GetInstanceID();
            if (kept)
            {
                EXPECT_EQ(previousMeshIDs[leaf], mesh->GetInstanceID()) << "the cached mesh";
            }
            ASSERT_EQ(leaf->instances.size() * 4, mesh->GetVertexCount());
            Mesh::IndexList indices;
            mesh->GetSubMeshTriangles(indices, 0);
            ASSERT_EQ(leaf->instances.size() * 6, indices.size());
            float previousKey = -1e9f;
            for (size_t i = 0; i < leaf->instances.size(); ++i)
            {
                // Sorting changes the index list and leaves the vertices in instance order, so the
                // first index of a quad divided by 4 names its tree.
                const uint32_t tree = indices[6 * i] / 4;
                // Along this direction the trees farthest from the camera have the lowest keys.
                // The terrain is as wide as it is long, so the unscaled positions give the same
                // order as world positions.
                const float key = Dot(leaf->instances[tree].position, kAway[code]);
                EXPECT_GE(key, previousKey) << "farthest first";
                previousKey = key;
            }
        }
        // A leaf that is no longer a batch must give up its mesh at once; otherwise each batch
        // ever seen would keep its memory.
        for (const Node* leaf : previousBatches)
            if (!batches.count(leaf))
            {
                ++leftBatches;
                EXPECT_EQ(nullptr, leaf->billboardMesh);
                EXPECT_EQ(0, leaf->state);
                EXPECT_EQ(nullptr, Object::FindInstanceInMemory(previousMeshIDs[leaf]));
            }
        // The renderer's counter runs over the whole path, so a needless sort in one frame would
        // show in each frame after it.
        EXPECT_EQ(expectedSorts, renderer.GetBatchSortCount());
        previousBatches = batches;
        previousMeshIDs = meshIDs;

        // What was queued: the batches and the dynamic mesh with the
        // billboard material, two submeshes of every mesh tree.
        size_t billboards = 0, meshes = 0;
        for (IntermediateRenderer* queued : Queued())
        {
            if (static_cast<Zorva::Material*>(queued->GetMaterial(0)) == renderer.GetBillboardMaterial())
            {
                ++billboards;
                // Billboard vertices are already in world space, so their matrix must neither move
                // nor scale them.
                EXPECT_EQ(Vector3f(0, 0, 0), queued->GetWorldMatrix().GetPosition());
                EXPECT_EQ(1.0f, queued->GetWorldMatrix().Get(0, 0));
                EXPECT_TRUE(queued->GetCastShadows());
                EXPECT_EQ(0, queued->GetSubMeshIndex());
            }
            else
                ++meshes;
            EXPECT_EQ(2, queued->GetLayer());
        }
        // One draw for each batch and at most one more for the single far trees, however many
        // there are.
        EXPECT_EQ(batches.size() + (far.empty() ? 0 : 1), billboards);
        EXPECT_EQ(2 * near.size(), meshes);
    }
    // The path shows every case.
    EXPECT_GT(batchFrames, 0);
    EXPECT_GT(cappedFrames, 0);
    EXPECT_GT(dynamicFrames, 0);
    EXPECT_GT(leftBatches, 0);
    // There is one entry per leaf that ever was a batch, so more sorts than entries means that at
    // least one leaf was sorted more than once.
    EXPECT_GT(expectedSorts, int(lastCode.size())) << "some batches were sorted again";
}

TEST_F(TreeRendererTest, BillboardVerticesAndPropertiesFollowTheImposter)
{
    // Works out the four corners of each billboard in one batch from the tree and its prototype,
    // then the bounds of the mesh and the properties queued with it.
    MakeForest(2000);
    TreeRenderer& renderer = NewRenderer();
    Look(Vector3f(300, 70, 100), EulerToQuaternion(Vector3f(0.25f, 0.4f, 0)));
    Render(Arguments(60, 900, 15, 30));
    ASSERT_FALSE(renderer.GetActiveBatches().empty());
    const Node& leaf = *renderer.GetActiveBatches().front();
    const Mesh& mesh = *leaf.billboardMesh;
    const std::vector<Rectf>& rectangles = renderer.GetImposterRenderer()->GetRectangles();
    AABB bounds;
    for (size_t i = 0; i < leaf.instances.size(); ++i)
    {
        const TreeInstance& tree = leaf.instances[i];
        const TreeDatabase::Prototype& prototype = PrototypeOf(tree);
        const float W = prototype.treeWidth, H = prototype.treeHeight, V = prototype.treeVisibleHeight;
        const float w = tree.widthScale, h = tree.heightScale;
        // A tree wider than tall gets extra room above and below, half the difference each: a
        // width of 9 and a height of 8 give 0.5.
        const float G = W > H ? (W - H) / 2 : 0.0f;
        // T reaches up from the root and B down. Together they are h x max(W, H), the height of
        // the square image in the imposter strip.
        const float T = h * (V + G), B = h * (H - V + G), Q = w * std::max(W, H) / 2, R = W * w / 2;
        const Rectf& r = rectangles[size_t(tree.index)];
        // The first set carries the column of the strip and, in y, a half height Q in place of a
        // texture coordinate. The second carries the corner's offset from the root.
        const Vector2f uv[4] = { Vector2f(r.x, -Q), Vector2f(r.x + r.width, -Q), Vector2f(r.x, Q), Vector2f(r.x + r.width, Q) };
        const Vector2f uv2[4] = { Vector2f(-R, -B), Vector2f(R, -B), Vector2f(-R, T), Vector2f(R, T) };
        // Tree colour times lightmap colour for each channel, so 240 and 128 give 120. The integer
        // division drops the remainder, hence the tolerance of 1 below.
        const ColorRGBA32 c(uint8_t(tree.color.r * tree.lightmapColor.r / 255), uint8_t(tree.color.g * tree.lightmapColor.g / 255),
                            uint8_t(tree.color.b * tree.lightmapColor.b / 255), uint8_t(tree.color.a * tree.lightmapColor.a / 255));
        for (int k = 0; k < 4; ++k)
        {
            const size_t v = 4 * i + size_t(k);
            // The vertices of one tree coincide; without the offsets in the second set the quad
            // would have no area.
            EXPECT_EQ(Root(tree), mesh.GetVertices()[v]);
            EXPECT_NEAR(uv[k].x, mesh.GetUV()[v].x, 1e-6f);
            EXPECT_NEAR(uv[k].y, mesh.GetUV()[v].y, 1e-5f);
            EXPECT_NEAR(uv2[k].x, mesh.GetUV2()[v].x, 1e-5f);
            EXPECT_NEAR(uv2[k].y, mesh.GetUV2()[v].y, 1e-5f);
            EXPECT_NEAR(c.g, mesh.GetColors()[v].g, 1);
            EXPECT_NEAR(c.b, mesh.GetColors()[v].b, 1);
        }
        const Vector3f root = Root(tree);
        // The vertices all lie at ground level, so bounds taken from them would be flat. The box
        // must span the tree's visible size or the batch would be culled while its crowns are
        // still in view.
        const AABB box(Vector3f(root.x, root.y + h * (V - H / 2), root.z), Vector3f(R, H * h / 2, R));
        if (i == 0)
            bounds = box;
        else
        {
            bounds.Encapsulate(box.GetMin());
            bounds.Encapsulate(box.GetMax());
        }
    }
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_NEAR(bounds.GetCenter()[axis], mesh.GetBounds().GetCenter()[axis], 1e-3f);
        EXPECT_NEAR(bounds.GetExtent()[axis], mesh.GetBounds().GetExtent()[axis], 1e-3f);
    }

    // The billboard properties: the imposter camera's axes, the camera
    // position with the pitch factor u, the tree distance squared.
    const TreeImposterRenderer& imposter = *renderer.GetImposterRenderer();
    const Matrix4x4f& m = imposter.GetCameraMatrix();
    const Vector2f pitch = imposter.GetPitchFactors();
    const Vector3f p = CameraPosition();
    bool found = false;
    for (IntermediateRenderer* queued : Queued())
        if (queued->GetMesh() == &mesh)
        {
            found = true;
            // The two pitch factors travel in otherwise free fourth components, y with the up axis
            // and x with the camera position. The tree distance is sent squared: 900 x 900 =
            // 810000.
            ExpectBlockEntries(PropertyBlockEntries(*queued), { { "_TreeBillboardCameraRight", { m.Get(0, 0), m.Get(1, 0), m.Get(2, 0), 0 } },
                                              { "_TreeBillboardCameraUp", { m.Get(0, 1), m.Get(1, 1), m.Get(2, 1), pitch.y } },
                                              { "_TreeBillboardCameraFront", { m.Get(0, 2), m.Get(1, 2), m.Get(2, 2), 0 } },
                                              { "_TreeBillboardCameraPos", { p.x, p.y, p.z, pitch.x } },
                                              { "_TreeBillboardDistances", { 900 * 900, 0, 0, 0 } } },
                          0.5f);
        }
    // Guards against a loop that found no draw of this mesh and so checked nothing.
    EXPECT_TRUE(found);
    EXPECT_EQ(imposter.GetTexture(), renderer.GetBillboardMaterial()->GetTexture(GetShaderPropertyID("_MainTex")));
    EXPECT_EQ(13, renderer.GetBillboardMaterial()->GetHideFlags());
}

// ------------------------------------------------------------------ one mesh tree

TEST_F(TreeRendererTest, AMeshTreesPropertiesBendItWithTheWindAndFadeItIntoItsBillboard)
{
    // The forest is made without trees, for its terrain and prototypes alone; the two trees under
    // test are placed by hand.
    MakeForest(0);
    // Two trees ahead of the camera: one inside the billboard start, one in the fade band.
    std::vector<TreeInstance> trees(2);
    const Vector3f camera(100, 40, 100);
    for (int i = 0; i < 2; ++i)
    {
        // Turns a world position into a terrain fraction: (100 + 200 + 20) / 1000 = 0.32 puts the
        // first tree at x = 120, 20 units from the camera. The second is 67 away, between the
        // start at 60 and the fade end at 75.
        trees[size_t(i)].position = Vector3f((camera.x - kPosition.x + (i == 0 ? 20.0f : 67.0f)) / kSize.x, 0.5f,
                                             (camera.z - kPosition.z) / kSize.z);
        trees[size_t(i)].widthScale = 1.1f;
        trees[size_t(i)].heightScale = 0.9f;
        trees[size_t(i)].color = ColorRGBA32(250, 240, 200, 255);
        trees[size_t(i)].lightmapColor = ColorRGBA32(255, 128, 255, 255);
        // Tree 0 is the near one of the first prototype and tree 1 the fading one of the second,
        // which the fade check below relies on.
        trees[size_t(i)].index = i;
    }
    data->GetTreeDatabase().SetTreeInstances(trees.data(), trees.size());
    GameObject& wind = CreateGameObject("Wind", "Transform", "WindZone", nullptr);
    Keep(&wind);
    wind.QueryComponent<Transform>()->SetRotation(EulerToQuaternion(Vector3f(0, 0.6f, 0)));
    WindZone& zone = *wind.QueryComponent<WindZone>();
    zone.m_WindMain = 2.0f;
    zone.m_WindTurbulence = 0.7f;
    TreeRenderer& renderer = NewRenderer();
    // Wind and noise depend on the time, so it is set before rendering, and the expected values
    // use the same current time.
    AdvanceGameTimeTo(1.25);
    // A yaw of 90 degrees looks along +x, where both trees stand.
    Look(camera, EulerToQuaternion(Vector3f(0.1f, 90 * kDegrees, 0)));
    const float D1 = 60, F = 15;
    Render(Arguments(D1, 500, F, 10));
    ASSERT_EQ(2u, renderer.GetMeshTrees().size());
    const Vector3f forward = m_Camera->QueryComponent<Transform>()->TransformDirection(Vector3f(0, 0, 1));
    const float v = renderer.GetImposterRenderer()->GetPitchFactors().y;
    const float t = float(GetTimeManager().GetCurTime());
    int checked = 0;
    for (const TreeInstance& tree : renderer.GetMeshTrees())
    {
        const TreeDatabase::Prototype& prototype = PrototypeOf(tree);
        const Vector3f root = Root(tree);
        const float distance = std::sqrt(HorizontalSqrTo(root));
        // The near tree gives (75 - 20) / 15, cut to 1. The far one gives (75 - 67) / 15 = 0.533,
        // which the smooth step turns into about 0.55.
        float f = std::max(0.0f, std::min(1.0f, (D1 + F - distance) / F));
        f = f * f * (3 - 2 * f);
        SCOPED_TRACE(testing::Message() << "fade " << f);
        EXPECT_EQ(tree.index == 0, f == 1.0f);
        // The bend shrinks with the fade, so a tree comes to rest as it turns into its billboard,
        // which doesn't sway.
        const float bend = f * prototype.bendFactor;
        const float w = tree.widthScale, h = tree.heightScale;
        const Vector3f extent = prototype.bounds.GetExtent();
        const Vector4f force = zone.ComputeWindForce(AABB(root, Vector3f(w * extent.x, h * extent.y, w * extent.z)), t);
        const float L = std::sqrt(force.x * force.x + force.z * force.z);
        // L divides the rotation axis below, so it must be clearly above 0 for the expected
        // rotation to mean anything.
        ASSERT_GT(L, 0.1f);
        const float e = bend * kDegrees * force.w;
        // The noise starts from the tree's own place, so neighbours don't tremble in step.
        const float noiseX = PerlinNoiseNormalized(root.x * 0.22f - 4.7f * t, root.x * 9.005f);
        const float noiseZ = PerlinNoiseNormalized(root.z * 0.22f - 4.3f * t, root.z * 9.005f);
        // The first rotation leans the tree about the horizontal axis across the wind, by 7
        // degrees per unit of force at full bend. The second adds a small tremble scaled by the
        // fourth component of the force. The order of the product matters.
        const Quaternionf rotation = AxisAngleToQuaternion(Vector3f(force.z / L, 0, -force.x / L), bend * 7 * kDegrees * L) *
                                     EulerToQuaternion(Vector3f(noiseX * 0.7f * e, 0, noiseZ * 0.5f * e));
        const Matrix4x4f bendMatrix = QuaternionToMatrix4x4(rotation);
        const ColorRGBAf colour(250 / 255.0f, 240 / 255.0f * 128 / 255.0f, 200 / 255.0f, 1.0f);
        for (IntermediateRenderer* queued : Queued())
        {
            // The draws are told apart by their position, which works because the two trees have
            // different roots.
            if (queued->GetWorldMatrix().GetPosition() != root)
                continue;
            const int j = queued->GetSubMeshIndex();
            EXPECT_EQ(prototype.materials[size_t(j)], static_cast<Zorva::Material*>(queued->GetMaterial(0)));
            const ColorRGBAf& base = prototype.baseColors[size_t(j)];
            std::vector<float> matrix(bendMatrix.GetPtr(), bendMatrix.GetPtr() + 16);
            // The colour combines tree, lightmap and material base colour. The squash amount is 1
            // for the near tree and about 0.55 + 0.45 x 0.04 = 0.57 for the fading one, which is
            // flattened towards its billboard along the view direction.
            ExpectBlockEntries(PropertyBlockEntries(*queued),
                          { { "_TerrainEngineBendTree", matrix },
                            { "_Color", { colour.r * base.r, colour.g * base.g, colour.b * base.b, colour.a * base.a } },
                            { "_Cutoff", { 0.5f / prototype.inverseCutoffs[size_t(j)] } },
                            { "_Scale", { w, h, w, 1 } },
                            { "_SquashPlaneNormal", { forward.x, forward.y, forward.z, prototype.treeWidth * w * 0.5f * v } },
                            { "_SquashAmount", { f + (1 - f) * 0.04f } },
                            { "_Wind", { force.x, force.y, force.z, force.w } } },
                          2e-4f);
            // A tree in the fade band neither casts nor receives shadows; the near one, at full
            // fade value, does both.
            EXPECT_EQ(f >= 1.0f, queued->GetCastShadows());
            EXPECT_EQ(f >= 1.0f, queued->GetReceiveShadows());
            // The renderer was made with the lightmap index 5, yet its trees are queued with 254.
            EXPECT_EQ(254, queued->GetLightmapIndex());
            // The mesh bounds scaled, their bottom kept.
            const AABB& meshBounds = prototype.mesh->GetBounds();
            AABB local;
            queued->GetLocalAABB(local);
            EXPECT_NEAR(meshBounds.GetExtent().x * w, local.GetExtent().x, 1e-4f);
            EXPECT_NEAR(meshBounds.GetExtent().y * h, local.GetExtent().y, 1e-4f);
            // The height scale moves the top alone: the bounds stay where the trunk meets the
            // ground.
            EXPECT_NEAR(meshBounds.GetMin().y, local.GetMin().y, 1e-4f);
            ++checked;
        }
    }
    // Two trees with two submeshes each; fewer would mean that some draw was not found by its
    // position.
    EXPECT_EQ(4, checked);

    // A renderer whose lightmap index is -1 hands -1 on.
    NewRenderer(-1);
    Render(Arguments(D1, 500, F, 10));
    ASSERT_FALSE(Queued().empty());
    for (IntermediateRenderer* queued : Queued())
        EXPECT_EQ(-1, queued->GetLightmapIndex());
}

// ------------------------------------------------------------------ lights

TEST_F(TreeRendererTest, TheTreeLightGlobalsTakeFourLightsAtMostAndTheAmbientIsHalved)
{
    // Renders with no light, with two and with six, and reads back the four global light slots and
    // the ambient sent to the device.
    MakeForest(200);
    NewRenderer();
    // The test installs render settings of its own so that the ambient is known, and takes them
    // out of the manager context again at the end.
    RenderSettings* settings = Keep(Object::Produce<RenderSettings>());
    settings->Reset();
    SetManagerInContext(ManagerContext::kRenderSettings, settings);
    settings->SetAmbientLight(ColorRGBAf(0.4f, 0.2f, 0.6f, 1.0f));
    std::vector<Light*> lights;
    // Colour, intensity and direction differ for each light, so slots filled in the wrong order
    // would show.
    for (int i = 0; i < 6; ++i)
        lights.push_back(NewLight(ColorRGBAf(0.1f * (i + 1), 0.5f, 1.0f - 0.1f * i, 1.0f), 0.5f + 0.25f * i,
                                  Vector3f(0.3f * i, 1.0f - 0.2f * i, 0)).QueryComponent<Light>());
    Look(Vector3f(300, 80, 200), Quaternionf::identity);
    Vorlex::PropertySheet& globals = *GetGlobalProperties();
    for (int count : { 0, 2, 6 })
    {
        SCOPED_TRACE(count);
        TreeRenderArguments arguments = Arguments(60, 300, 10, 20);
        arguments.lights = lights.data();
        arguments.lightCount = count;
        // Drops the calls of the previous round, so that exactly one SetAmbient can be expected
        // from this render.
        m_Device.ClearCalls();
        Render(arguments);
        for (int i = 0; i < 4; ++i)
        {
            const Vector4f* colour = globals.GetVector(GetShaderPropertyID(("_TerrainTreeLightColors" + std::to_string(i)).c_str()));
            ASSERT_NE(nullptr, colour);
            // Slots beyond the given lights must be written as black; globals keep their values,
            // and a light from an earlier frame would otherwise go on shining. With six lights
            // this branch isn't taken, as four slots are looked at.
            if (i >= count)
            {
                EXPECT_EQ(Vector4f(0, 0, 0, 0), *colour);
                continue;
            }
            const Light& light = *lights[size_t(i)];
            // The colour is sent already multiplied by the intensity: the first light's (0.1, 0.5,
            // 1) at 0.5 becomes (0.05, 0.25, 0.5).
            const float k = light.GetIntensity();
            EXPECT_NEAR(light.GetColor().r * k, colour->x, 1e-6f);
            EXPECT_NEAR(light.GetColor().g * k, colour->y, 1e-6f);
            EXPECT_NEAR(light.GetColor().b * k, colour->z, 1e-6f);
            const Vector4f* direction =
                globals.GetVector(GetShaderPropertyID(("_TerrainTreeLightDirections" + std::to_string(i)).c_str()));
            ASSERT_NE(nullptr, direction);
            // A light shines along its forward axis; the global holds the opposite, the direction
            // towards the light. The fourth component is 0, as for a direction and not a point.
            const Vector3f towards = -light.QueryComponent<Transform>()->TransformDirection(Vector3f(0, 0, 1));
            EXPECT_NEAR(towards.x, direction->x, 1e-6f);
            EXPECT_NEAR(towards.y, direction->y, 1e-6f);
            EXPECT_NEAR(towards.z, direction->z, 1e-6f);
            EXPECT_EQ(0.0f, direction->w);
        }
        EXPECT_EQ(1, m_Device.CountCalls("SetAmbient"));
        const std::vector<std::string>& calls = m_Device.Calls();
        // Half of (0.4, 0.2, 0.6, 1), the alpha included.
        EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "SetAmbient([0.2,0.1,0.3,0.5])"));
    }
    SetManagerInContext(ManagerContext::kRenderSettings, nullptr);
}

// ------------------------------------------------------------------ inert renderers

TEST_F(TreeRendererTest, WithoutPrototypeMaterialsOrTreesTheRendererDrawsNothing)
{
    // Two different states are covered: without prototypes the renderer is inert, while with
    // prototypes and no trees it is ready and merely has no root node.
    RegisterTreeShaders();
    data = NewTerrain(33, kSize);
    {
        // Lives in its own scope, so it is destroyed before MakeForest puts another terrain in
        // data.
        TreeRenderer inert(PPtr<TerrainData>(data), kPosition, 0);
        EXPECT_TRUE(inert.IsInert());
        EXPECT_EQ(nullptr, inert.GetBillboardMaterial());
        Look(Vector3f(0, 50, 0), Quaternionf::identity);
        ClearQueued();
        inert.Render(Arguments(60, 300, 10, 20));
        // Each of these calls must return without effect, as an inert renderer has no material and
        // no tree to work on.
        inert.InjectTree(TreeInstance());
        inert.ReloadTrees();
        inert.InvalidateImposters();
        EXPECT_TRUE(Queued().empty());
    }
    MakeForest(0);
    TreeRenderer& empty = NewRenderer();
    EXPECT_FALSE(empty.IsInert());
    EXPECT_EQ(nullptr, empty.GetRoot());
    Render(Arguments(60, 300, 10, 20));
    EXPECT_TRUE(Queued().empty());
    // The first tree injected builds the tree.
    TreeInstance tree;
    tree.position = Vector3f(0.3f, 0.2f, 0.4f);
    data->GetTreeDatabase().AddTree(tree);
    // The stored copy is injected and not the local one, because the database sets the height when
    // it adds a tree.
    empty.InjectTree(data->GetTreeDatabase().GetTreeInstances().back());
    ASSERT_NE(nullptr, empty.GetRoot());
    EXPECT_EQ(1u, empty.GetRoot()->instances.size());
}

TEST_F(TreeRendererTest, AMissingBillboardShaderIsLoggedAndTheRendererGoesOnWithoutBillboards)
{
    // The tree shaders and programs are there and just the billboard shader is left out, which
    // sets this case apart from a device without programs.
    MakeForest(50, true, false);
    // The capture starts after the forest is made, so the single expected entry comes from
    // building the renderer.
    LogCapture log;
    TreeRenderer& missing = NewRenderer();
    const std::vector<CapturedLogEntry> entries = log.Entries();
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("Unable to find Hidden/TerrainEngine/BillboardTree shader", entries[0].message);
    EXPECT_EQ("Runtime/Terrain/TreeRenderer", entries[0].file);
    EXPECT_EQ(264, entries[0].line);
    EXPECT_FALSE(missing.GetImposterRenderer()->IsSupported());
    // Rendering still has to work; trees beyond the mesh range are simply not shown.
    Render(Arguments(60, 300, 10, 20));
    EXPECT_TRUE(missing.GetBillboardTrees().empty());
}
} // namespace
