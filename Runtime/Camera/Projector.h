#pragma once
// A projector throws its material onto every renderer inside its view
// volume: it draws them again with that material, handing it the matrices
// that map world positions into the projector's texture space, its depth
// and its near-to-far range. The render loops draw it between queue entries
// at the place its material's queue gives.
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/SerializeTraits.h"

class Camera;
namespace Zorva { class Material; }

class Projector : public Behaviour, public Renderable
{
    DECLARE_OBJECT_CLASS(Projector, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    Projector(BaseAllocator* allocator, int mode);
    ~Projector() override;

    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // For the render manager's current camera.
    void RenderRenderable(int queue) override;

    // The queue the projector registers at: its material's, but 2501 (after
    // all opaque geometry) without a material or for the default 2000.
    int GetRenderQueue() const;

    Matrix4x4f GetProjectionMatrix() const;
    // The world matrix's inverse without scale.
    Matrix4x4f GetWorldToProjectorMatrix() const;
    // Texture space, distance and near-to-far clip matrices of a world point.
    void CalculateMatrices(Matrix4x4f& texture, Matrix4x4f& distance, Matrix4x4f& clip) const;
    // The world-space frustum matrix: P x scale(1, 1, -1) x W.
    Matrix4x4f GetFrustumMatrix() const;

    float GetNearClipPlane() const { return m_NearClipPlane; }
    void SetNearClipPlane(float value) { m_NearClipPlane = value; }
    float GetFarClipPlane() const { return m_FarClipPlane; }
    void SetFarClipPlane(float value) { m_FarClipPlane = value; }
    float GetFieldOfView() const { return m_FieldOfView; }
    void SetFieldOfView(float value) { m_FieldOfView = value; }
    float GetAspectRatio() const { return m_AspectRatio; }
    void SetAspectRatio(float value) { m_AspectRatio = value; }
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool value) { m_Orthographic = value; }
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float value) { m_OrthographicSize = value; }
    uint32_t GetIgnoreLayers() const { return m_IgnoreLayers.m_Bits; }
    void SetIgnoreLayers(uint32_t layers) { m_IgnoreLayers.m_Bits = layers; }
    Zorva::Material* GetMaterial() const;
    // Takes effect on the queue when the projector is next added.
    void SetMaterial(Zorva::Material* material);

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.SetVersion(2);
        transfer.Transfer(m_NearClipPlane, "m_NearClipPlane", 0x800);
        transfer.Transfer(m_FarClipPlane, "m_FarClipPlane", 0x800);
        transfer.Transfer(m_FieldOfView, "m_FieldOfView", 0x800);
        transfer.Transfer(m_AspectRatio, "m_AspectRatio");
        transfer.Transfer(m_Orthographic, "m_Orthographic");
        transfer.Align();
        transfer.Transfer(m_OrthographicSize, "m_OrthographicSize");
        transfer.Transfer(m_Material, "m_Material", 0x800);
        transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
    }

private:
    float m_NearClipPlane;
    float m_FarClipPlane;
    float m_FieldOfView;
    float m_AspectRatio;
    bool m_Orthographic;
    float m_OrthographicSize;
    BitField m_IgnoreLayers;
    PPtr<Zorva::Material> m_Material;
    // What the projector's frustum finds in the scene.
    Culler m_Culler;
    VisibleNodes m_Nodes;
};
