/*
 * Keeps a stack of nested GUI clip rectangles and translates mouse positions and rectangles
 * between the screen and the topmost clip. Begin stores the event's absolute mouse position and
 * pushes a huge root clip; Push and Pop then change the stack, and Apply rewrites the event for
 * the new top. On repaint, Apply also loads the projection and hands the visible rectangle to the
 * shaders. The second half makes a small alpha texture that is opaque inside and zero at its
 * border, binds it globally and remakes it when the graphics device changes. Begin must come
 * before Push, Pop and End.
 */
#include "Runtime/GUI/GUIClipState.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>

#include "External/vorlex/Library/ShaderLibrary.h"
#include "External/vorlex/Library/properties.h"
#include "External/vorlex/Library/texenv.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Runtime/GUI/GUITexture.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
GUIClipState* gClipState = nullptr;
Rectf gGUIClipRect(0, 0, 0, 0);
// By instance ID: the engine's clean-up destroys it with every other object.
int gClipTextureID = 0;

// Tied to the constants in CalculateGUIClipTextureMatrix: one border texel is 1/16 = 0.0625 and
// the 14 inner ones are 14/16 = 0.875, so they must change together.
const int kClipTextureSize = 16;

void LogClipError(const char* message, int line)
{
    LogMessage(message, 0, ZORVA_SOURCE_FILE, line, kLogModeError, 0, 0);
}

// The GUI matrix applied to a point as a projective transform; (0, 0, 0)
// when the homogeneous coordinate vanishes.
Vector3f Project(const Matrix4x4f& m, float x, float y)
{
    Vector3f out;
    m.ProjectPoint3(Vector3f(x, y, 0.0f), out);
    return out;
}

// float(unsigned(v + 0.5)) with script-given sizes saturated: NaN gives 0,
// what does not fit the largest unsigned value.
float RoundSizeToUnsigned(float v)
{
    const double sum = (double)v + 0.5;
    // Written as a negated comparison so that NaN ends up here too.
    if (!(sum > 0.0))
        return 0.0f;
    // Converting a value beyond the unsigned range would be undefined, so it is cut off first.
    // Ordinary sizes round to nearest: 99.4 gives 99 and 99.5 gives 100.
    if (sum >= (double)UINT_MAX)
        return (float)UINT_MAX;
    return (float)(unsigned)sum;
}

bool Contains(const Rectf& r, const Vector2f& p)
{
    // The right and bottom edges are excluded, so a point on the edge shared by two neighbours
    // belongs to one of them, and an empty rectangle contains nothing.
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

void FillGUIClipTexel(Texture2D*, uint8_t* pixel, int x, int y, int width, int height)
{
    *pixel = (x > 0 && x < width - 1 && y > 0 && y < height - 1) ? 255 : 0;
}
} // namespace

GUIClipState::GUIClipState()
    : m_Matrix(IdentityMatrix4x4), m_InverseMatrix(IdentityMatrix4x4), m_AbsoluteMousePosition(0, 0),
      m_PreviousAbsoluteMousePosition(0, 0), m_AbsoluteGUIScroll(0, 0), m_VisibleRect(0, 0, 0, 0), m_Enabled(false)
{
}

void GUIClipState::Begin(InputEvent& event, int type)
{
    m_AbsoluteMousePosition = event.mousePosition;
    // Has to be worked out before Apply, which overwrites both the position and the delta of the
    // event.
    m_PreviousAbsoluteMousePosition = event.mousePosition - event.delta;
    m_Stack.clear();
    m_Matrix = IdentityMatrix4x4;
    m_InverseMatrix = IdentityMatrix4x4;
    // The root reaches far beyond the screen: inside it clip coordinates are
    // absolute ones less the absolute GUI scroll.
    GUIClipRecord root;
    root.rect = Rectf(-10000.0f, -10000.0f, 40000.0f, 40000.0f);
    // The 10000 cancels the root's origin: without GUI scroll, ClipPoint turns 50 into 50 - 10000
    // + 10000 = 50.
    root.scrollOffset = m_AbsoluteGUIScroll + Vector2f(10000.0f, 10000.0f);
    root.renderOffset = Vector2f(0.0f, 0.0f);
    root.globalScrollOffset = m_AbsoluteGUIScroll;
    m_Stack.push_back(root);
    Apply(event, type);
}

