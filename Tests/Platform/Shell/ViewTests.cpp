/*
 * Checks the geometry and ownership of views: transforms, frames, drawable layers, point
 * conversion, hit testing, key windows and view controllers. Expected values are compared exactly,
 * so quarter turns must give whole numbers. Ownership is watched through weak pointers, which show
 * when the last superview or controller has let a view go. Tests that make a window key use the
 * shell fixture, while the others work on free-standing views.
 */
#include "Platform/Foundation/SimulatedDevice.h"
#include "Platform/Shell/SharedApplication.h"
#include "Platform/Shell/View.h"
#include "Platform/Shell/ViewController.h"
#include "Tests/Platform/Shell/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
const float kPi = 3.14159265358979323846f;

// Exact comparison, with no tolerance: a rotation that left a tiny cosine in place of zero would
// fail here.
void ExpectPoint(ViewPoint expected, ViewPoint actual)
{
    EXPECT_EQ(expected.x, actual.x);
    EXPECT_EQ(expected.y, actual.y);
}

TEST(AffineTransform, QuarterTurnsAreExactAndInvert)
{
    const AffineTransform quarter = AffineTransform::MakeRotation(kPi / 2);
    // The fields are applied as x' = a*x + c*y + tx and y' = b*x + d*y + ty, so (1, 2) goes to
    // (-2, 1).
    EXPECT_EQ((AffineTransform{0, 1, -1, 0, 0, 0}), quarter);
    ExpectPoint(MakeViewPoint(-2, 1), quarter.Apply(MakeViewPoint(1, 2)));
    ExpectPoint(MakeViewPoint(1, 2), quarter.Inverted().Apply(quarter.Apply(MakeViewPoint(1, 2))));
    EXPECT_EQ((AffineTransform{-1, 0, 0, -1, 0, 0}), AffineTransform::MakeRotation(kPi));

    const AffineTransform moved{2, 0, 0, 4, 10, 20};
    // (3, 5) goes to (2 * 3 + 10, 4 * 5 + 20) = (16, 40) and must come back.
    ExpectPoint(MakeViewPoint(3, 5), moved.Inverted().Apply(moved.Apply(MakeViewPoint(3, 5))));
    // The scale part has determinant zero and no inverse; the identity is the agreed answer
    // instead of a division by zero.
    EXPECT_TRUE((AffineTransform{0, 0, 0, 0, 1, 1}).Inverted().IsIdentity());
}

TEST(AffineTransform, OrientationTransformsTurnAsTheSystemDoes)
{
    EXPECT_TRUE(InterfaceOrientationTransform(1).IsIdentity());
    // Values outside 1 to 4 fall back to the upright transform.
    EXPECT_TRUE(InterfaceOrientationTransform(0).IsIdentity());
    EXPECT_TRUE(InterfaceOrientationTransform(5).IsIdentity());
    EXPECT_EQ(AffineTransform::MakeRotation(kPi), InterfaceOrientationTransform(2));
    EXPECT_EQ(AffineTransform::MakeRotation(kPi / 2), InterfaceOrientationTransform(3));
    EXPECT_EQ(AffineTransform::MakeRotation(-kPi / 2), InterfaceOrientationTransform(4));
}

TEST(View, FrameBoundsAndCentreAgree)
{
    View view(MakeViewRect(10, 20, 100, 50));
    EXPECT_EQ(MakeViewRect(0, 0, 100, 50), view.GetBounds());
    ExpectPoint(MakeViewPoint(60, 45), view.GetCenter());
    EXPECT_EQ(MakeViewRect(10, 20, 100, 50), view.GetFrame());

    view.SetTransform(AffineTransform::MakeRotation(kPi / 2));
    // The turn is about the centre (60, 45) and swaps the extents: 60 - 50 / 2 = 35 and 45 - 100 /
    // 2 = -5.
    EXPECT_EQ(MakeViewRect(35, -5, 50, 100), view.GetFrame());

    view.SetFrame(MakeViewRect(0, 0, 40, 30));
    ExpectPoint(MakeViewPoint(20, 15), view.GetCenter());
    EXPECT_EQ(MakeViewRect(0, 0, 40, 30), view.GetBounds());
}

