/*
 * Keeps a set of friction and bounce values and mirrors them into a kit material. PostLoad makes
 * the kit material or refreshes it from a cleaned descriptor, while the setters write the field
 * first and then the kit material if there is one. When this object is the physics manager's
 * default material, ApplyToDefaultMaterial copies the kit material's state onto the scene's
 * material 0, so it has to run after the kit material has been changed. GetInstantiatedMaterial
 * gives a collider a copy of its own, recognised later by m_Owner.
 */
#include "Runtime/Dynamics/PhysicMaterial.h"

#include <algorithm>
#include <string>

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(PhysicMaterial, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(PhysicMaterial)

namespace
{
// The kit's combine modes; a file's unknown mode is read as the average.
int ValidCombineMode(int mode, const PhysicMaterial& material)
{
    if (mode >= NX_CM_AVERAGE && mode <= NX_CM_MAX)
        return mode;
    ErrorStringObject(FormatString("Unknown physic material combine mode %d; average is used.", mode), &material);
    return NX_CM_AVERAGE;
}

float Finite(float v, float fallback)
{
    // Needed ahead of the clamps in MakeDescription: std::max(0.0f, NaN) yields 0, so a NaN
    // friction would silently become 0 instead of 0.4, and an infinite one would pass through.
    return std::isfinite(v) ? v : fallback;
}
} // namespace

PhysicMaterial::PhysicMaterial(BaseAllocator* allocator, int mode)
    : NamedObject(allocator, mode)
    , frictionDirection2(0, 0, 0)
    , frictionCombine(0)
    , bounceCombine(0)
    , dynamicFriction(0.4f)
    , staticFriction(0.4f)
    , bounciness(0.0f)
    , dynamicFriction2(0.0f)
    , staticFriction2(0.0f)
    , m_MaterialIndex(-1)
    , m_Material(nullptr)
    , m_Owner(0)
{
}

PhysicMaterial::~PhysicMaterial()
{
    // The kit material belongs to the scene; once the scene is gone there is nothing left to
    // release it from.
    if (m_Material != nullptr && GetPhysicsScene() != nullptr)
        GetPhysicsScene()->releaseMaterial(*m_Material);
}

void PhysicMaterial::Reset()
{
    Super::Reset();
    frictionDirection2 = Vector3f(0, 0, 0);
    frictionCombine = 0;
    bounceCombine = 0;
    dynamicFriction = 0.4f;
    staticFriction = 0.4f;
    bounciness = 0.0f;
    dynamicFriction2 = 0.0f;
    staticFriction2 = 0.0f;
}

NxMaterialDesc PhysicMaterial::MakeDescription() const
{
    // Only the descriptor is cleaned and the fields keep what was loaded: a bounciness of 3 goes
    // to the kit as 1, a friction of -2 as 0, and an infinite bounciness as the fallback 0, not 1.
    NxMaterialDesc desc;
    desc.dynamicFriction = std::max(0.0f, Finite(dynamicFriction, 0.4f));
    desc.staticFriction = std::max(0.0f, Finite(staticFriction, 0.4f));
    // A file's bounciness is clamped into what the kit takes.
    desc.restitution = std::max(0.0f, std::min(1.0f, Finite(bounciness, 0.0f)));
    desc.dynamicFrictionV = std::max(0.0f, Finite(dynamicFriction2, 0.0f));
    desc.staticFrictionV = std::max(0.0f, Finite(staticFriction2, 0.0f));
    desc.frictionCombineMode = frictionCombine;
    desc.restitutionCombineMode = bounceCombine;
    return desc;
}

void PhysicMaterial::PostLoad(int mode)
{
    Super::PostLoad(mode);
    frictionCombine = ValidCombineMode(frictionCombine, *this);
    bounceCombine = ValidCombineMode(bounceCombine, *this);
    NxScene* scene = GetPhysicsScene();
    // Without a scene the object just holds its values, with no kit material; a later PostLoad can
    // still make one.
    if (scene == nullptr)
        return;
    const NxMaterialDesc desc = MakeDescription();
    // An existing kit material is changed in place, so m_MaterialIndex stays as it was.
    if (m_Material != nullptr)
        m_Material->loadFromDesc(desc);
    else
    {
        m_Material = scene->createMaterial(desc);
        m_MaterialIndex = m_Material != nullptr ? m_Material->getMaterialIndex() : -1;
    }
    // The descriptor carries no direction, so the anisotropy is set separately, and before the
    // copy to the default material, which reads the kit material.
    UpdateAnisotropy();
    if (IsDefaultMaterial())
        ApplyToDefaultMaterial();
}

void PhysicMaterial::SetKitMaterial(NxMaterial* material)
{
    // The destructor releases whatever material is held here; null leaves the object without one,
    // at index -1.
    m_Material = material;
    m_MaterialIndex = material != nullptr ? material->getMaterialIndex() : -1;
}

bool PhysicMaterial::IsDefaultMaterial() const
{
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager != nullptr && manager->GetDefaultMaterial() == this;
}

void PhysicMaterial::UpdateAnisotropy()
{
    if (m_Material == nullptr)
        return;
    const float length = Magnitude(frictionDirection2);
    // Written as a negated test so that a NaN length also lands here. A direction of (0.05, 0, 0)
    // is too short and switches anisotropy off, while (0, 0, 2) goes on to the kit as (0, 0, 1).
    if (!(length >= 0.1f))
    {
        m_Material->setDirOfAnisotropy(NxVec3(0, 0, 0));
        // Only the one bit is cleared; the material's other flags are kept.
        m_Material->setFlags(m_Material->getFlags() & ~static_cast<uint32_t>(NX_MF_ANISOTROPIC));
        return;
    }
    m_Material->setDirOfAnisotropy(ToNx(frictionDirection2 / length));
    m_Material->setFlags(m_Material->getFlags() | NX_MF_ANISOTROPIC);
}

void PhysicMaterial::ApplyToDefaultMaterial()
{
    NxScene* scene = GetPhysicsScene();
    if (scene == nullptr || m_Material == nullptr)
        return;
    NxMaterialDesc desc;
    // Read back from the kit material rather than built from the fields, so the default gets the
    // values the kit holds, including those a setter passed on unclamped.
    m_Material->saveToDesc(desc);
    scene->getMaterialFromIndex(0)->loadFromDesc(desc);
}

void PhysicMaterial::SetDynamicFriction(float value)
{
    dynamicFriction = value;
    if (m_Material != nullptr)
        m_Material->setDynamicFriction(value);
}

void PhysicMaterial::SetStaticFriction(float value)
{
    staticFriction = value;
    if (m_Material != nullptr)
        m_Material->setStaticFriction(value);
}

void PhysicMaterial::SetBounciness(float value)
{
    bounciness = value;
    // From a script the value reaches the kit as it is.
    if (m_Material != nullptr)
        m_Material->setRestitution(value);
    if (IsDefaultMaterial())
        ApplyToDefaultMaterial();
}

void PhysicMaterial::SetDynamicFriction2(float value)
{
    dynamicFriction2 = value;
    if (m_Material != nullptr)
        m_Material->setDynamicFrictionV(value);
    if (IsDefaultMaterial())
        ApplyToDefaultMaterial();
}

void PhysicMaterial::SetStaticFriction2(float value)
{
    staticFriction2 = value;
    if (m_Material != nullptr)
        m_Material->setStaticFrictionV(value);
    if (IsDefaultMaterial())
        ApplyToDefaultMaterial();
}

void PhysicMaterial::SetFrictionDirection2(const Vector3f& value)
{
    // The field keeps the length it was given; only the kit's copy is normalised.
    frictionDirection2 = value;
    UpdateAnisotropy();
    if (IsDefaultMaterial())
        ApplyToDefaultMaterial();
}

void PhysicMaterial::SetFrictionCombine(int mode)
{
    // Without a kit material the mode waits in the field until PostLoad puts it into the
    // descriptor.
    frictionCombine = mode;
    if (m_Material != nullptr)
        m_Material->setFrictionCombineMode(static_cast<NxCombineMode>(mode));
    if (IsDefaultMaterial())
        ApplyToDefaultMaterial();
}

void PhysicMaterial::SetBounceCombine(int mode)
{
    bounceCombine = mode;
    if (m_Material != nullptr)
        m_Material->setRestitutionCombineMode(static_cast<NxCombineMode>(mode));
    if (IsDefaultMaterial())
        ApplyToDefaultMaterial();
}

PhysicMaterial* PhysicMaterial::GetInstantiatedMaterial(PhysicMaterial* material, Collider* collider)
{
    // With no collider the owner is 0, the value a new material starts with, so a material without
    // an owner is then returned as it is.
    const int owner = collider != nullptr ? collider->GetInstanceID() : 0;
    // A material with owner 0 asked for by collider 12 is copied and the copy marked 12; asking
    // again with that copy returns it unchanged, while collider 15 would get another copy. The
    // caller has to keep the result, or each call makes a new one.
    if (material != nullptr && material->m_Owner == owner)
        return material;
    PhysicMaterial* copy = Object::Produce<PhysicMaterial>();
    copy->Reset();
    if (material == nullptr)
        copy->SetName("Default (Instance)");
    else
    {
        copy->SetName((std::string(material->GetName()) + " (Instance)").c_str());
        copy->frictionCombine = material->frictionCombine;
        copy->bounceCombine = material->bounceCombine;
        copy->dynamicFriction = material->dynamicFriction;
        copy->staticFriction = material->staticFriction;
        copy->bounciness = material->bounciness;
        copy->dynamicFriction2 = material->dynamicFriction2;
        copy->staticFriction2 = material->staticFriction2;
        copy->frictionDirection2 = material->frictionDirection2;
    }
    copy->m_Owner = owner;
    // Comes after the fields are filled, since this is where the copy gets its own kit material
    // from them.
    copy->PostLoad(0);
    return copy;
}
