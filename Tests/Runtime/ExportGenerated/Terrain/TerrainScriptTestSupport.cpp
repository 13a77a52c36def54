/*
 * Puts up the engine state that scripted terrain tests run in, and lets them make terrains through
 * the C# probe, cull a camera and read back what was queued. SetUp and TearDown bracket each test,
 * and the order of steps in both matters because managers, cameras and the context refer to one
 * another. Numbers cross to and from C# as flat lists of doubles, which Records turns back into
 * ids and native pointers. Cull leaves copies of the queued draws in m_LastQueued and empties the
 * camera's queue, so one cull's result does not mix with the next.
 */
#include "Tests/Runtime/ExportGenerated/Terrain/TerrainScriptTestSupport.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/PhysicsTestManager.h"
#include "Tests/Support/StandInGlslProgram.h"

const char* const kNullReference = "NullReferenceException()";

namespace
{
// The terrain engine's shaders in Content/Shaders, and the base map's.
const char* const kContentShaders[] = {
    "TerrainSplatFirstPass",  "TerrainSplatAddPass",   "TerrainDetailWaving",     "TerrainDetailBillboard",
    "TerrainDetailVertexLit", "TerrainBillboardTree",  "TerrainTreeBark",         "TerrainTreeLeaves",
    "TerrainTreeBarkImposter", "TerrainTreeLeavesImposter",
};

std::string ShaderText(const std::string& path)
{
    std::string text;
    // An unreadable file fails the test with its path, but the set-up goes on with the text as it
    // is.
    EXPECT_TRUE(ReadFileToString(text, path)) << path;
    return text;
}

// The built-in resources hold the engine's terrain script; here it is made once.
void MakeTerrainScript()
{
    // Lives as long as the process, so later set-ups return early. It is set only once the class
    // was found, so a failed lookup is tried again at the next set-up.
    static MonoScript* script = nullptr;
    if (script != nullptr)
        return;
    MonoClass* klass = GetMonoManager().FindClassInAssemblies("ZorvaEngine", "Terrain");
    // This returns from MakeTerrainScript alone; SetUp still runs on with the failure recorded.
    ASSERT_NE(nullptr, klass);
    script = CreateMonoScriptForClass(klass);
}
} // namespace

void TerrainScriptTest::SetUp()
{
    ShaderAssetTest::SetUp();
    SetGlslProgramFactory(&MakeStandInGlslProgram);
    gGraphicsCaps.supportsRenderTextureFormat[0] = true;
    InitializeBuiltinTextures();
    for (const char* name : kContentShaders)
        MakeRegisteredShader(ShaderText(AppendPathName(ZORVA_CONTENT_DIR, std::string("Shaders/") + name + ".shader")));
    MakeRegisteredShader(ShaderText(AppendPathName(ZORVA_FIXTURES_DIR, "Terrain/Diffuse.shader")));

    m_Manager = Object::Produce<RenderManager>();
    SetManagerInContext(ManagerContext::kRenderManager, m_Manager);
    m_Manager->SetWindowRect(Rectf(0.0f, 0.0f, 640.0f, 480.0f));
    PreparePhysicsManager();
    MakeTerrainScript();
    GetTestScript("TerrainChangeListener");
    GetTestScript("TerrainTreeData");
    // "Eye" stands just inside the first terrain's +x border looking along
    // +x; "Other" looks at both terrains from in front of them, above.
    m_Eye = NewCamera("Eye", Vector3f(62.0f, 14.0f, 32.0f), EulerToQuaternion(Vector3f(0.0f, kPI / 2.0f, 0.0f)));
    // Angles are in radians: 0.6 about x is roughly 34 degrees.
    m_Other = NewCamera("Other", Vector3f(64.0f, 60.0f, -40.0f), EulerToQuaternion(Vector3f(0.6f, 0.0f, 0.0f)));
    ResetVirtualTime();
    TakeTrace();
}

void TerrainScriptTest::TearDown()
{
    // The probe must answer with a single 0. The check does not stop the function, so the rest is
    // still taken down when a test left a terrain enabled.
    EXPECT_EQ((std::vector<double>{ 0 }), Probe("Forget")) << "terrains left enabled";
    // Cleared before the cameras go, so the manager is not left pointing at a destroyed one.
    m_Manager->SetCurrentCamera(nullptr);
    // Ids are kept instead of pointers, so an object that is already gone, or is no GameObject,
    // gives null from the cast and is passed over.
    for (int id : m_CameraObjects)
        if (GameObject* go = dynamic_cast<GameObject*>(Object::FindInstanceInMemory(id)))
            DestroyTestGameObject(go);
    m_CameraObjects.clear();
    // The context lets go of the manager before it is destroyed, so nobody can fetch a dead
    // pointer from it.
    SetManagerInContext(ManagerContext::kRenderManager, nullptr);
    DestroySingleObject(m_Manager);
    GetPhysicsManager().Reset();
    GetPhysicsManager().WorldCleared();
    CollectGarbageAndRunReleases();
    ShaderAssetTest::TearDown();
    SetGlslProgramFactory(nullptr);
    TakeTrace();
}

