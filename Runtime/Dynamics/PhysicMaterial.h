/*
 * Keeps surface settings in serialized fields beside a pointer to the kit material that applies
 * them, so the object can outlive a kit scene. When PhysicsManager rebuilds its scene it saves the
 * kit material's description, clears the pointer with SetKitMaterial(nullptr), and later hands
 * over a new material and calls PostLoad(0). The settings therefore have two homes, the fields
 * here and the kit material, and a change has to reach both.
 */
#pragma once
// Friction and bounce settings shared by colliders; each one owns a kit
// material whose index its colliders' shapes carry.
#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Math/Vector3.h"

class Collider;

class PhysicMaterial : public NamedObject
{
    DECLARE_OBJECT_CLASS(PhysicMaterial, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    PhysicMaterial(BaseAllocator* allocator, int mode);
    ~PhysicMaterial() override;

    void PostLoad(int mode) override;
    void Reset() override;

    float GetDynamicFriction() const { return dynamicFriction; }
    void SetDynamicFriction(float value);
    float GetStaticFriction() const { return staticFriction; }
    void SetStaticFriction(float value);
    float GetBounciness() const { return bounciness; }
    void SetBounciness(float value);
    float GetDynamicFriction2() const { return dynamicFriction2; }
    void SetDynamicFriction2(float value);
    float GetStaticFriction2() const { return staticFriction2; }
    void SetStaticFriction2(float value);
    Vector3f GetFrictionDirection2() const { return frictionDirection2; }
    void SetFrictionDirection2(const Vector3f& value);
    int GetFrictionCombine() const { return frictionCombine; }
    void SetFrictionCombine(int mode);
    int GetBounceCombine() const { return bounceCombine; }
    void SetBounceCombine(int mode);

    int GetMaterialIndex() const { return m_MaterialIndex; }
    // Null while no kit material exists, as between the release of an old scene and the creation
    // of the new one. PhysicsManager skips such materials when it saves descriptions.
    NxMaterial* GetKitMaterial() const { return m_Material; }
    // After a scene rebuild: the new kit material made from the saved description.
    void SetKitMaterial(NxMaterial* material);
    int GetOwner() const { return m_Owner; }
    void ApplyToDefaultMaterial();
    NxMaterialDesc MakeDescription() const;

    // The collider's private copy of the material (made on first use).
    static PhysicMaterial* GetInstantiatedMaterial(PhysicMaterial* material, Collider* collider);

    // The eight settings are written here; the kit pointer, its index and the owner are runtime
    // state and stay out. The quoted names belong to the stored data, so renaming a member must
    // not change its string.
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(dynamicFriction, "dynamicFriction");
        transfer.Transfer(staticFriction, "staticFriction");
        transfer.Transfer(bounciness, "bounciness");
        transfer.Transfer(frictionCombine, "frictionCombine");
        transfer.Transfer(bounceCombine, "bounceCombine");
        transfer.Transfer(frictionDirection2, "frictionDirection2");
        transfer.Transfer(dynamicFriction2, "dynamicFriction2");
        transfer.Transfer(staticFriction2, "staticFriction2");
    }

private:
    void UpdateAnisotropy();
    bool IsDefaultMaterial() const;

    Vector3f frictionDirection2;
    int frictionCombine;
    int bounceCombine;
    float dynamicFriction;
    float staticFriction;
    float bounciness;
    float dynamicFriction2;
    float staticFriction2;
    int m_MaterialIndex;
    NxMaterial* m_Material;
    int m_Owner;
};
