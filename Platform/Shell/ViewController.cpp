/*
 * Ties a controller to its view from both sides and shows one controller's view over another's.
 * The controller shares ownership of the view, while the view points back with a raw pointer, so
 * SetView and the destructor clear that pointer before the link goes away.
 */
#include "Platform/Shell/ViewController.h"

#include "Platform/Shell/View.h"

ViewController::ViewController()
    : m_WantsFullScreenLayout(false), m_InterfaceOrientation(1)
{
}

ViewController::~ViewController()
{
    DismissModalViewController();
    if (m_View)
        m_View->m_ViewController = nullptr;
}

void ViewController::SetView(const std::shared_ptr<View>& view)
{
    if (m_View)
        m_View->m_ViewController = nullptr;
    // The former controller lets go of the view first; otherwise its destructor would later clear
    // the back pointer that now belongs to this controller.
    if (view && view->m_ViewController != nullptr && view->m_ViewController != this)
        view->m_ViewController->m_View.reset();
    m_View = view;
    if (m_View)
        m_View->m_ViewController = this;
}

bool ViewController::ShouldAutorotateToInterfaceOrientation(int orientation)
{
    return orientation == 1;
}

void ViewController::WillRotateToInterfaceOrientation(int, double) {}
void ViewController::DidRotateFromInterfaceOrientation(int) {}

void ViewController::PresentModalViewController(const std::shared_ptr<ViewController>& controller)
{
    DismissModalViewController();
    Window* window = m_View ? m_View->GetWindow() : nullptr;
    if (!controller || !controller->m_View || window == nullptr)
        return;
    View& presented = *controller->m_View;
    presented.SetTransform(m_View->GetTransform());
    presented.SetBounds(m_View->GetBounds());
    // The presented view becomes a child of the window, not of m_View, so its center must be in
    // window coordinates.
    presented.SetCenter(m_View->ConvertPointToWindow(MakeViewPoint(
        m_View->GetBounds().origin.x + m_View->GetBounds().size.width / 2,
        m_View->GetBounds().origin.y + m_View->GetBounds().size.height / 2)));
    controller->m_InterfaceOrientation = m_InterfaceOrientation;
    window->AddSubview(controller->m_View);
    m_ModalViewController = controller;
    controller->ViewDidAppear();
}

void ViewController::DismissModalViewController()
{
    if (!m_ModalViewController)
        return;
    // The local pointer keeps the controller alive until its view has been removed.
    const std::shared_ptr<ViewController> controller = std::move(m_ModalViewController);
    m_ModalViewController.reset();
    if (controller->m_View)
        controller->m_View->RemoveFromSuperview();
}
