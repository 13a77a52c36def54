#include "Platform/Shell/SharedApplication.h"

SharedApplication& SharedApplication::Get()
{
    static SharedApplication application;
    return application;
}

SharedApplication::SharedApplication()
    : m_IdleTimerDisabled(false)
{
}

bool SharedApplication::OpenURL(const URL& url)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_OpenedURLs.push_back(url.GetAbsoluteString());
    return true;
}

std::vector<std::string> SharedApplication::GetOpenedURLs() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_OpenedURLs;
}

void SharedApplication::ClearOpenedURLs()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_OpenedURLs.clear();
}

void SharedApplication::SetIdleTimerDisabled(bool disabled)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_IdleTimerDisabled = disabled;
}

bool SharedApplication::IsIdleTimerDisabled() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_IdleTimerDisabled;
}
