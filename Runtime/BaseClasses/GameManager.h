#pragma once
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Math/Ray.h"

// An engine-wide service with serialized settings, found through the manager
// context. The player loop drives the physics and network managers through
// the phase hooks below; all of them do nothing by default.
class GameManager : public Object
{
    DECLARE_OBJECT_CLASS(GameManager, Object)
    DECLARE_OBJECT_SERIALIZE()
public:
    GameManager(BaseAllocator* allocator, int mode) : Object(allocator, mode) {}
    // Clears every context slot that holds this manager.
    ~GameManager() override;

    const char* GetName() const override { return GetClassName().c_str(); }

    // Virtual operations appended after Object's.
    virtual void FrameUpdate() {}
    virtual void BeginFixedSteps() {}
    virtual void BeforeRender() {}
    virtual void FixedStep() {}
    virtual void EndFixedSteps() {}
    // After a level load has destroyed the old level's objects.
    virtual void WorldCleared() {}
    // Whether the ray hits anything within the distance on the layers of the mask.
    virtual bool RaycastAny(const Ray& ray, float distance, int layerMask)
    {
        (void)ray;
        (void)distance;
        (void)layerMask;
        return false;
    }
    virtual void UpdateWhileTimeStopped() {}
    virtual void OnQuit() {}
    virtual void NetworkUpdate() {}

    template<class TransferFunction> void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
};

// Lives for the whole run; loaded once from the main data file.
class GlobalGameManager : public GameManager
{
    DECLARE_OBJECT_CLASS(GlobalGameManager, GameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    GlobalGameManager(BaseAllocator* allocator, int mode) : GameManager(allocator, mode) {}
    template<class TransferFunction> void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
};

// Belongs to the loaded level; replaced on every level load.
class LevelGameManager : public GameManager
{
    DECLARE_OBJECT_CLASS(LevelGameManager, GameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    LevelGameManager(BaseAllocator* allocator, int mode) : GameManager(allocator, mode) {}
    template<class TransferFunction> void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
};

// The 21 fixed manager slots: a manager pointer (null when absent) and the
// slot's class ID (-1 when the class is not registered).
struct ManagerContext
{
    enum Slot
    {
        kPlayerSettings = 0,
        kInputManager,
        kTagManager,
        kAudioManager,
        kScriptMapper,
        kMonoManager,
        kRenderManager,
        kTimeManager,
        kAnimationManager,
        kDelayedCallManager,
        kPhysicsManager,
        kBuildSettings,
        kNotificationManager,
        kQualitySettings,
        kResourceManager,
        kNetworkManager,
        kMasterServerInterface,
        // Level managers from here on.
        kScene,
        kRenderSettings,
        kHaloManager,
        kLightmapSettings,
        kManagerCount,
        kFirstLevelManager = kScene,
    };

    Object* m_Managers[kManagerCount];
    int m_ManagerClassIDs[kManagerCount];

    // The class names of the slots, in slot order.
    static const char* const kSlotClassNames[];

    // Looks the slots' classes up by name, after the class registry is built.
    void InitializeClassIDs();
};

ManagerContext& GetManagerContext();
// For managers that always exist once start-up is done; the slot is not checked.
inline Object& GetManagerFromContext(int slot) { return *GetManagerContext().m_Managers[slot]; }
// For managers that may be absent; callers test for null.
inline Object* GetManagerPtrFromContext(int slot) { return GetManagerContext().m_Managers[slot]; }
inline Object* GetGameManagerIfExists(int slot) { return GetManagerPtrFromContext(slot); }
void SetManagerInContext(int slot, Object* manager);

// True in the player: components and managers that behave differently outside play ask it.
bool IsWorldPlaying();
// The player never clears it; tools that make content outside play do while they work.
void SetWorldPlaying(bool playing);
