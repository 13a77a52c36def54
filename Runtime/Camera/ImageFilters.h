#pragma once
// A camera's image effects: the chain of post-processing steps that scripts
// attach to it, in ascending order of their order function; the temporary
// render texture the camera draws into while the chain is active; the run
// of the chain between temporary textures into the camera's real target;
// and the full-screen blits effects and scripts draw with. Main thread only.
#include <vector>

#include "Runtime/Math/Vector2.h"

class Camera;
class Object;
class RenderTexture;
class Texture;
namespace Zorva { class Material; }

// One effect of a chain: its object, what draws it from a source into a
// destination (null for the screen) and its place in the chain.
struct ImageFilter
{
    typedef void (*RenderFunction)(Object* effect, RenderTexture* source, RenderTexture* destination);
    typedef int (*OrderFunction)(Object* effect);

    Object* effect;
    RenderFunction render;
    OrderFunction order;

    bool operator==(const ImageFilter& other) const
    {
        return effect == other.effect && render == other.render && order == other.order;
    }
};

class ImageFilters
{
public:
    ImageFilters() : m_FirstTarget(nullptr) {}

    // After the last entry whose order is at most the new one's (equal
    // orders keep the order of addition), else at the front.
    void AddImageFilter(const ImageFilter& filter);
    // Every entry equal to it goes.
    void RemoveImageFilter(const ImageFilter& filter);
    const std::vector<ImageFilter>& GetFilters() const { return m_Filters; }
    bool HasFilters() const { return !m_Filters.empty(); }

    // Before the camera renders: the temporary texture it draws into.
    void Prepare(bool force);
    RenderTexture* GetFirstTarget() const { return m_FirstTarget; }
    // After the camera has rendered: the chain into the final target (null
    // for the screen); with no effect, blitToFinal copies the image there.
    // Every temporary texture goes back to the pool.
    void DoRender(RenderTexture* finalTarget, bool blitToFinal);

    // Draws the material's pass (-1 all passes) over the destination (null
    // for the screen) with the source as its main texture.
    static void Blit(Texture* source, RenderTexture* destination, Zorva::Material* material, int pass);
    // Blit with the built-in copy material, all passes.
    static void BlitCopy(Texture* source, RenderTexture* destination);
    // Each pass with every tap's offset (in source texels) on its own
    // texture unit, the first tap's offset in the material's "_BlurOffsets".
    static void BlitMultiTap(Texture* source, RenderTexture* destination, Zorva::Material* material,
                             const std::vector<Vector2f>& offsets);

private:
    std::vector<ImageFilter> m_Filters;
    RenderTexture* m_FirstTarget;
};

// The camera's chain, made on first use; a chain left empty and idle is
// dropped again.
ImageFilters& GetCameraImageFilters(Camera& camera);
void AddCameraImageFilter(Camera& camera, const ImageFilter& filter);
void RemoveCameraImageFilter(Camera& camera, const ImageFilter& filter);

// A temporary render texture of the screen size, with a depth buffer when
// asked; its texel height is positive.
RenderTexture* GetImageEffectTexture(bool withDepth);

// The camera's image-effect steps, installed at start-up.
void InstallImageFilterHooks();
