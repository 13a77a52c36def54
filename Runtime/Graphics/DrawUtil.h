#pragma once
// Drawing one mesh, or one submesh of it, now: with the shader pass,
// material state and channel binding the caller has set already.
#include <cstdint>

class ChannelAssigns;
class Matrix4x4f;
class Mesh;
class VBO;
struct Quaternionf;
struct Vector3f;

// The common end of every mesh draw; an index past the last submesh draws
// the last one, a mesh without submeshes nothing.
void DrawSubmeshOnVBO(VBO& vbo, Mesh& mesh, const ChannelAssigns& channels, uint32_t subMeshIndex, uint32_t missingChannels);
// The mesh's own buffer with at least the channels the binding reads;
// nothing without one (a mesh without indices).
void DrawMeshSubset(const ChannelAssigns& channels, Mesh& mesh, uint32_t subMeshIndex);

// Under an object matrix of their own: rotation and position, or a whole
// matrix. A submesh index of -1 draws every submesh in order. The device's
// view and world matrices are as before afterwards.
void DrawMeshNow(const ChannelAssigns& channels, Mesh& mesh, const Vector3f& position, const Quaternionf& rotation,
                 int subMeshIndex);
void DrawMeshNowWithMatrix(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex);

// The world matrix, then the normalisation mode (flags & 6) and the
// front-face flip (flag 8) the object's transform type asks for.
void ApplyObjectTransformToDevice(const Matrix4x4f& matrix, int transformFlags);

// What the immediate draws ask of the cameras: the current camera's
// world-to-camera matrix, false while no camera is current. The camera area
// installs it; until then no camera is ever current.
typedef bool (*CurrentCameraViewMatrixFunction)(Matrix4x4f& worldToCamera);
// Returns the previous function.
CurrentCameraViewMatrixFunction SetCurrentCameraViewMatrixFunction(CurrentCameraViewMatrixFunction function);