void GUIClipState::Push(InputEvent& event, int type, const Rectf& rect, Vector2f scrollOffset,
                        const Vector2f& renderOffset, bool resetOffset)
{
    if (m_Stack.empty())
    {
        LogClipError("GUIClip pushing empty stack not allowed.", kPushEmptyLine);
        return;
    }
    // Refers into the stack, which push_back may move, so the new record is completed before it is
    // pushed.
    const GUIClipRecord& parent = m_Stack.back();
    // The given rectangle is relative to the parent's scrolled content; adding the parent's origin
    // and scroll makes it absolute.
    float left = rect.x + parent.rect.x + parent.scrollOffset.x;
    float top = rect.y + parent.rect.y + parent.scrollOffset.y;
    const float right0 = parent.scrollOffset.x + parent.rect.x + rect.x + rect.width;
    const float bottom0 = parent.scrollOffset.y + parent.rect.y + rect.y + rect.height;

    // What the parent cuts off on the leading edges shifts the content back.
    if (parent.rect.x > left)
    {
        // With the parent starting at 100 and the child at 80, the child is cut to 100 and its
        // scroll gets -20. Its local 0 then still lies at 100 - 20 = 80, so the content does not
        // slide along with the cut edge.
        scrollOffset.x += left - parent.rect.x;
        left = parent.rect.x;
    }
    if (top < parent.rect.y)
    {
        scrollOffset.y += top - parent.rect.y;
        top = parent.rect.y;
    }
    float right = std::min(right0, parent.rect.x + parent.rect.width);
    // Keeps the width from going negative when the child lies outside: a parent over 0 to 100 and
    // a child over 120 to 150 give right = 100, raised to 120, so the width is 0.
    right = std::max(right, left);
    float bottom = std::min(bottom0, parent.rect.y + parent.rect.height);
    bottom = std::max(bottom, top);

    GUIClipRecord record;
    record.rect = Rectf(left, top, right - left, bottom - top);
    record.scrollOffset = scrollOffset;
    // Uses the scroll already corrected for the cut edges, and sums it over the nesting for
    // ClipRect.
    record.globalScrollOffset = parent.globalScrollOffset + scrollOffset;
    // On a reset the render offset becomes the origin of the new clip's content plus the given
    // offset; otherwise the parent's is inherited and the argument is ignored.
    if (resetOffset)
        record.renderOffset =
            Vector2f(left + scrollOffset.x + renderOffset.x, top + scrollOffset.y + renderOffset.y);
    else
        record.renderOffset = parent.renderOffset;
    m_Stack.push_back(record);
    Apply(event, type);
}

void GUIClipState::Pop(InputEvent& event, int type)
{
    // The root stays, as removing it is left to End.
    if (m_Stack.size() <= 1)
    {
        LogClipError("Invalid GUIClip stack popping", kInvalidPopLine);
        return;
    }
    m_Stack.pop_back();
    // Positions are worked out afresh from the stored absolute ones, so the parent gets its own
    // mouse position back with no error built up.
    Apply(event, type);
}

void GUIClipState::End(int type)
{
    if (m_Stack.empty())
    {
        LogClipError(FormatString("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are "
                            "balanced (type:%i)",
                            type)
                         .c_str(),
                     kPoppingMoreLine);
        return;
    }
    // Clips left over are not reported for ignored or used events. One record is popped either
    // way; Begin clears what remains.
    if (m_Stack.size() > 1 && type != InputEvent::kIgnore && type != InputEvent::kUsed)
        LogClipError(FormatString("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are "
                            "balanced (type:%i)",
                            type)
                         .c_str(),
                     kPushingMoreLine);
    m_Stack.pop_back();
}

void GUIClipState::EndThroughException()
{
    // An exception can skip the matching pops, so the stack is dropped without the balance
    // messages of End.
    m_Stack.clear();
}

