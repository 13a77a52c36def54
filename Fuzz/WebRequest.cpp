// Arbitrary bytes as what a web request takes from outside: as URL text
// through the user-information split, and as a response body that arrives
// in chunks of lengths the input chooses, with a length the "server"
// announces, into the download's body buffer (growth, limit and failed
// allocations) and through the download base's web-stream recognition, with
// no connection behind it. Whatever the bytes: the split leaves the path
// alone and no user information behind, the buffer holds exactly what was
// accepted and never more room than allowed, and a web stream is made
// exactly when the body starts with a complete "ZorvaWeb" header.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "PlatformDependent/CommonWebPlugin/ZorvaWebStream.h"
#include "PlatformDependent/iPhonePlayer/iPhoneWWW.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Fuzz/FuzzCheck.h"
#include "Tests/Support/ClassRegistryStartup.h"

namespace
{
// The decoded data a fuzz input may announce.
const std::uint64_t kFuzzSizeLimit = 16 * 1024 * 1024;

std::uint32_t gState;

std::uint32_t Next()
{
    gState ^= gState << 13;
    gState ^= gState >> 17;
    gState ^= gState << 5;
    return gState;
}

// Fails now and then, as the input decides.
void* SometimesFailingReallocate(void* block, size_t bytes)
{
    return Next() % 16 == 0 ? nullptr : std::realloc(block, bytes);
}

void CheckUserInformationSplit(const std::string& url)
{
    std::string stripped, user, password;
    const bool found = SplitURLUserInformation(url, &stripped, &user, &password);
    FuzzCheck(RemoveURLUserInformation(url) == stripped);
    if (!found)
    {
        FuzzCheck(stripped == url && user.empty() && password.empty());
        return;
    }
    FuzzCheck(user.size() <= 255 && password.size() <= 255);
    FuzzCheck(stripped.size() < url.size());
    // One stretch went, and none of the path's, query's or fragment's
    // characters with it.
    size_t prefix = 0;
    while (prefix < stripped.size() && stripped[prefix] == url[prefix])
        ++prefix;
    size_t suffix = 0;
    while (suffix < stripped.size() && stripped[stripped.size() - 1 - suffix] == url[url.size() - 1 - suffix])
        ++suffix;
    FuzzCheck(prefix + suffix >= stripped.size());
    for (char c : { '/', '?', '#' })
        FuzzCheck(std::count(url.begin(), url.end(), c) == std::count(stripped.begin(), stripped.end(), c));
    // The last "@" of the authority was taken: none is left there.
    std::string again, againUser, againPassword;
    FuzzCheck(!SplitURLUserInformation(stripped, &again, &againUser, &againPassword));
}

// The download base fed by hand: the delegate's buffer under the
// partial-data lock, then the base's recognition and feeding.
class FuzzDownload : public WWW
{
public:
    ~FuzzDownload() override { std::free(m_Body.data); }
    bool Append(const std::uint8_t* chunk, size_t length, std::uint64_t announced, size_t maximum)
    {
        bool appended;
        {
            std::lock_guard<std::mutex> lock(m_PartialDataLock);
            appended = AppendToWWWBody(m_Body, chunk, length, announced, maximum);
        }
        FeedZorvaWebStream(false);
        return appended;
    }
    void Finish()
    {
        m_Done = true;
        FeedZorvaWebStream(true);
    }
    const WWWBodyBuffer& Body() const { return m_Body; }

    const std::uint8_t* GetData() override { return m_Body.data; }
    size_t GetSize() override { return m_Body.size; }
    const std::uint8_t* GetPartialData() const override { return m_Body.data; }
    size_t GetPartialSize() const override { return m_Body.size; }
    double GetETA() const override { return 0.0; }
    void Cancel() override {}
    bool IsDone() const override { return m_Done; }
    float GetProgress() const override { return 0.0f; }
    float GetUploadProgress() const override { return 1.0f; }
    std::string GetError() const override { return std::string(); }
    std::string GetUrl() const override { return "http://127.0.0.1/fuzz.zorvaweb"; }
    bool HasDownloadedOK() override { return m_Done; }
    void BlockUntilDone() override {}
    int GetType() const override { return kWWWTypePlatform; }

private:
    WWWBodyBuffer m_Body;
    bool m_Done = false;
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetLogConsoleStreamForTests(std::fopen("/dev/null", "w"));
    StartClassRegistryForTests();
    SetWebStreamSizeLimit(kFuzzSizeLimit);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    CheckUserInformationSplit(std::string(reinterpret_cast<const char*>(data), size));

    gState = std::uint32_t(size) * 2654435761u + (size > 0 ? data[0] : 0) + 1;
    // Sometimes less room than the body needs.
    const size_t maximum = size > 0 && Next() % 4 == 0 ? Next() % size : size + 1;
    const bool failAllocations = Next() % 4 == 0;
    SetWWWReallocateForTests(failAllocations ? &SometimesFailingReallocate : nullptr);

    FuzzDownload* download = new FuzzDownload();
    download->Retain();
    // A priority set before any stream exists is the stream's when it is made.
    download->SetThreadPriority(int(Next() % 3));
    size_t accepted = 0;
    bool refused = false;
    size_t at = 0;
    while (at < size && !refused)
    {
        const size_t length = std::min<size_t>(size - at, 1 + Next() % 70000);
        // Announced sizes true, short, long or absurd.
        const std::uint32_t pick = Next() % 4;
        const std::uint64_t announced = pick == 0 ? size : pick == 1 ? size / 2 : pick == 2 ? 0 : 0xffffffffffffull;
        const size_t before = download->Body().capacity;
        if (download->Append(data + at, length, announced, maximum))
        {
            accepted += length;
            FuzzCheck(download->Body().size == accepted && download->Body().capacity >= accepted);
            FuzzCheck(download->Body().capacity <= std::max(maximum, before));
            FuzzCheck(std::memcmp(download->Body().data, data, accepted) == 0);
        }
        else
        {
            // Refused whole: nothing of the chunk went in.
            FuzzCheck(download->Body().size == accepted);
            refused = true;
        }
        at += length;
    }
    download->Finish();
    SetWWWReallocateForTests(nullptr);

    ZorvaWebHeader header;
    const bool isStream = ParseZorvaWebHeader(header, data, data + accepted) == kZorvaWebHeaderComplete;
    ZorvaWebStream* stream = download->GetZorvaWebStream();
    FuzzCheck(isStream == (stream != nullptr));
    if (stream != nullptr)
    {
        FuzzCheck(stream->GetDecompressionPriority() == download->GetThreadPriority());
        stream->WaitForDecompression();
        UpdateAllZorvaWebStreams();
    }
    download->Release();
    return 0;
}
