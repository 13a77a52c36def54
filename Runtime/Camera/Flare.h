#pragma once
// Lens flares: rows of textured quads drawn on screen along the line from a
// bright point through the screen centre, fading in while the point is seen
// and out while something hides it. The Flare asset describes the quads,
// the LensFlare component puts one at a game object (lights register their
// own), the FlareLayer component marks a camera that draws them, and the
// process-wide flare manager keeps every flare and each such camera's fades.
#include <map>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Camera/EffectMaterial.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeTraits.h"

class Camera;
class ChannelAssigns;
class Texture;
namespace Zorva { class Material; }

struct FlareElement
{
    unsigned int m_ImageIndex;
    float m_Position;   // 0 at the flare point, 1 at the screen centre
    float m_Size;
    ColorRGBAf m_Color;
    bool m_UseLightColor;
    bool m_Rotate;
    bool m_Zoom;
    bool m_Fade;

    static const char* GetTypeString() { return "FlareElement"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ImageIndex, "m_ImageIndex", 0x800);
        transfer.Transfer(m_Position, "m_Position", 0x800);
        transfer.Transfer(m_Size, "m_Size", 0x800);
        transfer.Transfer(m_Color, "m_Color", 0x800);
        transfer.Transfer(m_UseLightColor, "m_UseLightColor");
        transfer.Transfer(m_Rotate, "m_Rotate");
        transfer.Transfer(m_Zoom, "m_Zoom");
        transfer.Transfer(m_Fade, "m_Fade");
    }
};

// A cell of the flare texture: u from u0 to u1, t (from the top) from t0 to t1.
struct FlareCell
{
    float u0, u1, t0, t1;
};
// The cell of image index i in a texture layout, inset by the half texel.
FlareCell GetFlareCell(int layout, unsigned int imageIndex, float halfTexelX, float halfTexelY);

class Flare : public NamedObject
{
    DECLARE_OBJECT_CLASS(Flare, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    Flare(BaseAllocator* allocator, int mode);

    void Reset() override;
    void PostLoad(int mode) override;

    // Writes the elements into one quad chunk at the view-space point and draws it.
    void Draw(const Vector3f& viewPoint, float brightness, const ColorRGBAf& color);

    std::vector<FlareElement>& GetElements() { return m_Elements; }
    Texture* GetTexture() const;
    void SetTexture(Texture* texture);
    int GetTextureLayout() const { return m_TextureLayout; }
    void SetTextureLayout(int layout) { m_TextureLayout = layout; }
    bool GetUseFog() const { return m_UseFog; }
    void SetUseFog(bool useFog) { m_UseFog = useFog; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_FlareTexture, "m_FlareTexture", 0x800);
        transfer.Transfer(m_TextureLayout, "m_TextureLayout", 0x800);
        transfer.Transfer(m_Elements, "m_Elements", 0x800);
        transfer.Transfer(m_UseFog, "m_UseFog");
        transfer.Align();
        if (transfer.IsReading())
            m_HalfTexelSize = Vector2f(-1.0f, -1.0f);
    }

private:
    std::vector<FlareElement> m_Elements;
    PPtr<Texture> m_FlareTexture;
    int m_TextureLayout;
    bool m_UseFog;
    Vector2f m_HalfTexelSize;  // -1 until computed
};

class LensFlare : public Behaviour
{
    DECLARE_OBJECT_CLASS(LensFlare, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    LensFlare(BaseAllocator* allocator, int mode);

    void Reset() override;
    void PostLoad(int mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    static void InitializeClass();

    Flare* GetFlare() const { return m_Flare; }
    void SetFlare(Flare* flare);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color);
    float GetBrightness() const { return m_Brightness; }
    void SetBrightness(float brightness);
    int GetHandle() const { return m_Handle; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Flare, "m_Flare", 0x800);
        transfer.Transfer(m_Color, "m_Color", 0x800);
        transfer.Transfer(m_Brightness, "m_Brightness");
        transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
        transfer.Transfer(m_Directional, "m_Directional");
        transfer.Align();
    }

    // Direct access for content made in code.
    BitField m_IgnoreLayers;
    bool m_Directional;

private:
    static void OnTransformChanged(Object* receiver, int messageIndex, MessageData& data);
    void UpdateFlare();

    PPtr<Flare> m_Flare;
    ColorRGBAf m_Color;
    float m_Brightness;
    int m_Handle;  // -1: none
};

class FlareLayer : public Behaviour
{
    DECLARE_OBJECT_CLASS(FlareLayer, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    FlareLayer(BaseAllocator* allocator, int mode) : Behaviour(allocator, mode) {}
    void AddToManager() override;
    void RemoveFromManager() override;
    // The camera's flare step is installed here.
    static void InitializeClass();
    template<class TransferFunction> void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
};

class FlareManager
{
public:
    struct Entry
    {
        ColorRGBAf color;
        Vector3f position;  // or the direction of a directional flare
        PPtr<Flare> flare;
        int layers;
        int ignoreLayers;
        float brightness;
        bool directional;
        bool used;
    };

    int AddFlare();
    void UpdateFlare(int handle, Flare* flare, const Vector3f& position, bool directional, float brightness,
                     const ColorRGBAf& color, int layers, int ignoreLayers);
    void DeleteFlare(int handle);
    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);

    // The fades, then the flares, for the render manager's current camera.
    void RenderFlares();

    const std::vector<Entry>& GetFlares() const { return m_Flares; }
    // Null when the camera draws no flares.
    const std::vector<float>* GetFades(Camera& camera) const;
    // The channels of the flare pass applied last.
    const ChannelAssigns* GetChannels() const { return m_Channels; }

private:
    void UpdateFades(Camera& camera, std::vector<float>& fades);

    std::vector<Entry> m_Flares;
    std::map<Camera*, std::vector<float> > m_Fades;
    EffectMaterialSlot m_Material;
    const ChannelAssigns* m_Channels = nullptr;
};

FlareManager& GetFlareManager();

// What the flares read of the level's render settings; the settings install
// it. Without it flares see no fog.
struct FlareSettingsHooks
{
    // The fog factor at a view-space depth: 0 no fog, 1 fully fogged.
    float (*calcFogFactor)(float viewDepth);
};
// Returns the previous hooks.
FlareSettingsHooks SetFlareSettingsHooks(const FlareSettingsHooks& hooks);
