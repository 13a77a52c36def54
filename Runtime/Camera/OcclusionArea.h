#pragma once
// A box of the level marked for precomputed visibility: where cameras may
// stand and what is a visibility target. At run time it only carries its
// data, for scripts to read and change; culling never consults it.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeTraits.h"

class OcclusionArea : public Component
{
    DECLARE_OBJECT_CLASS(OcclusionArea, Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    OcclusionArea(BaseAllocator* allocator, int mode);

    void Reset() override;

    const Vector3f& GetSize() const { return m_Size; }
    // Stored as given, a negative size too.
    void SetSize(const Vector3f& size) { m_Size = size; }
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center) { m_Center = center; }
    int GetTargetResolution() const { return m_TargetResolution; }
    bool IsViewVolume() const { return m_IsViewVolume; }
    bool IsTargetVolume() const { return m_IsTargetVolume; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.SetVersion(2);
        transfer.Transfer(m_Size, "m_Size");
        transfer.Transfer(m_Center, "m_Center");
        transfer.Transfer(m_IsViewVolume, "m_IsViewVolume");
        transfer.Transfer(m_IsTargetVolume, "m_IsTargetVolume");
        transfer.Align();
        transfer.Transfer(m_TargetResolution, "m_TargetResolution");
    }

private:
    Vector3f m_Size;
    Vector3f m_Center;
    int m_TargetResolution;
    bool m_IsViewVolume;
    bool m_IsTargetVolume;
};
