#include "Tests/Runtime/Filters/Mesh/MeshTestSupport.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Tests/Support/ClassRegistryStartup.h"

std::vector<std::string>& MeshEvents()
{
    static std::vector<std::string> events;
    return events;
}

namespace
{
void Heard(Object* receiver, const char* message)
{
    // The unchecked cast holds because these callbacks are registered for kMeshUserClassID alone.
    MeshEvents().push_back(static_cast<MeshUser*>(receiver)->label + ":" + message);
}
void OnDidModifyMesh(Object* r, int, MessageData&) { Heard(r, "OnDidModifyMesh"); }
void OnDidModifyMeshBounds(Object* r, int, MessageData&) { Heard(r, "OnDidModifyMeshBounds"); }
void OnDidModifyMeshDelete(Object* r, int, MessageData&) { Heard(r, "OnDidModifyMeshDelete"); }

void InitializeMeshUser()
{
    RegisterMessageCallback(kMeshUserClassID, kOnDidModifyMesh, &OnDidModifyMesh, 0);
    RegisterMessageCallback(kMeshUserClassID, kOnDidModifyMeshBounds, &OnDidModifyMeshBounds, 0);
    RegisterMessageCallback(kMeshUserClassID, kOnDidModifyMeshDelete, &OnDidModifyMeshDelete, 0);
}

class MeshEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        StartClassRegistryForTests(
            [] { Object::RegisterClassCallbacks(kMeshUserClassID, &MeshUser::RegisterClass, &InitializeMeshUser, nullptr); });
    }
};
// Runs during static initialisation, so the environment is known before gtest starts; gtest owns
// the object and deletes it.
const ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new MeshEnvironment);
} // namespace

void MeshUser::RegisterClass()
{
    Object::RegisterClass(kClassID, ClassID(Component), "MeshUser", sizeof(MeshUser), &ProduceClassInstance<MeshUser>, false);
}

void MeshTestDevice::DeleteVBO(VBO* vbo)
{
    // Noted before the base class deletes the buffer, so the event marks the start of the
    // deletion.
    MeshEvents().push_back("device:DeleteVBO");
    RecordingGfxDevice::DeleteVBO(vbo);
}

void FrameRendererStandIn::OnMeshDestroyed()
{
    MeshEvents().push_back(label + ":mesh destroyed");
    mesh = nullptr;
}

void FrameRendererStandIn::OnMeshBoundsChanged()
{
    MeshEvents().push_back(label + ":bounds changed");
}

Mesh* MeshTest::NewMesh(const std::vector<Vector3f>& positions, const std::vector<uint32_t>& triangles)
{
    Mesh* mesh = Object::Produce<Mesh>();
    if (!positions.empty())
    {
        EXPECT_TRUE(mesh->SetVertices(positions.data(), positions.size()));
    }
    if (!triangles.empty())
    {
        EXPECT_TRUE(mesh->SetTrianglesFromScript(triangles.data(), (uint32_t)triangles.size(), 0, false));
    }
    return mesh;
}

MeshUser* MeshTest::NewUser(const char* label)
{
    MeshUser* user = Object::Produce<MeshUser>();
    user->label = label;
    return user;
}

std::vector<Vector3f> Points(const std::vector<float>& xyz)
{
    std::vector<Vector3f> points;
    // Left-over floats that make no full point are dropped: 7 floats give 2 points.
    for (size_t i = 0; i + 2 < xyz.size(); i += 3)
        points.push_back(Vector3f(xyz[i], xyz[i + 1], xyz[i + 2]));
    return points;
}

namespace
{
std::vector<uint32_t> ReadIndices(const Mesh& mesh, const uint8_t* data, size_t count)
{
    std::vector<uint32_t> out;
    for (size_t i = 0; i < count; ++i)
        out.push_back(mesh.Uses16BitIndices() ? reinterpret_cast<const uint16_t*>(data)[i]
                                              : reinterpret_cast<const uint32_t*>(data)[i]);
    return out;
}
} // namespace

std::vector<uint32_t> SubMeshIndices(const Mesh& mesh, size_t submesh)
{
    return ReadIndices(mesh, mesh.GetSubMeshIndexData(submesh), mesh.GetSubMesh(submesh).indexCount);
}

std::vector<uint32_t> AllIndices(const Mesh& mesh)
{
    return ReadIndices(mesh, mesh.GetIndexBuffer().data(), mesh.GetTotalIndexCount());
}
