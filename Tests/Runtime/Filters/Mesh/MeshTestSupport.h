#pragma once
// Shared by the mesh tests: a component class that records the mesh
// messages it hears, a one-frame renderer stand-in, a recording graphics
// device made the global one, and meshes built from plain arrays.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Tests/Support/RecordingGfxDevice.h"

enum
{
    kMeshUserClassID = 196,
};

// What the users heard, in order, as "<user name>:<message>".
std::vector<std::string>& MeshEvents();

class MeshUser : public Component
{
public:
    enum { kClassID = kMeshUserClassID };
    MeshUser(BaseAllocator* allocator, int mode) : Component(allocator, mode), node(this) {}
    int GetClassID() const override { return kClassID; }
    static void RegisterClass();

    std::string label;
    ListNode<Object> node;
};

// Stands in for the renderers that draw a mesh for one frame.
class FrameRendererStandIn : public IntermediateMeshUser
{
public:
    explicit FrameRendererStandIn(const char* label, Mesh* mesh) : label(label), mesh(mesh) {}
    void OnMeshDestroyed() override;
    void OnMeshBoundsChanged() override;

    std::string label;
    Mesh* mesh;
};

// A recording device that also notes in the mesh events when it deletes a
// vertex buffer, so teardown order shows in one list.
class MeshTestDevice : public RecordingGfxDevice
{
public:
    void DeleteVBO(VBO* vbo) override;
};

// A recording device as the global device for each test.
class MeshTest : public ::testing::Test
{
protected:
    MeshTest() : m_Scope(m_Device) {}
    void SetUp() override { MeshEvents().clear(); }

    // A new mesh with the given positions and one list submesh of the indices.
    Mesh* NewMesh(const std::vector<Vector3f>& positions = {}, const std::vector<uint32_t>& triangles = {});
    MeshUser* NewUser(const char* label);

    MeshTestDevice m_Device;
    ScopedGfxDevice m_Scope;
};

std::vector<Vector3f> Points(const std::vector<float>& xyz);
// The submesh's indices at the mesh's width.
std::vector<uint32_t> SubMeshIndices(const Mesh& mesh, size_t submesh);
// The whole index buffer at the mesh's width.
std::vector<uint32_t> AllIndices(const Mesh& mesh);
