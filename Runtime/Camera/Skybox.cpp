#include "Runtime/Camera/Skybox.h"

#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Shaders/Material.h"

IMPLEMENT_CLASS(Skybox, &Skybox::InitializeClass, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(Skybox)

namespace
{
// Position x, y, z, then texture coordinates u, v; one quad per face.
const float kFaces[6][4][5] = {
    { { -1, 1, 1, 0, 1 }, { 1, 1, 1, 1, 1 }, { 1, -1, 1, 1, 0 }, { -1, -1, 1, 0, 0 } },
    { { 1, 1, -1, 0, 1 }, { -1, 1, -1, 1, 1 }, { -1, -1, -1, 1, 0 }, { 1, -1, -1, 0, 0 } },
    { { 1, 1, 1, 0, 1 }, { 1, 1, -1, 1, 1 }, { 1, -1, -1, 1, 0 }, { 1, -1, 1, 0, 0 } },
    { { -1, 1, -1, 0, 1 }, { -1, 1, 1, 1, 1 }, { -1, -1, 1, 1, 0 }, { -1, -1, -1, 0, 0 } },
    { { -1, 1, -1, 0, 1 }, { 1, 1, -1, 1, 1 }, { 1, 1, 1, 1, 0 }, { -1, 1, 1, 0, 0 } },
    { { -1, -1, 1, 0, 1 }, { 1, -1, 1, 1, 1 }, { 1, -1, -1, 1, 0 }, { -1, -1, -1, 0, 0 } },
};

// Single-precision values just above -1 and -2: the sky's depth stays at
// the far end of the range, in front of nothing.
const float kSkyDepthScale = -0.99999899f;
const float kSkyDepthOffset = -1.99999905f;

// One face through the dynamic buffer with the material's pass.
void DrawFace(Zorva::Material& material, int face, int pass)
{
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    void* vertices = nullptr;
    if (!vbo.GetChunk(kChannelMaskVertex | kChannelMaskTexCoord0, 4, 0, kDrawQuads, &vertices, nullptr))
        return;
    std::memcpy(vertices, kFaces[face], sizeof(kFaces[face]));
    vbo.ReleaseChunk(4, 0);
    const ChannelAssigns* channels = material.SetPass(pass);
    vbo.DrawChunk(channels, 2);
}
} // namespace

Skybox::Skybox(BaseAllocator* allocator, int mode)
    : Behaviour(allocator, mode)
{
}

Zorva::Material* Skybox::GetMaterial() const
{
    return m_CustomSkybox;
}

void Skybox::SetMaterial(Zorva::Material* material)
{
    m_CustomSkybox = material;
}

void Skybox::InitializeClass()
{
    CameraRenderHooks hooks = GetCameraRenderHooks();
    hooks.getSkyboxMaterial = &GetOwnSkyboxMaterial;
    hooks.renderSkybox = &RenderSkybox;
    SetCameraRenderHooks(hooks);
}

Zorva::Material* GetOwnSkyboxMaterial(Camera& camera)
{
    Skybox* skybox = camera.QueryComponent<Skybox>();
    if (skybox == nullptr || !skybox->GetEnabled())
        return nullptr;
    return skybox->GetMaterial();
}

void RenderSkybox(Zorva::Material* material, Camera& camera)
{
    if (material == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    // The device's matrices are put back at the end.
    DeviceMatricesSaver saved;
    // The camera's projection with the sky's depth row.
    const float nearPlane = camera.GetNear();
    Matrix4x4f projection = IdentityMatrix4x4;
    if (!camera.GetOrthographic())
        camera.GetImplicitProjectionMatrix(nearPlane * 0.01f, projection);
    projection.Get(2, 2) = kSkyDepthScale;
    projection.Get(3, 2) = -1.0f;
    projection.Get(2, 3) = nearPlane * 0.01f * kSkyDepthOffset;
    device.SetProjectionMatrix(projection.GetPtr());
    // Ten far planes around the camera.
    const float scale = camera.GetFar() * 10.0f;
    Matrix4x4f world;
    world.SetScale(Vector3f(scale, scale, scale));
    Transform* transform = camera.QueryComponent<Transform>();
    world.SetPosition(transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f));
    device.SetWorldMatrix(world.GetPtr());
    // Six passes: a textured face each.
    if (material->GetPassCount() == 6)
    {
        for (int face = 0; face < 6; ++face)
            DrawFace(*material, face, face);
        return;
    }
    // Otherwise one quad in front of the camera with pass 0.
    device.SetViewMatrix(IdentityMatrix4x4.GetPtr());
    world.SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
    device.SetWorldMatrix(world.GetPtr());
    DrawFace(*material, 1, 0);
}
