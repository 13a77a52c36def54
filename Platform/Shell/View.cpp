/*
 * Keeps the tree of views and their geometry, converts points between coordinate systems and finds
 * the view under a point. Bounds, centre and transform are the stored truth; the frame is worked
 * out from them. Superviews own their subviews, while the link back up is a raw pointer that has
 * to be cleared whenever the two part. Conversions go one level at a time, and hit testing takes
 * the same step on its way down.
 */
#include "Platform/Shell/View.h"

#include "Platform/Foundation/SimulatedDevice.h"
#include "Platform/Foundation/StringCompare.h"
#include "Platform/Shell/SharedApplication.h"
#include "Platform/Shell/ViewController.h"

#include <algorithm>

// The frame is split into a size and a centre: (10, 20, 100, 50) gives bounds (0, 0, 100, 50) and
// centre (60, 45).
View::View(const ViewRect& frame, ViewLayerKind layerKind)
    : m_Bounds(MakeViewRect(0, 0, frame.size.width, frame.size.height)),
    m_Center(MakeViewPoint(frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2)),
    m_Transform(AffineTransform::Identity()),
    m_ContentScaleFactor(1.0f),
    m_Superview(nullptr),
    m_ViewController(nullptr),
    m_Hidden(false),
    m_UserInteractionEnabled(true),
    m_MultipleTouchEnabled(false),
    m_ExclusiveTouch(false)
{
    if (layerKind == kViewLayerDrawable)
        m_DrawableLayer.reset(new GLDrawableLayer(frame.size.width, frame.size.height, m_ContentScaleFactor));
}

View::~View()
{
    // Subviews that someone else still holds outlive this view and must not point back to it.
    for (const std::shared_ptr<View>& subview : m_Subviews)
        subview->m_Superview = nullptr;
}

// Turns the four corners about the centre and takes the box around them; the bounds' origin plays
// no part. A 100 by 50 view centred on (60, 45) and turned by a quarter gives (35, -5, 50, 100).
ViewRect View::GetFrame() const
{
    const float halfWidth = m_Bounds.size.width / 2;
    const float halfHeight = m_Bounds.size.height / 2;
    const ViewPoint corners[4] = {
        {-halfWidth, -halfHeight}, {halfWidth, -halfHeight}, {-halfWidth, halfHeight}, {halfWidth, halfHeight}};
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < 4; ++i)
    {
        const ViewPoint turned = m_Transform.Apply(corners[i]);
        // The first corner seeds the limits, because a transform that also shifts may put all
        // corners on one side of 0.
        minX = i == 0 ? turned.x : std::min(minX, turned.x);
        maxX = i == 0 ? turned.x : std::max(maxX, turned.x);
        minY = i == 0 ? turned.y : std::min(minY, turned.y);
        maxY = i == 0 ? turned.y : std::max(maxY, turned.y);
    }
    return MakeViewRect(m_Center.x + minX, m_Center.y + minY, maxX - minX, maxY - minY);
}

void View::SetFrame(const ViewRect& frame)
{
    m_Center = MakeViewPoint(frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2);
    // The bounds' origin is kept, and going through SetBounds passes the new size on to the
    // drawable layer.
    SetBounds(MakeViewRect(m_Bounds.origin.x, m_Bounds.origin.y, frame.size.width, frame.size.height));
}

void View::SetBounds(const ViewRect& bounds)
{
    // The centre stays, so a new size grows or shrinks the view evenly around it.
    m_Bounds = bounds;
    if (m_DrawableLayer)
        m_DrawableLayer->SetBounds(bounds.size.width, bounds.size.height);
}

bool View::RespondsToContentScaleFactor() const
{
    return CompareStringsNumerically(SimulatedDevice::Get().GetSystemVersion(), "4.0") >= 0;
}

void View::SetContentScaleFactor(float scale)
{
    // Zero and negative scales are ignored and the old one stays.
    if (scale <= 0)
        return;
    m_ContentScaleFactor = scale;
    if (m_DrawableLayer)
        m_DrawableLayer->SetContentsScale(scale);
}

void View::AddSubview(const std::shared_ptr<View>& view)
{
    if (!view || view.get() == this)
        return;
    // Keep it alive while it leaves its old superview (which may be this one).
    std::shared_ptr<View> keep = view;
    // Adding a view again to the superview it is already in moves it to the end of the list, and
    // so to the front.
    keep->RemoveFromSuperview();
    keep->m_Superview = this;
    m_Subviews.push_back(keep);
}

