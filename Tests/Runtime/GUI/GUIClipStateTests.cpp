// The GUI clip stack: the push arithmetic for rectangles inside, across and
// beyond their parents, point and rectangle conversions, the event's mouse
// values, unbalanced ends, refused matrices, the clip texture and its
// matrix, and the device set-up of the repaint checked against a
// double-precision evaluation of where a clip-space vertex should land.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "External/vorlex/Library/ShaderLibrary.h"
#include "External/vorlex/Library/properties.h"
#include "External/vorlex/Library/texenv.h"
#include "Runtime/GUI/GUIClipState.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Math/Quaternion.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/LogLineCases.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{

const int kScreenWidth = 320;
const int kScreenHeight = 480;

// Rectangles are compared as text: %g prints six significant digits, so tiny float differences
// vanish and a failure shows all four numbers at once.
std::string Describe(const Rectf& r)
{
    // + 0 folds a negative zero into zero.
    return FormatString("(%g, %g, %g, %g)", r.x + 0.0f, r.y + 0.0f, r.width + 0.0f, r.height + 0.0f);
}

std::string Describe(const Vector2f& v)
{
    return FormatString("(%g, %g)", v.x + 0.0f, v.y + 0.0f);
}

// Member order matters here. scopedDevice is built from device, and members are destroyed in
// reverse, so the scope ends while the device still exists. gtest runs SetUp after the members are
// built and TearDown before they go, so the screen manager is made and destroyed with the
// recording device in place.
class GUIClipStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateScreenManager();
        SetScreenSize(kScreenWidth, kScreenHeight);
        // Passed on as event.type, a mouse down runs the stack arithmetic without setting the
        // device up.
        event.type = InputEvent::kMouseDown;
        event.mousePosition = Vector2f(15.0f, 20.0f);
    }
    void TearDown() override { DestroyScreenManager(); }

    RecordingGfxDevice device;
    ScopedGfxDevice scopedDevice{ device };
    GUIClipState clip;
    InputEvent event;
};

TEST_F(GUIClipStateTest, InsideTheRootClipCoordinatesAreAbsoluteOnes)
{
    clip.Begin(event, event.type);
    EXPECT_EQ(Describe(Vector2f(15, 20)), Describe(event.mousePosition));
    EXPECT_EQ(Describe(Vector2f(33, -7)), Describe(clip.ClipPoint(Vector2f(33, -7))));
    // The root runs from -10000 to 30000 on both axes, far beyond the 320 by 480 screen, which is
    // why the mouse counts as inside it.
    EXPECT_EQ(Describe(Rectf(-10000, -10000, 40000, 40000)), Describe(clip.GetTopmostRect()));
    EXPECT_TRUE(clip.GetEnabled());

    // An absolute GUI scroll folds into the root at the next Begin.
    clip.SetAbsoluteGUIScroll(Vector2f(5, 8));
    // No End comes before this: Begin starts a new stack over whatever was there. The mouse
    // becomes (15 - 5, 20 - 8) = (10, 12), and UnclipPoint adds the scroll back.
    clip.Begin(event, event.type);
    EXPECT_EQ(Describe(Vector2f(10, 12)), Describe(event.mousePosition));
    EXPECT_EQ(Describe(Vector2f(-5, -8)), Describe(clip.ClipPoint(Vector2f(0, 0))));
    EXPECT_EQ(Describe(Vector2f(15, 20)), Describe(clip.UnclipPoint(Vector2f(10, 12))));
}

