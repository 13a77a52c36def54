/*
 * Keeps a download's bytes beside an atomic count of them, from which completion and progress are
 * worked out without the lock.
 */
#include "Tests/Support/TestDownload.h"

#include <mutex>

TestDownload::TestDownload(std::string url, size_t expected)
    : m_Url(std::move(url)), m_Expected(expected), m_Complete(false)
{
}

TestDownload::TestDownload(std::string url, std::vector<uint8_t> bytes)
    : m_Url(std::move(url)), m_Expected(bytes.size()), m_Complete(true), m_Bytes(std::move(bytes))
{
    m_Received.store(m_Bytes.size());
}

void TestDownload::Append(const uint8_t* bytes, size_t count)
{
    std::lock_guard<std::mutex> guard(m_PartialDataLock);
    m_Bytes.insert(m_Bytes.end(), bytes, bytes + count);
    // Stored after the insert, so the count never runs ahead of the buffer.
    m_Received.store(m_Bytes.size());
}

bool TestDownload::IsDone() const
{
    // With 0 expected, a growing download is never done.
    return m_Complete || (m_Expected != 0 && m_Received.load() >= m_Expected);
}

float TestDownload::GetProgress() const
{
    if (m_Complete)
        return 1.0f;
    return m_Expected == 0 ? 0.0f : static_cast<float>(m_Received.load()) / static_cast<float>(m_Expected);
}