void GUIClipState::SetMatrix(InputEvent& event, int type, const Matrix4x4f& matrix)
{
    Matrix4x4f inverse;
    // Mouse positions are mapped through the inverse, so a matrix without one is refused and the
    // old pair stays in force. Both members change together.
    if (!InvertMatrix4x4(matrix, inverse))
    {
        LogClipError("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you "
                     "scale by 0 on Z-axis?",
                     kInvalidMatrixLine);
        return;
    }
    m_Matrix = matrix;
    m_InverseMatrix = inverse;
    Reapply(event, type);
}

void GUIClipState::Reapply(InputEvent& event, int type)
{
    if (!m_Stack.empty())
        Apply(event, type);
}

void GUIClipState::Apply(InputEvent& event, int type)
{
    // Needs a non-empty stack; Begin, Push and Pop see to that, and Reapply tests it.
    const GUIClipRecord& top = m_Stack.back();
    event.mousePosition = ClipPoint(m_AbsoluteMousePosition);
    const Vector3f unmatrixed = m_InverseMatrix.MultiplyPoint3(Vector3f(m_AbsoluteMousePosition.x,
                                                                        m_AbsoluteMousePosition.y, 0.0f));
    // The clip's rectangle is absolute but has no GUI matrix in it, so the point is tested after
    // the inverse matrix and before any scroll is subtracted.
    m_Enabled = Contains(top.rect, Vector2f(unmatrixed.x, unmatrixed.y));
    // A scroll wheel's delta is the scroll amount, not a movement.
    if (type != InputEvent::kScrollWheel)
        event.delta = event.mousePosition - ClipPoint(m_PreviousAbsoluteMousePosition);

    // The visible part in the clip's own coordinates: a vertical scroll offset of -20 makes it
    // start at y = 20.
    m_VisibleRect = Rectf(-top.scrollOffset.x, -top.scrollOffset.y, top.rect.width, top.rect.height);
    if (type != InputEvent::kRepaint)
        return;

    const float w = std::max(top.rect.width, 0.0f);
    const float h = std::max(top.rect.height, 0.0f);
    const int ix = RoundGUICoordinate(top.rect.x - top.renderOffset.x);
    const int iy = RoundGUICoordinate(top.rect.y - top.renderOffset.y);
    const ScreenManager& screen = GetScreenManager();
    const int screenWidth = screen.GetWidth(), screenHeight = screen.GetHeight();
    // The viewport covers the whole screen while the projection spans the clip's size, so the
    // content is shrunk by the ratio of the two. Take a clip 400 wide at x = 100 on an 800 wide
    // screen, with no scroll, render offset or GUI matrix: the factor is 0.5, local 0 goes to 50,
    // which is an eighth of 400, and so lands on pixel 100 of 800.
    const float sx = RoundSizeToUnsigned(w) / (float)screenWidth;
    const float sy = RoundSizeToUnsigned(h) / (float)screenHeight;

    const Vector3f p = Project(m_Matrix, (float)ix, (float)iy);
    Matrix4x4f placement;
    placement.SetTranslate(Vector3f(p.x * sx, p.y * sy, 0.0f));
    placement.Scale(Vector3f(sx, sy, 1.0f));

    GetGfxDevice().SetViewport(0, 0, screenWidth, screenHeight);
    SetGUIClipRect(m_VisibleRect);

    // The top left of the visible area goes through the same matrix and factors as the content, so
    // that the projection starts where the placed content does.
    Vector3f q = Project(m_Matrix, -top.scrollOffset.x, -top.scrollOffset.y);
    q.x *= sx;
    q.y *= sy;
    Matrix4x4f placed;
    MultiplyMatrices4x4(&placement, &m_Matrix, &placed);
    LoadPixelMatrix(top, Vector2f(q.x, q.y), placed);
}

