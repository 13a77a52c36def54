#pragma once
// Wind zones blow on trees: while enabled on an active game object a zone
// is registered with the process-wide wind manager, which sums every
// registered zone's wind at a bounding box.
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/IntrusiveList.h"

class WindZone : public Behaviour
{
    DECLARE_OBJECT_CLASS(WindZone, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    // 0 blows along the zone's forward axis everywhere; any other value
    // outward from the zone's position within the radius.
    enum { kDirectional = 0, kSpherical = 1 };

    WindZone(BaseAllocator* allocator, int mode);
    ~WindZone() override;

    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // (steady wind x, y, z, turbulence) at the box and time in seconds.
    Vector4f ComputeWindForce(const AABB& bounds, float time) const;

    int m_Mode;
    float m_Radius;
    float m_WindMain;
    float m_WindTurbulence;
    float m_WindPulseMagnitude;
    float m_WindPulseFrequency;

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Mode, "m_Mode");
        transfer.Transfer(m_Radius, "m_Radius");
        transfer.Transfer(m_WindMain, "m_WindMain");
        transfer.Transfer(m_WindTurbulence, "m_WindTurbulence");
        transfer.Transfer(m_WindPulseMagnitude, "m_WindPulseMagnitude");
        transfer.Transfer(m_WindPulseFrequency, "m_WindPulseFrequency");
    }

private:
    ListNode<WindZone> m_Node;
    friend class WindManager;
};

class WindManager
{
public:
    // Made on first use; never owns the zones.
    static WindManager& GetInstance();

    void AddZone(WindZone& zone);
    static void RemoveZone(WindZone& zone);
    // The sum over the registered zones, in registration order, at the time
    // since the level was loaded.
    Vector4f ComputeWindForce(const AABB& bounds) const;
    size_t GetZoneCount() const { return m_Zones.Count(); }

private:
    WindManager() = default;
    IntrusiveList m_Zones;
};