TEST_F(GUIClipStateTest, PushedRectanglesAreCutToTheirParents)
{
    // rect and scroll are relative to the parent, expectedRect is absolute. Cutting on the left or
    // top moves the corner to the parent's edge, shrinks the size and puts the lost distance into
    // the scroll: x = 100 - 20 = 80 becomes 100, the width 50 - 20 = 30 and the scroll -20.
    // Cutting on the right or bottom shrinks the size alone: 250 + 100 is cut at 300, leaving 50.
    const struct
    {
        const char* name;
        Rectf rect;
        Vector2f scroll;
        // A rectangle wholly past the right or bottom keeps its own corner, such as x = 600, and
        // gets a size of 0. One wholly to the left is moved to the parent's edge at 100, with
        // width 0 and the full -50 in its scroll.
        Rectf expectedRect;
        Vector2f expectedScroll;
    } cases[] = {
        { "inside", Rectf(10, 10, 30, 20), Vector2f(0, 0), Rectf(110, 60, 30, 20), Vector2f(0, 0) },
        { "scrolled inside", Rectf(10, 10, 30, 20), Vector2f(-4, -6), Rectf(110, 60, 30, 20), Vector2f(-4, -6) },
        { "20 past the left edge", Rectf(-20, 0, 50, 20), Vector2f(0, 0), Rectf(100, 50, 30, 20), Vector2f(-20, 0) },
        { "10 above the top", Rectf(0, -10, 50, 20), Vector2f(3, 0), Rectf(100, 50, 50, 10), Vector2f(3, -10) },
        { "past the right and bottom", Rectf(150, 40, 100, 100), Vector2f(0, 0), Rectf(250, 90, 50, 60),
          Vector2f(0, 0) },
        { "wholly right", Rectf(500, 0, 10, 10), Vector2f(0, 0), Rectf(600, 50, 0, 10), Vector2f(0, 0) },
        { "wholly below", Rectf(0, 110, 10, 10), Vector2f(0, 0), Rectf(100, 160, 10, 0), Vector2f(0, 0) },
        { "wholly left", Rectf(-50, 0, 10, 10), Vector2f(0, 0), Rectf(100, 50, 0, 10), Vector2f(-50, 0) },
        { "negative size", Rectf(10, 10, -30, -5), Vector2f(0, 0), Rectf(110, 60, 0, 0), Vector2f(0, 0) },
    };
    for (const auto& c : cases)
    {
        // Begin drops the two records that the End of the case before left behind.
        clip.Begin(event, event.type);
        // The parent: (100, 50, 200, 100), scrolled by (0, 0).
        clip.Push(event, event.type, Rectf(100, 50, 200, 100), Vector2f(0, 0), Vector2f(0, 0), false);
        clip.Push(event, event.type, c.rect, c.scroll, Vector2f(0, 0), false);
        const GUIClipRecord& top = clip.GetStack().back();
        EXPECT_EQ(Describe(c.expectedRect), Describe(top.rect)) << c.name;
        EXPECT_EQ(Describe(c.expectedScroll), Describe(top.scrollOffset)) << c.name;
        EXPECT_GE(top.rect.width, 0) << c.name;
        EXPECT_GE(top.rect.height, 0) << c.name;
        EXPECT_EQ(Describe(c.expectedScroll), Describe(top.globalScrollOffset)) << c.name;
        // The content keeps its screen position: clip (0, 0) is the rectangle's corner.
        const Vector2f corner = clip.UnclipPoint(Vector2f(0, 0));
        // For the case past the left edge this is 100 - 20 = 80 although the cut rectangle starts
        // at 100: its corner plus the scroll of -20 gives 80 again.
        EXPECT_EQ(Describe(Vector2f(100 + c.rect.x + c.scroll.x, 50 + c.rect.y + c.scroll.y)), Describe(corner))
            << c.name;
        // Both pushes are still on the stack. kUsed makes End skip the report about unbalanced
        // clips.
        clip.End(InputEvent::kUsed);
    }
}