TEST(View, DrawableLayerFollowsBoundsAndScale)
{
    View plain(MakeViewRect(0, 0, 320, 480));
    EXPECT_EQ(nullptr, plain.GetDrawableLayer());

    View gl(MakeViewRect(0, 0, 320, 480), kViewLayerDrawable);
    ASSERT_NE(nullptr, gl.GetDrawableLayer());
    EXPECT_EQ(320, gl.GetDrawableLayer()->GetPixelWidth());
    gl.SetBounds(MakeViewRect(0, 0, 480, 320));
    gl.SetContentScaleFactor(2);
    // Pixels are bounds times scale, 480 * 2 by 320 * 2, and the layer picks up both changes
    // without a further call.
    EXPECT_EQ(960, gl.GetDrawableLayer()->GetPixelWidth());
    EXPECT_EQ(640, gl.GetDrawableLayer()->GetPixelHeight());
    // A scale of zero is ignored and the last good one stays.
    gl.SetContentScaleFactor(0);
    EXPECT_EQ(2.0f, gl.GetContentScaleFactor());
}

TEST(View, ContentScaleIsOfferedFromSystemVersionFour)
{
    SimulatedDevice& device = SimulatedDevice::Get();
    // The simulated device is shared by the whole process, so its version is kept here and put
    // back at the end. The loop uses EXPECT and not ASSERT, so a failed case still reaches that
    // line.
    const std::string version = device.GetSystemVersion();
    View view(MakeViewRect(0, 0, 1, 1));
    const struct
    {
        const char* version;
        // "10.0" is the telling case: compared as text it would sort before "4.0" and be refused.
        bool responds;
    } cases[] = {{"3.1.3", false}, {"3.2", false}, {"4.0", true}, {"4.3", true}, {"10.0", true}};
    for (const auto& c : cases)
    {
        device.SetSystemVersion(c.version);
        EXPECT_EQ(c.responds, view.RespondsToContentScaleFactor()) << c.version;
    }
    device.SetSystemVersion(version);
}

TEST(View, SubviewsMoveBetweenSuperviewsAndLiveWithThem)
{
    std::shared_ptr<View> first = std::make_shared<View>(MakeViewRect(0, 0, 10, 10));
    std::shared_ptr<View> second = std::make_shared<View>(MakeViewRect(0, 0, 10, 10));
    // A weak pointer lets the test look at the view without keeping it alive itself.
    std::weak_ptr<View> child;
    {
        std::shared_ptr<View> made = std::make_shared<View>(MakeViewRect(0, 0, 1, 1));
        child = made;
        first->AddSubview(made);
    }
    ASSERT_FALSE(child.expired()) << "the superview keeps its subviews";
    EXPECT_EQ(first.get(), child.lock()->GetSuperview());

    // Adding to a new superview takes the view out of the old one, so it never has two parents.
    // The temporary from lock() holds it during the move.
    second->AddSubview(child.lock());
    EXPECT_TRUE(first->GetSubviews().empty());
    EXPECT_EQ(second.get(), child.lock()->GetSuperview());
    EXPECT_EQ(nullptr, child.lock()->GetWindow());

    // The temporary is the last owner once the superview lets go, so the view dies at the end of
    // this statement and not in the middle of the call.
    child.lock()->RemoveFromSuperview();
    EXPECT_TRUE(child.expired());
}

TEST(View, PointsConvertThroughTurnedAndMovedViews)
{
    std::shared_ptr<Window> window = std::make_shared<Window>(MakeViewRect(0, 0, 320, 480));
    std::shared_ptr<View> turned = std::make_shared<View>(MakeViewRect(0, 0, 320, 480));
    turned->SetTransform(InterfaceOrientationTransform(3));
    turned->SetBounds(MakeViewRect(0, 0, 480, 320));
    window->AddSubview(turned);
    std::shared_ptr<View> inner = std::make_shared<View>(MakeViewRect(100, 50, 20, 20));
    turned->AddSubview(inner);

    EXPECT_EQ(window.get(), inner->GetWindow());
    // The turned view's top left lies at the window's top right.
    ExpectPoint(MakeViewPoint(320, 0), turned->ConvertPointToWindow(MakeViewPoint(0, 0)));
    ExpectPoint(MakeViewPoint(0, 480), turned->ConvertPointToWindow(MakeViewPoint(480, 320)));
    // In orientation 3 a turned point (x, y) lies at (320 - y, x) in the window, so (270, 100)
    // goes back to (100, 50), which is the inner view's origin.
    ExpectPoint(MakeViewPoint(100, 50), turned->ConvertPointFromWindow(MakeViewPoint(270, 100)));
    ExpectPoint(MakeViewPoint(0, 0), inner->ConvertPointFromWindow(MakeViewPoint(270, 100)));
    ExpectPoint(MakeViewPoint(270, 100), inner->ConvertPointToWindow(MakeViewPoint(0, 0)));
    ExpectPoint(MakeViewPoint(5, 5), window->ConvertPointFromWindow(MakeViewPoint(5, 5)));
}