Camera* TerrainScriptTest::NewCamera(const char* name, const Vector3f& position, const Quaternionf& rotation)
{
    GameObject* go = NewActiveGameObject(name);
    m_CameraObjects.push_back(go->GetInstanceID());
    Transform* transform = go->QueryComponent<Transform>();
    transform->SetPosition(position);
    transform->SetRotation(rotation);
    Camera* camera = Object::Produce<Camera>();
    camera->Reset();
    go->AddComponentInternal(camera);
    camera->SetFov(60.0f);
    camera->SetNear(0.3f);
    camera->SetFar(1000.0f);
    return camera;
}

std::vector<double> TerrainScriptTest::Probe(const char* method, const std::vector<double>& arguments)
{
    return CallProbe("TerrainProbe", method, arguments);
}

void TerrainScriptTest::Scene(int count, int resolution, int trees)
{
    Probe("Scene", { double(count), double(resolution), double(trees) });
}

// The probe's list is a count and then five numbers for each record, so two records make 1 + 5 * 2
// = 11 values. An empty list gives no records.
std::vector<TerrainRecord> TerrainScriptTest::Records(int terrain)
{
    const std::vector<double> read = Probe("Records", { double(terrain) });
    std::vector<TerrainRecord> records;
    if (read.empty())
        return records;
    const size_t count = size_t(read[0]);
    EXPECT_EQ(1 + 5 * count, read.size());
    // 5 + 5 * i is the index of record i's last value, so a list shorter than its count promises
    // is read only as far as whole records go. With 8 values and a count of 2, record 0 ends at
    // index 5 and is read, while record 1 would end at index 10 and stops the loop.
    for (size_t i = 0; i < count && 5 + 5 * i < read.size(); ++i)
    {
        const double* r = &read[1 + 5 * i];
        // A double holds whole numbers exactly up to 2^53, so an address below that comes through
        // unchanged.
        records.push_back({ int(r[0]), int(r[1]), reinterpret_cast<TerrainRenderer*>(uintptr_t(r[2])),
                            reinterpret_cast<TreeRenderer*>(uintptr_t(r[3])),
                            reinterpret_cast<DetailRenderer*>(uintptr_t(r[4])) });
    }
    return records;
}

void TerrainScriptTest::Cull(Camera& camera)
{
    m_Manager->SetCurrentCamera(&camera);
    camera.StandardCull();
    m_LastQueued = TakeQueued(camera);
}

std::vector<QueuedDraw> TerrainScriptTest::TakeQueued(Camera& camera)
{
    std::vector<QueuedDraw> taken;
    for (BaseRenderer* renderer : camera.GetIntermediateRenderers())
    {
        // The cast is unchecked and relies on the camera's list holding nothing but
        // IntermediateRenderer objects.
        IntermediateRenderer* queued = static_cast<IntermediateRenderer*>(renderer);
        Mesh* mesh = queued->GetMesh();
        // -1 marks a renderer without a mesh, which keeps it apart from a mesh of 0 vertices.
        taken.push_back({ mesh != nullptr ? int(mesh->GetVertexCount()) : -1, queued->GetLayer(),
                          queued->GetPropertyBlockBytes() });
    }
    // Cleared after the loop, as the copies are read from the queued renderers.
    ClearIntermediateRenderers(camera.GetIntermediateRenderers());
    return taken;
}

void TerrainScriptTest::AdvanceFrames(int count)
{
    for (int i = 0; i < count; ++i)
        GetTimeManager().Update();
}

// The result points at the patches themselves, so use it before the renderer culls again or is
// destroyed.
std::vector<const TerrainPatch*> DrawnPatches(const TerrainRenderer& renderer)
{
    std::vector<const TerrainPatch*> drawn;
    for (const TerrainPatch& patch : renderer.GetPatches())
        if (patch.state == TerrainPatch::kDrawn)
            drawn.push_back(&patch);
    return drawn;
}
