#pragma once
// Views and windows of the simulated device.
//
// A view has a rectangle of its own coordinates (bounds), sits in its
// superview at a centre point, turned by a transform about that centre, and
// holds its subviews (shared ownership: a superview keeps its subviews
// alive). Views are made with std::make_shared. A window is the view at the
// top of a hierarchy; its coordinates are the screen's, in points, portrait.
//
// A view made with kViewLayerDrawable is backed by a GL drawable layer
// (Platform/GL/GLDrawableLayer.h) whose bounds and scale follow the view's.
//
// The touch screen (TouchScreen.h) sends each finger to the view it comes
// down in; the four handlers get the fingers that changed, by phase, with
// the event that holds every finger on the screen. They do nothing here.
#include "Platform/GL/GLDrawableLayer.h"
#include "Platform/Shell/Touch.h"
#include "Platform/Shell/ViewGeometry.h"

#include <memory>
#include <vector>

class ViewController;
class Window;

enum ViewLayerKind
{
    kViewLayerPlain = 0,
    kViewLayerDrawable = 1,
};

class View : public std::enable_shared_from_this<View>
{
public:
    explicit View(const ViewRect& frame, ViewLayerKind layerKind = kViewLayerPlain);
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // The frame is the rectangle the view covers in its superview: set, it
    // gives the bounds' size and the centre; read with a transform, it is the
    // box around the turned bounds.
    ViewRect GetFrame() const;
    void SetFrame(const ViewRect& frame);
    ViewRect GetBounds() const { return m_Bounds; }
    void SetBounds(const ViewRect& bounds);
    ViewPoint GetCenter() const { return m_Center; }
    void SetCenter(ViewPoint center) { m_Center = center; }
    const AffineTransform& GetTransform() const { return m_Transform; }
    void SetTransform(const AffineTransform& transform) { m_Transform = transform; }

    // Pixels per point of the view's drawing. The setter exists from system
    // version 4.0 on; before that the view does not respond to it.
    bool RespondsToContentScaleFactor() const;
    float GetContentScaleFactor() const { return m_ContentScaleFactor; }
    void SetContentScaleFactor(float scale);

    GLDrawableLayer* GetDrawableLayer() { return m_DrawableLayer.get(); }
    const GLDrawableLayer* GetDrawableLayer() const { return m_DrawableLayer.get(); }

    // A view moves from its old superview to the new one.
    void AddSubview(const std::shared_ptr<View>& view);
    void RemoveFromSuperview();
    View* GetSuperview() const { return m_Superview; }
    const std::vector<std::shared_ptr<View>>& GetSubviews() const { return m_Subviews; }
    // The window at the top of this view's hierarchy; null when the top is not a window.
    Window* GetWindow() const;
    // The controller whose view this is, if any.
    ViewController* GetViewController() const { return m_ViewController; }

    bool IsHidden() const { return m_Hidden; }
    void SetHidden(bool hidden) { m_Hidden = hidden; }
    bool IsUserInteractionEnabled() const { return m_UserInteractionEnabled; }
    void SetUserInteractionEnabled(bool enabled) { m_UserInteractionEnabled = enabled; }
    // Off (the default): the view gets one finger at a time; further fingers
    // that come down in it while one is on it are not delivered.
    bool IsMultipleTouchEnabled() const { return m_MultipleTouchEnabled; }
    void SetMultipleTouchEnabled(bool enabled) { m_MultipleTouchEnabled = enabled; }
    // On: while a finger is on this view no other view gets new fingers, and
    // it gets none while another view has one.
    bool IsExclusiveTouch() const { return m_ExclusiveTouch; }
    void SetExclusiveTouch(bool exclusive) { m_ExclusiveTouch = exclusive; }

    ViewPoint ConvertPointToSuperview(ViewPoint point) const;
    ViewPoint ConvertPointFromSuperview(ViewPoint point) const;
    ViewPoint ConvertPointToWindow(ViewPoint point) const;
    ViewPoint ConvertPointFromWindow(ViewPoint point) const;

    // The deepest visible, interactive view under a point in this view's
    // coordinates: later subviews lie above earlier ones. Null when the
    // point is outside this view or the view takes no touches.
    View* HitTest(ViewPoint point);

    virtual void TouchesBegan(const TouchSet& touches, const Event& event);
    virtual void TouchesMoved(const TouchSet& touches, const Event& event);
    virtual void TouchesEnded(const TouchSet& touches, const Event& event);
    virtual void TouchesCancelled(const TouchSet& touches, const Event& event);

private:
    friend class ViewController;

    ViewPoint BoundsCenter() const;

    ViewRect m_Bounds;
    ViewPoint m_Center;
    AffineTransform m_Transform;
    float m_ContentScaleFactor;
    std::unique_ptr<GLDrawableLayer> m_DrawableLayer;
    View* m_Superview;
    std::vector<std::shared_ptr<View>> m_Subviews;
    ViewController* m_ViewController;
    bool m_Hidden;
    bool m_UserInteractionEnabled;
    bool m_MultipleTouchEnabled;
    bool m_ExclusiveTouch;
};

// A window starts hidden; making it key and visible shows it and makes it
// the application's key window, the one that gets touches and rotates.
class Window : public View
{
public:
    explicit Window(const ViewRect& frame);
    ~Window() override;

    void MakeKeyAndVisible();
    bool IsKeyWindow() const;
};