TEST_F(GUIClipStateTest, PointsAndRectanglesConvertThroughTheTop)
{
    clip.Begin(event, event.type);
    clip.Push(event, event.type, Rectf(10, 10, 100, 50), Vector2f(0, 0), Vector2f(0, 0), false);
    EXPECT_EQ(Describe(Rectf(10, 10, 100, 50)), Describe(clip.GetTopmostRect()));
    EXPECT_EQ(Describe(Vector2f(5, 10)), Describe(clip.ClipPoint(Vector2f(15, 20))));
    EXPECT_EQ(Describe(Vector2f(15, 20)), Describe(clip.UnclipPoint(Vector2f(5, 10))));
    EXPECT_EQ(Describe(Vector2f(5, 10)), Describe(event.mousePosition));
    EXPECT_EQ(Describe(Rectf(0, 0, 100, 50)), Describe(clip.GetVisibleRect()));

    // A scrolled child: the rectangles use the global offset one way and the
    // record's own the other.
    clip.Push(event, event.type, Rectf(20, 5, 40, 30), Vector2f(-7, -3), Vector2f(0, 0), false);
    EXPECT_EQ(Describe(Rectf(30, 15, 40, 30)), Describe(clip.GetTopmostRect()));
    // Clipping subtracts corner and scroll: 0 - 30 + 7 = -23 and 0 - 15 + 3 = -12. Unclipping adds
    // them: 30 - 7 = 23 and 15 - 3 = 12. The parent is unscrolled, so both offsets are (-7, -3)
    // here.
    EXPECT_EQ(Describe(Rectf(-23, -12, 40, 30)), Describe(clip.ClipRect(Rectf(0, 0, 40, 30))));
    EXPECT_EQ(Describe(Rectf(23, 12, 40, 30)), Describe(clip.UnclipRect(Rectf(0, 0, 40, 30))));
    EXPECT_EQ(Describe(Vector2f(-8, 8)), Describe(clip.ClipPoint(Vector2f(15, 20))));
    EXPECT_EQ(Describe(Rectf(7, 3, 40, 30)), Describe(clip.GetVisibleRect()));

    // Under a scaling GUI matrix the points go through the matrix, the
    // rectangles do not.
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 2, 1));
    clip.SetMatrix(event, event.type, scale);
    // The inverse matrix comes first, then the offsets: 15 / 2 - 30 + 7 = -15.5 and 20 / 2 - 15 +
    // 3 = -2.
    EXPECT_EQ(Describe(Vector2f(-15.5f, -2)), Describe(clip.ClipPoint(Vector2f(15, 20))));
    // Here the point is scaled first and the offsets are added after that: 5 * 2 + 30 - 7 = 33 and
    // 5 * 2 + 15 - 3 = 22.
    EXPECT_EQ(Describe(Vector2f(33, 22)), Describe(clip.UnclipPoint(Vector2f(5, 5))));
    EXPECT_EQ(Describe(Rectf(23, 12, 40, 30)), Describe(clip.UnclipRect(Rectf(0, 0, 40, 30))));
}

TEST_F(GUIClipStateTest, TheMouseInsideFlagFollowsTheTop)
{
    // The clip covers x from 10 to 110 and y from 10 to 60. Its left and top edges count as
    // inside, its right and bottom edges do not, so two clips side by side do not both claim a
    // point on the shared edge.
    const struct
    {
        Vector2f mouse;
        bool inside;
    } cases[] = {
        { Vector2f(10, 10), true },   { Vector2f(109.9f, 59.9f), true }, { Vector2f(110, 30), false },
        { Vector2f(50, 60), false },  { Vector2f(9.9f, 30), false },
    };
    for (const auto& c : cases)
    {
        event.mousePosition = c.mouse;
        clip.Begin(event, event.type);
        clip.Push(event, event.type, Rectf(10, 10, 100, 50), Vector2f(0, 0), Vector2f(0, 0), false);
        EXPECT_EQ(c.inside, clip.GetEnabled()) << Describe(c.mouse);
        clip.Pop(event, event.type);
        // With the pushed clip gone the flag is worked out against the root, which holds all five
        // positions.
        EXPECT_TRUE(clip.GetEnabled());
        clip.End(event.type);
    }
}

TEST_F(GUIClipStateTest, DeltasConvertExceptAScrollWheels)
{
    // The matrix scales by 2, so a delta of (4, 6) becomes (2, 3). A scroll wheel's delta is an
    // amount of scrolling, not a distance on the screen, and stays (4, 6).
    const struct
    {
        int type;
        Vector2f expectedDelta;
    } cases[] = {
        { InputEvent::kMouseDrag, Vector2f(2, 3) },
        { InputEvent::kScrollWheel, Vector2f(4, 6) },
        { InputEvent::kRepaint, Vector2f(2, 3) },
    };
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 2, 1));
    for (const auto& c : cases)
    {
        event.type = c.type;
        event.mousePosition = Vector2f(40, 40);
        event.delta = Vector2f(4, 6);
        clip.Begin(event, c.type);
        clip.SetMatrix(event, c.type, scale);
        clip.Push(event, c.type, Rectf(5, 5, 50, 50), Vector2f(0, 0), Vector2f(0, 0), false);
        EXPECT_EQ(Describe(c.expectedDelta), Describe(event.delta)) << c.type;
        clip.Pop(event, c.type);
        // The delta must not be halved again to (1, 1.5): Pop gives the same value as Push did.
        EXPECT_EQ(Describe(c.expectedDelta), Describe(event.delta)) << c.type;
        clip.End(c.type);
    }
}

