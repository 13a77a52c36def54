// A mesh file read on the real loading thread: its usage flags cook the kit
// streams there, and the main thread makes the kit meshes when it
// integrates the mesh.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// Prepares the process once for all tests in the program: a temporary folder that becomes the
// current directory, then the engine. The folder is removed at the end.
class LoadingEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char folder[] = "/tmp/zorva-mesh-loading-XXXXXX";
        if (mkdtemp(folder) == nullptr)
            std::abort();
        m_Folder = folder;
        // From here on relative file names, such as the one the test writes its mesh to, land in
        // the temporary folder.
        SetCurrentDirectory(m_Folder);
        InitializeEngine();
    }
    void TearDown() override
    {
        const std::string command = "rm -rf '" + m_Folder + "'";
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "could not remove %s\n", m_Folder.c_str());
    }

private:
    std::string m_Folder;
};
// Registered while globals are initialised, which is before the tests are run. The test framework
// takes ownership of the object, so nothing here deletes it.
const ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new LoadingEnvironment);

// One class is both kinds of kit mesh, so a single Make serves both create calls. Each release
// call casts its base back to this type.
struct KitMesh : NxConvexMesh, NxTriangleMesh
{
};

// Cooks and makes meshes, noting which thread asked.
class ThreadNotingKit : public NxPhysicsSDK, public NxCookingInterface
{
public:
    // The object installs itself as both halves of the kit and removes itself when it goes, so
    // every mesh with kit meshes must be destroyed before it.
    ThreadNotingKit() { SetPhysicsKit(this, this); }
    ~ThreadNotingKit() override { SetPhysicsKit(nullptr, nullptr); }

    bool CookConvexMesh(const NxConvexMeshDesc& d, NxStream& stream) override { return Cook("cook convex", d, stream); }
    bool CookTriangleMesh(const NxTriangleMeshDesc& d, NxStream& stream) override { return Cook("cook triangles", d, stream); }
    NxConvexMesh* createConvexMesh(const NxStream& stream) override { return Make("create convex", stream); }
    NxTriangleMesh* createTriangleMesh(const NxStream& stream) override { return Make("create triangles", stream); }
    // The reference is to one of two bases. The cast gets back to the whole object, which is what
    // was allocated and must be deleted.
    void releaseConvexMesh(NxConvexMesh& mesh) override { Note("release convex"); delete &static_cast<KitMesh&>(mesh); }
    void releaseTriangleMesh(NxTriangleMesh& mesh) override
    {
        Note("release triangles");
        delete &static_cast<KitMesh&>(mesh);
    }

    // Returns a copy made under the lock, so the caller can compare it while the loading thread
    // may still be adding calls.
    std::vector<std::string> Calls()
    {
        Mutex::AutoLock lock(m_Mutex);
        return m_Calls;
    }

private:
    void Note(const std::string& call)
    {
        // Both threads end up here, so the list is guarded. The thread is asked for at the moment
        // of the call, which makes the recorded text proof of where the work was done.
        Mutex::AutoLock lock(m_Mutex);
        m_Calls.push_back(call + (IsMainThread() ? " on the main thread" : " on the loading thread"));
    }
    bool Cook(const char* what, const NxSimpleTriangleMesh& d, NxStream& stream)
    {
        Note(what);
        // The cooked data is just the triangle count. Make reads it back and puts it in its note,
        // which shows that the mesh was created from this very stream.
        stream.StoreBuffer(&d.numTriangles, sizeof(d.numTriangles));
        return true;
    }
    KitMesh* Make(const char* what, const NxStream& stream)
    {
        uint32_t triangles = 0;
        stream.ReadBuffer(&triangles, sizeof(triangles));
        Note(FormatString("%s of %u triangles", what, triangles));
        return new KitMesh();
    }

    Mutex m_Mutex;
    std::vector<std::string> m_Calls;
};

// Reads the whole file on the loading thread and waits for the main thread
// to integrate it.
class ReadFileOperation : public PreloadManagerOperation
{
public:
    explicit ReadFileOperation(std::string path) : m_Path(std::move(path)) {}
    // Runs on the loading thread and returns only after the main thread has integrated the loaded
    // objects. The main thread must therefore keep updating the preload manager, as PumpUntilDone
    // does; if it merely waited for this operation, neither would go on.
    void Perform() override
    {
        std::vector<int> localIDs;
        GetPersistentManager().LoadFileObjectsThreaded(m_Path, localIDs, instanceIDs, -1, false);
        GetPersistentManager().WaitUntilIntegrated();
    }
    // The last step of the operation: it sets the state that PumpUntilDone is looping on.
    void IntegrateMainThread() override { SetDone(); }
    bool HasIntegrateMainThread() override { return true; }