void View::RemoveFromSuperview()
{
    if (m_Superview == nullptr)
        return;
    // Taken before the link is cleared, as the list is reached through it.
    std::vector<std::shared_ptr<View>>& siblings = m_Superview->m_Subviews;
    m_Superview = nullptr;
    // The superview's reference may be the last one: erase it last.
    auto it = std::find_if(siblings.begin(), siblings.end(),
        [&](const std::shared_ptr<View>& sibling) { return sibling.get() == this; });
    if (it != siblings.end())
        siblings.erase(it);
}

Window* View::GetWindow() const
{
    const View* top = this;
    while (top->m_Superview != nullptr)
        top = top->m_Superview;
    // A window without a superview finds itself here.
    return dynamic_cast<Window*>(const_cast<View*>(top));
}

ViewPoint View::BoundsCenter() const
{
    return MakeViewPoint(m_Bounds.origin.x + m_Bounds.size.width / 2, m_Bounds.origin.y + m_Bounds.size.height / 2);
}

// The centre of the bounds lies on the view's centre in the superview. With bounds (0, 0, 100,
// 50), centre (60, 45) and no turn, the point (0, 0) has the offset (-50, -25) and becomes (10,
// 20).
ViewPoint View::ConvertPointToSuperview(ViewPoint point) const
{
    const ViewPoint boundsCenter = BoundsCenter();
    const ViewPoint turned = m_Transform.Apply(MakeViewPoint(point.x - boundsCenter.x, point.y - boundsCenter.y));
    return MakeViewPoint(m_Center.x + turned.x, m_Center.y + turned.y);
}

ViewPoint View::ConvertPointFromSuperview(ViewPoint point) const
{
    const ViewPoint boundsCenter = BoundsCenter();
    // Undoes the steps of ConvertPointToSuperview in reverse order, which needs a transform that
    // has an inverse.
    const ViewPoint unturned = m_Transform.Inverted().Apply(MakeViewPoint(point.x - m_Center.x, point.y - m_Center.y));
    return MakeViewPoint(boundsCenter.x + unturned.x, boundsCenter.y + unturned.y);
}

// The top view's own coordinates are the window's.
ViewPoint View::ConvertPointToWindow(ViewPoint point) const
{
    for (const View* view = this; view->m_Superview != nullptr; view = view->m_Superview)
        point = view->ConvertPointToSuperview(point);
    return point;
}

ViewPoint View::ConvertPointFromWindow(ViewPoint point) const
{
    // The chain is gathered upwards but applied from the top down, since each step needs the point
    // in the superview's coordinates.
    std::vector<const View*> chain;
    for (const View* view = this; view->m_Superview != nullptr; view = view->m_Superview)
        chain.push_back(view);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        point = (*it)->ConvertPointFromSuperview(point);
    return point;
}

View* View::HitTest(ViewPoint point)
{
    // This ends the search for the whole subtree: subviews of a hidden or disabled view get
    // nothing, nor does the part of a subview that sticks out of these bounds.
    if (m_Hidden || !m_UserInteractionEnabled || !RectContainsPoint(m_Bounds, point))
        return nullptr;
    for (auto it = m_Subviews.rbegin(); it != m_Subviews.rend(); ++it)
    {
        View* hit = (*it)->HitTest((*it)->ConvertPointFromSuperview(point));
        if (hit != nullptr)
            return hit;
    }
    return this;
}

// Touches are not passed on to the superview: a view that overrides nothing swallows them.
void View::TouchesBegan(const TouchSet&, const Event&) {}
void View::TouchesMoved(const TouchSet&, const Event&) {}
void View::TouchesEnded(const TouchSet&, const Event&) {}
void View::TouchesCancelled(const TouchSet&, const Event&) {}

Window::Window(const ViewRect& frame)
    : View(frame)
{
    SetHidden(true);
}

Window::~Window()
{
    // The application was handed a raw pointer when the window became key, so it has to let go
    // before the window is gone.
    SharedApplication::Get().ForgetWindow(this);
}

void Window::MakeKeyAndVisible()
{
    SetHidden(false);
    SharedApplication::Get().SetKeyWindow(this);
}

bool Window::IsKeyWindow() const
{
    return SharedApplication::Get().GetKeyWindow() == this;
}