TEST_F(GUIClipStateTest, UnbalancedEndsReportByEventType)
{
    // left is the stack size after End, which takes one record off and leaves the rest, so it
    // equals the number of surplus pushes. The number in the message is the event type given to
    // End, 7 for the repaint and 8 for the layout. Used and ignored events leave their surplus
    // without a message.
    const struct
    {
        const char* name;
        int pushes;
        int type;
        size_t left;
        const char* message;
    } cases[] = {
        { "balanced", 0, InputEvent::kRepaint, 0, nullptr },
        { "one push too many", 1, InputEvent::kRepaint, 1,
          "GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced (type:7)" },
        { "too many, used event", 2, InputEvent::kUsed, 2, nullptr },
        { "too many, ignored event", 1, InputEvent::kIgnore, 1, nullptr },
        { "too many, layout", 1, InputEvent::kLayout, 1,
          "GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced (type:8)" },
    };
    for (const auto& c : cases)
    {
        event.type = c.type;
        clip.Begin(event, c.type);
        for (int i = 0; i < c.pushes; ++i)
            clip.Push(event, c.type, Rectf(0, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
        LogCapture log;
        clip.End(c.type);
        EXPECT_EQ(c.left, clip.GetStack().size()) << c.name;
        if (c.message == nullptr)
            EXPECT_EQ(0u, log.Count()) << c.name;
        else
        {
            ASSERT_EQ(1u, log.Count()) << c.name;
            EXPECT_EQ(c.message, log.Entries()[0].message) << c.name;
        }
        // The next Begin starts clean.
        clip.Begin(event, c.type);
        EXPECT_EQ(1u, clip.GetStack().size()) << c.name;
        clip.End(c.type);
    }
}

TEST_F(GUIClipStateTest, ErrorsNameTheirSourceAndLine)
{
    // The cases share one clip, and each relies on the stack it finds: the first and last errors
    // need an empty one, so the two cases that call Begin also clear up after themselves.
    const char* file = "Runtime/GUI/GUIClipState";
    Matrix4x4f flat;
    // A z scale of 0 makes the determinant 0, so the matrix has no inverse.
    flat.SetScale(Vector3f(1, 1, 0));
    ExpectLogLines({
        { "GUIClip pushing empty stack not allowed.", file, 46, kLogModeError,
          [&] { clip.Push(event, 0, Rectf(0, 0, 1, 1), Vector2f(0, 0), Vector2f(0, 0), false); } },
        { "Invalid GUIClip stack popping", file, 118, kLogModeError,
          [&] {
              clip.Begin(event, 0);
              clip.Pop(event, 0);
              clip.End(0);
          } },
        { "Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you scale by 0 on "
          "Z-axis?",
          file, 226, kLogModeError, [&] { clip.SetMatrix(event, 0, flat); } },
        { "GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced (type:0)", file,
          435, kLogModeError,
          [&] {
              clip.Begin(event, 0);
              clip.Push(event, 0, Rectf(0, 0, 1, 1), Vector2f(0, 0), Vector2f(0, 0), false);
              clip.End(0);
              // End reports the surplus push but leaves a record behind; this call empties the
              // stack, as the next case needs.
              clip.EndThroughException();
          } },
        { "GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced (type:3)", file,
          439, kLogModeError, [&] { clip.End(3); } },
    });
}

TEST_F(GUIClipStateTest, PopNeverTakesTheRootAndAnEmptyStackConvertsToZeros)
{
    clip.Begin(event, event.type);
    {
        LogCapture log;
        clip.Pop(event, event.type);
        EXPECT_EQ(1u, log.Count());
    }
    EXPECT_EQ(1u, clip.GetStack().size());
    clip.EndThroughException();
    EXPECT_TRUE(clip.GetStack().empty());
    // Without a top record there are no offsets to apply, and the result is zero rather than the
    // input handed back.
    EXPECT_EQ(Describe(Vector2f(0, 0)), Describe(clip.ClipPoint(Vector2f(3, 4))));
    EXPECT_EQ(Describe(Vector2f(0, 0)), Describe(clip.UnclipPoint(Vector2f(3, 4))));
    EXPECT_EQ(Describe(Rectf(0, 0, 0, 0)), Describe(clip.ClipRect(Rectf(1, 2, 3, 4))));
    EXPECT_EQ(Describe(Rectf(0, 0, 0, 0)), Describe(clip.UnclipRect(Rectf(1, 2, 3, 4))));
    // Reapply on the empty stack leaves the event alone.
    event.mousePosition = Vector2f(9, 9);
    clip.Reapply(event, event.type);
    EXPECT_EQ(Describe(Vector2f(9, 9)), Describe(event.mousePosition));
}

TEST_F(GUIClipStateTest, ARefusedMatrixLeavesThePreviousOneInForce)
{
    clip.Begin(event, event.type);
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 3, 1));
    clip.SetMatrix(event, event.type, scale);
    Matrix4x4f flat;
    flat.SetScale(Vector3f(1, 1, 0));
    LogCapture log;
    clip.SetMatrix(event, event.type, flat);
    EXPECT_EQ(1u, log.Count());
    EXPECT_EQ(2.0f, clip.GetMatrix().Get(0, 0));
    EXPECT_EQ(3.0f, clip.GetMatrix().Get(1, 1));
    EXPECT_EQ(1.0f, clip.GetMatrix().Get(2, 2));
    // The inverse in use must match the kept matrix too: 10 / 2 = 5 and 12 / 3 = 4.
    EXPECT_EQ(Describe(Vector2f(5, 4)), Describe(clip.ClipPoint(Vector2f(10, 12))));
    // Begin resets the matrix.
    clip.Begin(event, event.type);
    EXPECT_TRUE(clip.GetMatrix().IsIdentity(1e-6f));
}

