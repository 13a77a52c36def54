#include "Platform/Shell/ViewController.h"

#include "Platform/Shell/View.h"

ViewController::ViewController()
    : m_WantsFullScreenLayout(false), m_InterfaceOrientation(1)
{
}

ViewController::~ViewController()
{
    if (m_View)
        m_View->m_ViewController = nullptr;
}

void ViewController::SetView(const std::shared_ptr<View>& view)
{
    if (m_View)
        m_View->m_ViewController = nullptr;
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