    // Filled on the loading thread. The test reads it only after the operation is done, so it
    // needs no lock.
    std::vector<int> instanceIDs;

private:
    std::string m_Path;
};

void PumpUntilDone(PreloadManagerOperation& operation)
{
    // However long the loading thread takes: a hang is for the runner's time
    // limit, not a race against a clock.
    while (!operation.IsDone())
    {
        // This call gives the main thread its share of the work, including the integration that
        // Perform waits for.
        GetPreloadManager().UpdateForFrame();
        Thread::Sleep(0.001);
    }
    GetPreloadManager().Update();
}
} // namespace

TEST(MeshLoading, UsageFlags6CookOnTheLoadingThreadAndBecomeKitMeshesOnIntegration)
{
    RecordingGfxDevice device;
    ScopedGfxDevice scope(device);
    InitPersistentManager();
    ThreadNotingKit kit;
    {
        Mesh* mesh = Object::Produce<Mesh>();
        mesh->SetName("Ramp");
        const Vector3f points[4] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 1), Vector3f(0, 1, 1) };
        mesh->SetVertices(points, 4);
        const uint32_t triangles[6] = { 0, 1, 2, 2, 3, 0 };
        mesh->SetTrianglesFromScript(triangles, 6, 0, false);
        // 6 is 4 + 2: bit 4 asks for a cooked triangle mesh and bit 2 for a convex one. The flags
        // are saved with the mesh, so the reader knows what to cook.
        mesh->SetMeshUsageFlags(6);
        SerializedFileWriter writer;
        writer.AddObject(1, *mesh);
        ASSERT_TRUE(writer.WriteToFile("ramp.assets"));
        // The original goes away before the load, so the mesh found later can only be the one from
        // the file.
        DestroySingleObject(mesh);
    }
    // Building and writing the mesh must not have reached the kit. The four calls expected further
    // down then all belong to the load.
    ASSERT_TRUE(kit.Calls().empty());

    ReadFileOperation* operation = new ReadFileOperation("ramp.assets");
    GetPreloadManager().AddToQueue(operation);
    PumpUntilDone(*operation);

    ASSERT_EQ(operation->instanceIDs.size(), 1u);
    Mesh* loaded = dynamic_cast<Mesh*>(Object::FindInstanceInMemory(operation->instanceIDs[0]));
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->GetName(), "Ramp");
    EXPECT_TRUE(loaded->HasPhysicsMesh());
    // The streams are only carried from the loading thread to the integration. Once the kit meshes
    // exist, they are gone.
    EXPECT_EQ(loaded->GetCookedTriangleStream(), nullptr);
    EXPECT_EQ(loaded->GetCookedConvexStream(), nullptr);
    EXPECT_FALSE(loaded->IsCollisionDataStale()) << "read from a file";
    EXPECT_NE(loaded->GetVBO(), nullptr) << "made on the main thread";
    EXPECT_FALSE(loaded->IsVertexDataDirty()) << "the post-load uploaded it";
    // The order matters as well as the thread: triangles come before convex in both stages, and
    // both cookings are over before the first mesh is created.
    EXPECT_EQ(kit.Calls(), (std::vector<std::string>{
                               "cook triangles on the loading thread", "cook convex on the loading thread",
                               "create triangles of 2 triangles on the main thread",
                               "create convex of 2 triangles on the main thread" }));
    NxTriangleMesh* shared = loaded->GetSharedTriangleMesh();
    EXPECT_NE(shared, nullptr);
    EXPECT_EQ(kit.Calls().size(), 4u) << "the shared meshes came from the streams";

    operation->Release();  // the creator's reference
    DestroyPreloadManager();
    // The kit is still installed at this point, so the mesh can hand back its two kit meshes. The
    // convex one goes last.
    DestroySingleObject(loaded);
    EXPECT_EQ(kit.Calls().back(), "release convex on the main thread");
    CleanupPersistentManager();
}