TEST(GUIClipRectTest, TheClipTextureMatrixMapsTheRectangleOntoTheOpaqueTexels)
{
    const float inf = std::numeric_limits<float>::infinity();
    // The clip texture is 16 texels wide with a transparent texel on each side, so the rectangle
    // spans 14 of 16 texels, or 0.875. The scale is 0.875 over the size, and the offset is 1/16
    // less the corner times the scale. For Rectf(20, -10, 7, 14) that gives 0.875 / 7 = 0.125 and
    // 0.0625 - 20 * 0.125 = 0.0625 - 2.5 in x.
    const struct
    {
        Rectf rect;
        // A size of 0 or less gives an infinite scale: the height of -3 is treated as 0, not as a
        // mirrored rectangle.
        float sx, sy, tx, ty;
    } cases[] = {
        { Rectf(0, 0, 100, 50), 0.00875f, 0.0175f, 0.0625f, 0.0625f },
        { Rectf(20, -10, 7, 14), 0.125f, 0.0625f, 0.0625f - 2.5f, 0.0625f + 0.625f },
        { Rectf(0, 0, 0, 10), inf, 0.0875f, 0.0625f, 0.0625f },
        { Rectf(0, 0, 10, -3), 0.0875f, inf, 0.0625f, 0.0625f },
    };
    for (const auto& c : cases)
    {
        const Matrix4x4f m = CalculateGUIClipTextureMatrix(c.rect);
        EXPECT_FLOAT_EQ(c.sx, m.Get(0, 0)) << Describe(c.rect);
        EXPECT_FLOAT_EQ(c.sy, m.Get(1, 1)) << Describe(c.rect);
        EXPECT_EQ(0.0f, m.Get(2, 2)) << Describe(c.rect);
        EXPECT_EQ(1.0f, m.Get(2, 3)) << Describe(c.rect);
        EXPECT_EQ(1.0f, m.Get(3, 3)) << Describe(c.rect);
        // An infinite scale times a corner at 0 is not a number, so the offsets and corners are
        // compared for finite scales alone.
        if (std::isfinite(c.sx) && std::isfinite(c.sy))
        {
            EXPECT_FLOAT_EQ(c.tx, m.Get(0, 3)) << Describe(c.rect);
            EXPECT_FLOAT_EQ(c.ty, m.Get(1, 3)) << Describe(c.rect);
            // The corners land on 1/16 and 15/16.
            const Vector3f lo = m.MultiplyPoint3(Vector3f(c.rect.x, c.rect.y, 0));
            const Vector3f hi = m.MultiplyPoint3(Vector3f(c.rect.x + c.rect.width, c.rect.y + c.rect.height, 0));
            EXPECT_NEAR(1.0 / 16, lo.x, 1e-6) << Describe(c.rect);
            EXPECT_NEAR(15.0 / 16, hi.x, 1e-6) << Describe(c.rect);
            EXPECT_NEAR(1.0 / 16, lo.y, 1e-6) << Describe(c.rect);
            EXPECT_NEAR(15.0 / 16, hi.y, 1e-6) << Describe(c.rect);
        }
    }

    RecordingGfxDevice device;
    // The recording device has to be current before SetGUIClipRect, which writes the matrix into
    // that device's built-in parameters.
    ScopedGfxDevice scoped(device);
    SetGUIClipRect(Rectf(4, 8, 16, 32));
    EXPECT_EQ(Describe(Rectf(4, 8, 16, 32)), Describe(GetGUIClipRect()));
    int index = -1;
    ASSERT_TRUE(GetBuiltinMatrixParamIndex("_GUIClipTextureMatrix", &index));
    EXPECT_FLOAT_EQ(0.875f / 16, device.builtinParamValues.matrices[index].Get(0, 0));
    EXPECT_FLOAT_EQ(0.0625f - 8 * 0.875f / 32, device.builtinParamValues.matrices[index].Get(1, 3));
}

