#pragma once
// The imposter texture of a terrain's trees: every tree prototype drawn, as
// seen from the viewing camera's orientation, into its own rectangle of one
// horizontal strip by a hidden orthographic camera, again whenever the
// viewing camera turns noticeably. The tree renderer's billboards sample it.
#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Terrain/TreeDatabase.h"

class Camera;
class GameObject;
class RenderTexture;

class TreeImposterRenderer
{
public:
    enum { kCellHeight = 256, kMaxWidth = 2048 };

    // The strip laid out; the texture and the camera made when render
    // textures are available and the device can draw billboards.
    TreeImposterRenderer(const TreeDatabase* database, bool billboardsDrawable = true);
    // The camera's game object and the texture destroyed at once.
    ~TreeImposterRenderer();
    TreeImposterRenderer(const TreeImposterRenderer&) = delete;
    TreeImposterRenderer& operator=(const TreeImposterRenderer&) = delete;

    // Re-renders the strip when the camera turned by 0.1 degree or more
    // since the last time, or the texture lost its surfaces.
    void UpdateImposters(Camera& camera);
    void RenderPrototype(const Rectf& rectangle, const TreeDatabase::Prototype& prototype);
    // (u, v) of the billboard shader, from the last pitch.
    Vector2f GetPitchFactors() const;
    // The next update re-renders.
    void Invalidate();

    bool IsSupported() const { return m_Supported; }
    RenderTexture* GetTexture() const { return m_Texture; }
    Camera* GetCamera() const { return m_Camera; }
    const std::vector<Rectf>& GetRectangles() const { return m_Rectangles; }
    int GetWidth() const { return m_Width; }
    // The imposter camera's camera-to-world matrix at the last re-render.
    const Matrix4x4f& GetCameraMatrix() const { return m_CameraMatrix; }
    float GetLastPitch() const { return m_LastPitch; }
    float GetLastYaw() const { return m_LastYaw; }
    // How many times the strip was rendered.
    int GetRenderCount() const { return m_RenderCount; }

    // The strip's width for the prototypes' aspect ratios, and each one's
    // rectangle (in normalised texture coordinates).
    static int LayoutStrip(const std::vector<float>& aspectRatios, std::vector<Rectf>& rectangles);

private:
    const TreeDatabase* m_Database;
    std::vector<Rectf> m_Rectangles;
    GameObject* m_CameraObject;
    Camera* m_Camera;
    RenderTexture* m_Texture;
    bool m_Supported;
    float m_LastPitch;
    float m_LastYaw;
    int m_Width;
    Matrix4x4f m_CameraMatrix;
    int m_RenderCount;
};