TEST(View, HitTestFindsTheTopmostVisibleInteractiveView)
{
    std::shared_ptr<Window> window = std::make_shared<Window>(MakeViewRect(0, 0, 320, 480));
    // A window starts hidden, and a hidden view takes no hits, so it has to be shown first.
    window->SetHidden(false);
    std::shared_ptr<View> below = std::make_shared<View>(MakeViewRect(0, 0, 200, 200));
    std::shared_ptr<View> above = std::make_shared<View>(MakeViewRect(100, 100, 200, 200));
    window->AddSubview(below);
    window->AddSubview(above);

    EXPECT_EQ(below.get(), window->HitTest(MakeViewPoint(50, 50)));
    EXPECT_EQ(above.get(), window->HitTest(MakeViewPoint(150, 150)));
    // The upper view ends at 300 in both directions, so this point meets no subview and falls to
    // the window itself.
    EXPECT_EQ(window.get(), window->HitTest(MakeViewPoint(310, 470)));
    // The right edge is outside: x = 320 is no longer in a window 320 wide.
    EXPECT_EQ(nullptr, window->HitTest(MakeViewPoint(320, 10)));

    above->SetHidden(true);
    EXPECT_EQ(below.get(), window->HitTest(MakeViewPoint(150, 150)));
    below->SetUserInteractionEnabled(false);
    EXPECT_EQ(window.get(), window->HitTest(MakeViewPoint(150, 150)));
}

class WindowTest : public ShellTest
{
};

TEST_F(WindowTest, AWindowIsHiddenUntilMadeKeyAndForgottenWhenGone)
{
    SharedApplication& application = SharedApplication::Get();
    std::shared_ptr<Window> first = std::make_shared<Window>(MakeViewRect(0, 0, 320, 480));
    EXPECT_TRUE(first->IsHidden());
    // Making a window does not make it key.
    EXPECT_EQ(nullptr, application.GetKeyWindow());
    first->MakeKeyAndVisible();
    EXPECT_FALSE(first->IsHidden());
    EXPECT_TRUE(first->IsKeyWindow());

    std::shared_ptr<Window> second = std::make_shared<Window>(MakeViewRect(0, 0, 320, 480));
    second->MakeKeyAndVisible();
    EXPECT_FALSE(first->IsKeyWindow());
    // Losing a window that is not key must leave the key window alone. Losing the key window,
    // below, must clear the application's pointer, since the application does not keep windows
    // alive.
    first.reset();
    EXPECT_EQ(second.get(), application.GetKeyWindow());
    second.reset();
    EXPECT_EQ(nullptr, application.GetKeyWindow());
}

TEST(ViewController, KeepsItsViewAndAViewHasOneController)
{
    std::weak_ptr<View> watched;
    ViewController first;
    ViewController second;
    {
        std::shared_ptr<View> view = std::make_shared<View>(MakeViewRect(0, 0, 1, 1));
        watched = view;
        first.SetView(view);
    }
    ASSERT_FALSE(watched.expired());
    EXPECT_EQ(&first, watched.lock()->GetViewController());

    // Setting the view on a second controller takes it from the first, so a view's back pointer
    // names one controller at a time.
    second.SetView(watched.lock());
    EXPECT_EQ(nullptr, first.GetView());
    EXPECT_EQ(&second, watched.lock()->GetViewController());
    EXPECT_TRUE(second.ShouldAutorotateToInterfaceOrientation(1));
    EXPECT_FALSE(second.ShouldAutorotateToInterfaceOrientation(3));
    // The second controller was the only owner left, so letting go of the view destroys it.
    second.SetView(nullptr);
    EXPECT_TRUE(watched.expired());
}
}
