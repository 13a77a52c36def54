#pragma once
// A download the tests fill by hand: the bytes so far (appended under the
// partial-data lock, as the platform download does), an expected size for
// the progress, and done once everything expected has arrived (or when
// made with its bytes complete).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Audio/WWWDownload.h"

class TestDownload : public WWW
{
public:
    // Growing: bytes come with Append.
    TestDownload(std::string url, size_t expected);
    // Finished with these bytes.
    TestDownload(std::string url, std::vector<uint8_t> bytes);

    void Append(const uint8_t* bytes, size_t count);
    bool WasCancelled() const { return m_Cancelled.load(); }

    const uint8_t* GetData() override { return m_Bytes.data(); }
    size_t GetSize() override { return m_Bytes.size(); }
    const uint8_t* GetPartialData() const override { return m_Bytes.data(); }
    size_t GetPartialSize() const override { return m_Bytes.size(); }
    double GetETA() const override { return IsDone() ? 0.0 : 1.0; }
    void Cancel() override { m_Cancelled.store(true); }
    bool IsDone() const override;
    float GetProgress() const override;
    float GetUploadProgress() const override { return 1.0f; }
    std::string GetError() const override { return std::string(); }
    std::string GetUrl() const override { return m_Url; }
    bool HasDownloadedOK() override { return IsDone(); }
    void BlockUntilDone() override {}
    int GetType() const override { return kWWWTypePlatform; }

private:
    std::string m_Url;
    size_t m_Expected;
    bool m_Complete;
    std::vector<uint8_t> m_Bytes;
    std::atomic<size_t> m_Received{ 0 };
    std::atomic<bool> m_Cancelled{ false };
};