void GUIClipState::LoadPixelMatrix(const GUIClipRecord& top, const Vector2f& origin,
                                   const Matrix4x4f& placement) const
{
    // Whole sizes, rounded as in Apply's factors for ordinary values, so that one GUI unit stays
    // one pixel.
    const float wr = std::floor(top.rect.width + 0.5f);
    const float hr = std::floor(top.rect.height + 0.5f);
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f ortho;
    // y grows downward.
    ortho.SetOrtho(origin.x, origin.x + wr, origin.y + hr, origin.y, -1.0f, 100.0f);
    Matrix4x4f projection;
    MultiplyMatrices4x4(&ortho, &placement, &projection);
    if (device.usesHalfTexelOffset)
    {
        int viewport[4];
        device.GetViewport(viewport);
        Matrix4x4f offset;
        // Clip space is 2 units across, so 1 / width is half a pixel: 0.00125 at 800, where a
        // pixel is 0.0025. The sign is turned for y, and an empty viewport gives no shift instead
        // of a division by zero.
        offset.SetTranslate(Vector3f(viewport[2] > 0 ? 1.0f / viewport[2] : 0.0f,
                                     viewport[3] > 0 ? -1.0f / viewport[3] : 0.0f, 0.0f));
        MultiplyMatrices4x4(&offset, &projection, &projection);
    }
    device.SetProjectionMatrix(projection.GetPtr());
    // Placement and GUI matrix are both in the projection, so the view adds nothing and positions
    // stay in the clip's coordinates, the ones the clip texture matrix is built for.
    device.SetViewMatrix(IdentityMatrix4x4.GetPtr());
}

Vector2f GUIClipState::ClipPoint(const Vector2f& absolute) const
{
    if (m_Stack.empty())
        return Vector2f(0.0f, 0.0f);
    const GUIClipRecord& top = m_Stack.back();
    const Vector3f p = m_InverseMatrix.MultiplyPoint3(Vector3f(absolute.x, absolute.y, 0.0f));
    // With the clip at 100, a scroll of -20 and no GUI matrix, absolute 130 becomes 130 + 20 - 100
    // = 50.
    return Vector2f(p.x - top.scrollOffset.x - top.rect.x, p.y - top.scrollOffset.y - top.rect.y);
}

Vector2f GUIClipState::UnclipPoint(const Vector2f& local) const
{
    if (m_Stack.empty())
        return Vector2f(0.0f, 0.0f);
    const GUIClipRecord& top = m_Stack.back();
    const Vector3f p = m_Matrix.MultiplyPoint3(Vector3f(local.x, local.y, 0.0f));
    // Under an identity GUI matrix this reverses ClipPoint: 50 - 20 + 100 = 130.
    return Vector2f(p.x + top.scrollOffset.x + top.rect.x, p.y + top.scrollOffset.y + top.rect.y);
}

Rectf GUIClipState::ClipRect(const Rectf& absolute) const
{
    if (m_Stack.empty())
        return Rectf(0, 0, 0, 0);
    const GUIClipRecord& top = m_Stack.back();
    // Takes off the scroll summed over the nested clips; the GUI matrix is not applied, and the
    // size passes through unchanged.
    return Rectf(absolute.x - top.globalScrollOffset.x - top.rect.x, absolute.y - top.globalScrollOffset.y - top.rect.y,
                 absolute.width, absolute.height);
}

Rectf GUIClipState::UnclipRect(const Rectf& local) const
{
    if (m_Stack.empty())
        return Rectf(0, 0, 0, 0);
    const GUIClipRecord& top = m_Stack.back();
    return Rectf(local.x + top.scrollOffset.x + top.rect.x, local.y + top.scrollOffset.y + top.rect.y, local.width,
                 local.height);
}

Rectf GUIClipState::GetTopmostRect() const
{
    return m_Stack.empty() ? Rectf(0, 0, 0, 0) : m_Stack.back().rect;
}

void CreateGUIClipState()
{
    if (gClipState == nullptr)
        gClipState = new GUIClipState();
}

void DestroyGUIClipState()
{
    delete gClipState;
    // Cleared so that GetGUIClipStatePtr reports the absence and a later create makes a new state.
    gClipState = nullptr;
}

GUIClipState* GetGUIClipStatePtr()
{
    return gClipState;
}

GUIClipState& GetGUIClipState()
{
    // Valid between CreateGUIClipState and DestroyGUIClipState; callers unsure of that use the
    // pointer form and test it.
    return *gClipState;
}