TEST(GUIClipTextureTest, OneTransparentTexelAroundAnOpaqueInterior)
{
    RecordingGfxDevice device;
    ScopedGfxDevice scoped(device);
    InitializeShaderLibrary();
    InitializeGUIClipTexture();
    Texture2D* texture = GetGUIClipTexture();
    ASSERT_NE(nullptr, texture);
    InitializeGUIClipTexture();
    EXPECT_EQ(texture, GetGUIClipTexture());
    ASSERT_EQ(16, texture->GetDataWidth());
    ASSERT_EQ(16, texture->GetDataHeight());
    const uint8_t* texels = texture->GetRawImageData();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const bool interior = x >= 1 && x <= 14 && y >= 1 && y <= 14;
            EXPECT_EQ(interior ? 255 : 0, texels[y * 16 + x]) << x << ", " << y;
        }
    // Clamping sends coordinates beyond the rectangle to the border texels, so they read 0 at any
    // distance, and nearest filtering keeps the edge hard instead of blending 0 into 255.
    EXPECT_EQ(kTexFilterNearest, texture->GetSettings().m_FilterMode);
    EXPECT_EQ(kTexWrapClamp, texture->GetSettings().m_WrapMode);

    // Bound globally, its coordinates made from positions through the clip matrix.
    Vorlex::TexEnv* env = GetGlobalProperties()->GetTexEnv(GetShaderPropertyID("_GUIClipTexture"));
    ASSERT_NE(nullptr, env);
    EXPECT_EQ(GetShaderPropertyID("_GUIClipTextureMatrix"), env->matrixPropertyID);
    EXPECT_EQ(3, env->texGenMode);
}

// A new device numbers its textures from 1 again: the clip texture goes with
// the device it was made on (deleted there and unbound), and the next device
// makes and binds its own as it arrives.
TEST(GUIClipTextureTest, TheTextureGoesWithItsDeviceAndTheNextDeviceMakesItsOwn)
{
    InitializeShaderLibrary();
    const int property = GetShaderPropertyID("_GUIClipTexture");
    // Declared outside the scope below because its recorded calls are read after it has stopped
    // being the current device.
    RecordingGfxDevice first;
    int firstObject = 0;
    TextureID firstTexture = 0;
    {
        ScopedGfxDevice scoped(first);
        InitializeGUIClipTexture();
        ASSERT_NE(nullptr, GetGUIClipTexture());
        firstObject = GetGUIClipTexture()->GetInstanceID();
        firstTexture = GetGUIClipTexture()->GetTextureID();
        // Drops the calls that made the texture, so what remains after the scope is its clean-up.
        first.ClearCalls();
    }
    EXPECT_EQ(nullptr, GetGUIClipTexture());
    EXPECT_EQ(nullptr, Object::FindInstanceInMemory(firstObject));
    EXPECT_EQ((std::vector<std::string>{ FormatString("DeleteTexture(%u)", firstTexture) }), first.Calls());
    // Unbound, with nothing left pointing into the device.
    EXPECT_FALSE(GetGlobalProperties()->HasTexEnv(property));

    RecordingGfxDevice second;
    ScopedGfxDevice scoped(second);
    // Made as the device arrives, before the GUI asks for it.
    Texture2D* remade = GetGUIClipTexture();
    ASSERT_NE(nullptr, remade);
    // Asking again finds the texture that arrived with the device; the single upload counted below
    // shows that nothing was made twice.
    InitializeGUIClipTexture();
    EXPECT_EQ(remade, GetGUIClipTexture());
    EXPECT_NE(firstObject, remade->GetInstanceID());
    EXPECT_EQ(1, second.CountCalls("UploadTexture2D"));
    const Vorlex::TexEnv* env = GetGlobalProperties()->GetTexEnv(property);
    ASSERT_NE(nullptr, env);
    // The global binding must name the new texture, since the old number could belong to another
    // texture on this device.
    EXPECT_EQ(remade->GetTextureID(), env->assignedTextureID);
    EXPECT_EQ(GetShaderPropertyID("_GUIClipTextureMatrix"), env->matrixPropertyID);
}

