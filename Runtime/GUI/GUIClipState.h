#pragma once
// The GUI's clip stack: one record per open clip region (windows, scroll
// views, groups), each in absolute GUI coordinates and already cut to its
// parents. It turns points and rectangles between absolute coordinates and
// those of the topmost clip, keeps the GUI matrix scripts assign, rewrites
// the current event's mouse values whenever the top changes and, for the
// repaint event, sets the device up so that geometry given in the topmost
// clip's coordinates lands on the screen and is cut off at the clip's edges
// by the clip texture (never by scissor or stencil). Main thread only.
#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

struct InputEvent;
class Texture2D;

struct GUIClipRecord
{
    // Physical rectangle, absolute GUI coordinates before the GUI matrix.
    Rectf rect;
    Vector2f scrollOffset;
    // This record's scroll offset plus those of every record below it.
    Vector2f globalScrollOffset;
    // Taken off the rectangle's position when the device is set up.
    Vector2f renderOffset;
};

class GUIClipState
{
public:
    // The logged errors' lines.
    enum
    {
        kPushEmptyLine = 46,
        kInvalidPopLine = 118,
        kInvalidMatrixLine = 226,
        kPushingMoreLine = 435,
        kPoppingMoreLine = 439,
    };

    GUIClipState();

    void Begin(InputEvent& event, int type);
    void End(int type);
    // After a script threw inside a pass: empties the stack silently.
    void EndThroughException();
    // The rectangle is given in the coordinates of the current top.
    void Push(InputEvent& event, int type, const Rectf& rect, Vector2f scrollOffset, const Vector2f& renderOffset,
              bool resetOffset);
    void Pop(InputEvent& event, int type);
    // A matrix that cannot be inverted is refused with an error.
    void SetMatrix(InputEvent& event, int type, const Matrix4x4f& matrix);
    const Matrix4x4f& GetMatrix() const { return m_Matrix; }
    // Applies the top again; nothing on an empty stack.
    void Reapply(InputEvent& event, int type);

    // Each gives zeros on an empty stack.
    Vector2f ClipPoint(const Vector2f& absolute) const;
    Vector2f UnclipPoint(const Vector2f& local) const;
    Rectf ClipRect(const Rectf& absolute) const;
    Rectf UnclipRect(const Rectf& local) const;

    // The physical rectangle of the top (all zeros on an empty stack).
    Rectf GetTopmostRect() const;
    const Rectf& GetVisibleRect() const { return m_VisibleRect; }
    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    const Vector2f& GetAbsoluteMousePosition() const { return m_AbsoluteMousePosition; }
    void SetAbsoluteMousePosition(const Vector2f& position) { m_AbsoluteMousePosition = position; }
    void SetAbsoluteGUIScroll(const Vector2f& scroll) { m_AbsoluteGUIScroll = scroll; }

    // The stack as it is (tests and the managed clip class read it).
    const std::vector<GUIClipRecord>& GetStack() const { return m_Stack; }

private:
    void Apply(InputEvent& event, int type);
    void LoadPixelMatrix(const GUIClipRecord& top, const Vector2f& origin, const Matrix4x4f& placement) const;

    std::vector<GUIClipRecord> m_Stack;
    Matrix4x4f m_Matrix;
    Matrix4x4f m_InverseMatrix;
    Vector2f m_AbsoluteMousePosition;
    Vector2f m_PreviousAbsoluteMousePosition;
    Vector2f m_AbsoluteGUIScroll;
    Rectf m_VisibleRect;
    bool m_Enabled;
};

// The single instance, made at engine start-up and deleted at shutdown; null
// outside that time.
void CreateGUIClipState();
void DestroyGUIClipState();
GUIClipState* GetGUIClipStatePtr();
GUIClipState& GetGUIClipState();

// Records the current GUI clip rectangle and sets the device's clip texture
// matrix so that it maps onto the clip texture's opaque interior.
void SetGUIClipRect(const Rectf& rect);
const Rectf& GetGUIClipRect();
// The clip-texture matrix a rectangle gives (what SetGUIClipRect sets).
Matrix4x4f CalculateGUIClipTextureMatrix(const Rectf& rect);

// The 16 x 16 alpha clip texture, bound as the global "_GUIClipTexture" with
// coordinates generated from positions through "_GUIClipTextureMatrix".
// Made once for the device; later calls only bind it again. It goes with the
// device (SetGfxDevice replacing or clearing it, the global binding too),
// and the next device that SetGfxDevice installs makes its own.
void InitializeGUIClipTexture();
// Null before InitializeGUIClipTexture and after its device left.
Texture2D* GetGUIClipTexture();