Matrix4x4f CalculateGUIClipTextureMatrix(const Rectf& rect)
{
    const float infinity = std::numeric_limits<float>::infinity();
    Matrix4x4f m(IdentityMatrix4x4);
    m.Get(0, 0) = rect.width > 0.0f ? 0.875f / rect.width : infinity;
    m.Get(1, 1) = rect.height > 0.0f ? 0.875f / rect.height : infinity;
    m.Get(2, 2) = 0.0f;
    m.Get(0, 3) = 0.0625f - rect.x * m.Get(0, 0);
    m.Get(1, 3) = 0.0625f - rect.y * m.Get(1, 1);
    m.Get(2, 3) = 1.0f;
    m.Get(3, 3) = 1.0f;
    return m;
}

void SetGUIClipRect(const Rectf& rect)
{
    // Stored even without a device, so GetGUIClipRect still answers.
    gGUIClipRect = rect;
    // The index is looked up on the first call and kept for later ones.
    static int index = -1;
    if (index < 0)
        GetBuiltinMatrixParamIndex("_GUIClipTextureMatrix", &index);
    if (GfxDevice* device = GetGfxDevicePtr())
        device->builtinParamValues.matrices[index] = CalculateGUIClipTextureMatrix(rect);
}

const Rectf& GetGUIClipRect()
{
    return gGUIClipRect;
}

namespace
{
// The global binding, made again when the global sheet lost it (the shader
// library started anew).
void BindGUIClipTexture(Texture2D& clipTexture)
{
    Vorlex::PropertySheet* globals = GetGlobalProperties();
    const int textureID = GetShaderPropertyID("_GUIClipTexture");
    const int matrixID = GetShaderPropertyID("_GUIClipTextureMatrix");
    if (globals == nullptr)
        return;
    // Both the matrix property and the texture must match; a binding that shares just one of them
    // is made again.
    if (const Vorlex::TexEnv* bound = globals->GetTexEnv(textureID))
        if (bound->matrixPropertyID == matrixID && bound->assignedTextureID == clipTexture.GetTextureID())
            return;
    if (Vorlex::TexEnv* env = globals->SetTexture(textureID, &clipTexture))
    {
        env->matrixPropertyID = matrixID;
        env->SetTexGenMode(kTexGenEyeLinear);
    }
}

// The texture was made on the device that leaves: it goes with it (the next
// device numbers its textures afresh, so the old number may be another
// texture's there), and the next device makes its own as it arrives.
void ForgetGUIClipTexture()
{
    // Fetched before the ID is cleared, as the lookup goes by that ID.
    Texture2D* texture = GetGUIClipTexture();
    gClipTextureID = 0;
    if (texture == nullptr)
        return;
    // The global binding goes too: its texel-size companion is a value of
    // the leaving device.
    if (Vorlex::PropertySheet* globals = GetGlobalProperties())
        globals->RemoveTexEnv(GetShaderPropertyID("_GUIClipTexture"));
    DestroySingleObject(texture);
}
} // namespace

// Serves as the first set-up and as the callback for an arriving device. A texture that still
// exists is just bound again, so repeated calls make no second one.
void InitializeGUIClipTexture()
{
    if (Texture2D* texture = GetGUIClipTexture())
    {
        BindGUIClipTexture(*texture);
        return;
    }
    Texture2D* texture = CreateBuiltinTexture2D(kClipTextureSize, kClipTextureSize, kTexFormatAlpha8,
                                                &FillGUIClipTexel, false);
    // Without the global sheet there is nothing to bind to. The ID stays 0, so a later call starts
    // from the beginning.
    if (texture == nullptr || GetGlobalProperties() == nullptr)
    {
        DestroySingleObject(texture);
        return;
    }
    // Nearest filtering keeps the clip edge hard, with no blend between 0 and 255, and clamping
    // makes coordinates beyond the texture read its zero border.
    texture->SetFilterMode(kTexFilterNearest);
    texture->SetWrapMode(kTexWrapClamp);
    gClipTextureID = texture->GetInstanceID();
    AddGfxDeviceLeavingCallback(&ForgetGUIClipTexture);
    AddGfxDeviceArrivedCallback(&InitializeGUIClipTexture);
    BindGUIClipTexture(*texture);
}

Texture2D* GetGUIClipTexture()
{
    // Null when no texture has been made or the engine's clean-up has destroyed it; the cast also
    // rejects an object of another type.
    return gClipTextureID != 0 ? dynamic_cast<Texture2D*>(Object::FindInstanceInMemory(gClipTextureID)) : nullptr;
}