// Where a vertex in the topmost clip's coordinates lands: the device's
// projection and the viewport, in double precision, in pixels from the top left.
Vector2f ScreenPosition(const RecordingGfxDevice& device, double x, double y)
{
    // Both matrices are stored by columns, so the x row is p[0], p[4], p[12]. The column for z,
    // p[8] to p[11], is left out because the vertices lie at z = 0.
    const float* p = device.GetProjectionMatrix();
    const float* v = device.GetViewMatrix();
    // The view is missing from the product below, which holds as long as it is the identity.
    // Entries 0, 5, 10 and 15 form the diagonal.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(i % 5 == 0 ? 1.0f : 0.0f, v[i]) << "the view is the identity";
    const double cx = p[0] * x + p[4] * y + p[12];
    const double cy = p[1] * x + p[5] * y + p[13];
    const double cw = p[3] * x + p[7] * y + p[15];
    int viewport[4];
    device.GetViewport(viewport);
    const double ndcX = cx / cw, ndcY = cy / cw;
    // Normalised coordinates run from -1 to 1 with y upwards, pixels from the top left downwards,
    // hence 1 - ndcY. On a 320 by 480 viewport the centre (0, 0) lands on (160, 240).
    return Vector2f((float)((ndcX + 1) * 0.5 * viewport[2] + viewport[0]),
                    (float)((1 - ndcY) * 0.5 * viewport[3] + viewport[1]));
}

// The GUI matrix applied in double precision to the absolute position of a
// clip-space point: rectangle corner, less the render offset, plus the scroll.
Vector2f ExpectedScreenPosition(const Matrix4x4f& m, const GUIClipRecord& top, double x, double y)
{
    // For the scroll view at (30, 40), scrolled by (-12, -30), the point (17, 5) lies at (17 + 30
    // - 12, 5 + 40 - 30) = (35, 15); the scaled matrix then puts it at (52.5, 30).
    const double ax = x + top.rect.x - top.renderOffset.x + top.scrollOffset.x;
    const double ay = y + top.rect.y - top.renderOffset.y + top.scrollOffset.y;
    const double px = m.Get(0, 0) * ax + m.Get(0, 1) * ay + m.Get(0, 3);
    const double py = m.Get(1, 0) * ax + m.Get(1, 1) * ay + m.Get(1, 3);
    const double pw = m.Get(3, 0) * ax + m.Get(3, 1) * ay + m.Get(3, 3);
    return Vector2f((float)(px / pw), (float)(py / pw));
}

