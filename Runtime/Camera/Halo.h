#pragma once
// Halos: soft glowing discs around points. The Halo component puts one at
// its game object (lights put their own); the level's halo manager keeps
// every halo and draws them all in one strip chunk when the render loop
// reaches the transparent queue. The halo layer component only loads.
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeTraits.h"

namespace Zorva { class Material; }

class Halo : public Behaviour
{
    DECLARE_OBJECT_CLASS(Halo, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    Halo(BaseAllocator* allocator, int mode);

    void Reset() override;
    void PostLoad(int mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    static void InitializeClass();

    const ColorRGBA32& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBA32& color);
    float GetSize() const { return m_Size; }
    void SetSize(float size);
    int GetHandle() const { return m_Handle; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Color, "m_Color", 0x800);
        transfer.Transfer(m_Size, "m_Size", 0x800);
    }

private:
    static void OnTransformChanged(Object* receiver, int messageIndex, MessageData& data);
    void UpdateHalo();

    ColorRGBA32 m_Color;
    float m_Size;
    int m_Handle;  // 0: none
};

class HaloLayer : public Behaviour
{
    DECLARE_OBJECT_CLASS(HaloLayer, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    HaloLayer(BaseAllocator* allocator, int mode) : Behaviour(allocator, mode) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
    template<class TransferFunction> void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
};

class HaloManager : public LevelGameManager, public Renderable
{
    DECLARE_OBJECT_CLASS(HaloManager, LevelGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    // At most this many halos are drawn for a camera.
    enum { kMaxHalos = 3120, kVerticesPerHalo = 21, kTrianglesPerHalo = 19 };

    struct Entry
    {
        Vector3f position;
        ColorRGBA32 color;
        float size;
        int handle;
        int layers;
    };

    HaloManager(BaseAllocator* allocator, int mode);
    ~HaloManager() override;

    void PostLoad(int mode) override;

    int AddHalo();
    void UpdateHalo(int handle, const Vector3f& position, const ColorRGBA32& color, float size, int layers);
    void DeleteHalo(int handle);
    const std::vector<Entry>& GetHalos() const { return m_Halos; }

    // For the render manager's current camera.
    void RenderRenderable(int queue) override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }

private:
    std::vector<Entry> m_Halos;
};

// The level's halo manager; null while the level has none.
HaloManager* GetHaloManagerPtr();
