/*
 * Keeps location fixes and typed text in two separate queues behind one mutex; each push or take
 * holds it, so an item reaches at most one taker.
 */
#include "Platform/Shell/PendingDeviceInput.h"

PendingDeviceInput& PendingDeviceInput::Get()
{
    // Never destroyed: other threads may still reach it at exit.
    static PendingDeviceInput* input = new PendingDeviceInput();
    return *input;
}

// The swap empties the queue without copying its elements. No lock is taken here: the caller must
// hold m_Mutex.
template <typename T>
static std::vector<T> TakeAll(std::vector<T>& queue)
{
    std::vector<T> taken;
    taken.swap(queue);
    return taken;
}

void PendingDeviceInput::PushLocationFix(const LocationFix& fix)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_LocationFixes.push_back(fix);
}

std::vector<LocationFix> PendingDeviceInput::TakeLocationFixes()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return TakeAll(m_LocationFixes);
}

void PendingDeviceInput::PushTypedText(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_TypedText.push_back(text);
}

std::vector<std::string> PendingDeviceInput::TakeTypedText()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return TakeAll(m_TypedText);
}

void PendingDeviceInput::Clear()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_LocationFixes.clear();
    m_TypedText.clear();
}