TEST_F(GUIClipStateTest, TheRepaintSetUpPutsClipSpaceVerticesAtTheirScreenPositions)
{
    Matrix4x4f identity(IdentityMatrix4x4), scaled, rotated;
    scaled.SetScale(Vector3f(1.5f, 2.0f, 1.0f));
    Quaternionf rotation = AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.5f);
    // A half-radian turn about z, moved to (160, 40), mixes both axes, so a transposed or wrongly
    // ordered product would miss.
    rotated.SetTRS(Vector3f(160, 40, 0), rotation, Vector3f(1, 1, 1));
    const struct
    {
        const char* name;
        Matrix4x4f matrix;
    } matrices[] = { { "identity", identity }, { "scaled", scaled }, { "rotated", rotated } };
    const struct
    {
        const char* name;
        // A zero width marks the case that pushes nothing and draws straight into the root.
        Rectf rect;
        Vector2f scroll;
        Vector2f renderOffset;
        bool reset;
    } clips[] = {
        { "root", Rectf(0, 0, 0, 0), Vector2f(0, 0), Vector2f(0, 0), false },
        { "group", Rectf(10, 20, 100, 50), Vector2f(0, 0), Vector2f(0, 0), false },
        { "scroll view", Rectf(30, 40, 120, 80), Vector2f(-12, -30), Vector2f(0, 0), false },
        { "window", Rectf(50, 60, 80, 40), Vector2f(0, 0), Vector2f(3, 4), true },
    };
    for (const auto& m : matrices)
        for (const auto& c : clips)
        {
            const std::string label = std::string(m.name) + ", " + c.name;
            InputEvent repaint;
            repaint.type = InputEvent::kRepaint;
            clip.Begin(repaint, repaint.type);
            clip.SetMatrix(repaint, repaint.type, m.matrix);
            if (c.rect.width > 0)
                clip.Push(repaint, repaint.type, c.rect, c.scroll, c.renderOffset, c.reset);
            const GUIClipRecord& top = clip.GetStack().back();
            int viewport[4];
            device.GetViewport(viewport);
            EXPECT_EQ(0, viewport[0]) << label;
            EXPECT_EQ(kScreenWidth, viewport[2]) << label;
            EXPECT_EQ(kScreenHeight, viewport[3]) << label;
            // The device's clip rectangle is in the same coordinates as the vertices, so it is the
            // visible rectangle and not the absolute one.
            EXPECT_EQ(Describe(clip.GetVisibleRect()), Describe(GetGUIClipRect())) << label;
            for (const Vector2f& v : { Vector2f(0, 0), Vector2f(17, 5), Vector2f(-3, 44), Vector2f(60, 30) })
            {
                const Vector2f expected = ExpectedScreenPosition(m.matrix, top, v.x, v.y);
                const Vector2f actual = ScreenPosition(device, v.x, v.y);
                // The device's matrices hold floats and the expected value comes from doubles, so
                // a fiftieth of a pixel is allowed for rounding.
                EXPECT_NEAR(expected.x, actual.x, 2e-2) << label << " at " << Describe(v);
                EXPECT_NEAR(expected.y, actual.y, 2e-2) << label << " at " << Describe(v);
            }
            clip.End(InputEvent::kUsed);
        }
}

TEST_F(GUIClipStateTest, OnlyTheRepaintTouchesTheDevice)
{
    device.ClearCalls();
    // The type passed as an argument decides: event.type stays a mouse down throughout, even for
    // the repaint below.
    for (int type : { InputEvent::kMouseDown, InputEvent::kLayout, InputEvent::kMouseDrag })
    {
        clip.Begin(event, type);
        clip.Push(event, type, Rectf(10, 10, 20, 20), Vector2f(0, 0), Vector2f(0, 0), false);
        clip.Pop(event, type);
        clip.End(type);
    }
    EXPECT_TRUE(device.Calls().empty());
    clip.Begin(event, InputEvent::kRepaint);
    // Begin alone sets the viewport once. No scissor is set, as clipping goes through the clip
    // texture.
    EXPECT_EQ(1, device.CountCalls("SetViewport"));
    EXPECT_EQ(0, device.CountCalls("SetScissorRect"));
    clip.End(InputEvent::kRepaint);
}

// Rounding of script-given sizes saturates instead of overflowing.
TEST_F(GUIClipStateTest, HugeAndNotANumberRectanglesSetTheDeviceUpWithoutFault)
{
    // No converted values are checked: the test passes when each step runs without a fault and the
    // stack ends empty. 3e38f + 3e38f is beyond the largest float, about 3.4e38, so y plus height
    // overflows to infinity in the third rectangle.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const Rectf& r : { Rectf(nan, 0, 10, 10), Rectf(0, 0, inf, 10), Rectf(-3e38f, 3e38f, 3e38f, 3e38f),
                            Rectf(0, 0, nan, nan) })
    {
        InputEvent repaint;
        repaint.type = InputEvent::kRepaint;
        clip.Begin(repaint, repaint.type);
        clip.Push(repaint, repaint.type, r, Vector2f(0, 0), Vector2f(nan, inf), true);
        clip.Pop(repaint, repaint.type);
        clip.End(repaint.type);
    }
    EXPECT_TRUE(clip.GetStack().empty());
}
} // namespace
