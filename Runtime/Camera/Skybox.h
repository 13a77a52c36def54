#pragma once
// The skybox: a camera's own sky material in place of the level's, and the
// drawing of the sky around a camera, six textured faces or one quad, at the
// far end of the depth range.
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Serialize/SerializeTraits.h"

class Camera;
namespace Zorva { class Material; }

class Skybox : public Behaviour
{
    DECLARE_OBJECT_CLASS(Skybox, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    Skybox(BaseAllocator* allocator, int mode);

    // A skybox joins no manager: the camera asks for it when it clears.
    void AddToManager() override {}
    void RemoveFromManager() override {}

    Zorva::Material* GetMaterial() const;
    void SetMaterial(Zorva::Material* material);

    // The camera's skybox steps are installed here.
    static void InitializeClass();

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_CustomSkybox, "m_CustomSkybox", 0x800);
    }

private:
    PPtr<Zorva::Material> m_CustomSkybox;
};

// The material of the camera's enabled Skybox when it resolves; otherwise null
// (the camera then takes the level's).
Zorva::Material* GetOwnSkyboxMaterial(Camera& camera);

// Draws the sky for the camera; nothing for a null material.
void RenderSkybox(Zorva::Material* material, Camera& camera);
