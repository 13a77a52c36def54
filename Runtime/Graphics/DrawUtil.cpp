/*
 * Draws a mesh at once through the current device. The two DrawMeshNow entry points share one
 * path: save the matrices, take the current camera's view if there is one, set the object
 * transform, then draw one submesh or all of them. Each submesh fetches a vertex buffer that suits
 * the channel binding and ends in a single DrawVBO call. The hook that supplies the camera view is
 * a file-wide pointer, null until one is installed.
 */
#include "Runtime/Graphics/DrawUtil.h"

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
CurrentCameraViewMatrixFunction gCurrentCameraViewMatrix = nullptr;

enum
{
    // Rotation and position only.
    kTransformFlagsNoScale = 1,
    // Any matrix: normals are rescaled.
    kTransformFlagsUniformScale = 2,
    // Covers the bits 2 and 4, so the no-scale flag 1 and the flip flag 8 drop out of the
    // normalisation choice.
    kTransformFlagsNormalizationMask = 6,
    kTransformFlagsOddNegativeScale = 8,
};

// Keeps the device's view and world matrices for the scope of one draw.
class ScopedViewAndWorld
{
public:
    explicit ScopedViewAndWorld(GfxDevice& device)
        : m_Device(device), m_View(device.GetViewMatrix()), m_World(device.GetWorldMatrix())
    {
    }
    // The view matrix first: setting it resets the world matrix.
    ~ScopedViewAndWorld()
    {
        m_Device.SetViewMatrix(m_View.GetPtr());
        m_Device.SetWorldMatrix(m_World.GetPtr());
    }
    // A copy would restore the matrices a second time, at the end of its own scope.
    ScopedViewAndWorld(const ScopedViewAndWorld&) = delete;
    ScopedViewAndWorld& operator=(const ScopedViewAndWorld&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_View;
    Matrix4x4f m_World;
};

void DrawMeshWithTransform(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int transformFlags,
                           int subMeshIndex)
{
    GfxDevice& device = GetGfxDevice();
    const ScopedViewAndWorld saved(device);
    // Filled in only when the hook returns true; otherwise the device keeps the view matrix it
    // has. It is set ahead of the object transform, since a later view change would reset the
    // world matrix.
    Matrix4x4f worldToCamera;
    if (gCurrentCameraViewMatrix != nullptr && gCurrentCameraViewMatrix(worldToCamera))
        device.SetViewMatrix(worldToCamera.GetPtr());
    ApplyObjectTransformToDevice(matrix, transformFlags);
    if (subMeshIndex == -1)
    {
        for (size_t s = 0; s < mesh.GetSubMeshCount(); ++s)
            DrawMeshSubset(channels, mesh, (uint32_t)s);
    }
    else
    {
        DrawMeshSubset(channels, mesh, (uint32_t)subMeshIndex);
    }
}
} // namespace

CurrentCameraViewMatrixFunction SetCurrentCameraViewMatrixFunction(CurrentCameraViewMatrixFunction function)
{
    CurrentCameraViewMatrixFunction previous = gCurrentCameraViewMatrix;
    gCurrentCameraViewMatrix = function;
    return previous;
}

// Flags of 1 turn normalisation off, 2 selects scaling, 4 or 6 selects full, and 10 (2 + 8)
// selects scaling with the front face flipped.
void ApplyObjectTransformToDevice(const Matrix4x4f& matrix, int transformFlags)
{
    GfxDevice& device = GetGfxDevice();
    device.SetWorldMatrix(matrix.GetPtr());
    // A uniform scale (2) rescales the normals; a non-uniform one (4) must
    // renormalise them: the flag values are not the device's modes.
    const int normalization = transformFlags & kTransformFlagsNormalizationMask;
    const NormalizationMode mode = (normalization & 4) != 0 ? kNormalizationFull
                                   : normalization != 0     ? kNormalizationScale
                                                            : kNormalizationDisabled;
    device.SetNormalizationAndFrontFace(mode, (transformFlags & kTransformFlagsOddNegativeScale) != 0);
}

void DrawSubmeshOnVBO(VBO& vbo, Mesh& mesh, const ChannelAssigns& channels, uint32_t subMeshIndex, uint32_t missingChannels)
{
    // The empty mesh has to leave first, because count - 1 would wrap to a huge value. With 3
    // submeshes an index of 7 becomes 2, and so does a negative index other than -1 from
    // DrawMeshWithTransform, which arrives here as a very large unsigned number.
    const size_t count = mesh.GetSubMeshCount();
    if (count == 0)
        return;
    if (subMeshIndex > count - 1)
        subMeshIndex = (uint32_t)(count - 1);
    const SubMesh& s = mesh.GetSubMesh(subMeshIndex);
    vbo.DrawVBO(&channels, s.firstByte, s.indexCount, s.isTriStrip != 0, s.triangleCount, s.firstVertex, s.vertexCount,
                missingChannels);
}

void DrawMeshSubset(const ChannelAssigns& channels, Mesh& mesh, uint32_t subMeshIndex)
{
    // GetSharedVBO reports here the channels it could not supply, and DrawVBO is told of them.
    uint32_t missing = 0;
    VBO* vbo = mesh.GetSharedVBO(channels.GetSourceMap(), missing);
    if (vbo == nullptr)
        return;
    DrawSubmeshOnVBO(*vbo, mesh, channels, subMeshIndex, missing);
}

void DrawMeshNow(const ChannelAssigns& channels, Mesh& mesh, const Vector3f& position, const Quaternionf& rotation,
                 int subMeshIndex)
{
    Matrix4x4f matrix;
    matrix.SetTR(position, rotation);
    DrawMeshWithTransform(channels, mesh, matrix, kTransformFlagsNoScale, subMeshIndex);
}

void DrawMeshNowWithMatrix(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex)
{
    DrawMeshWithTransform(channels, mesh, matrix, kTransformFlagsUniformScale, subMeshIndex);
}
