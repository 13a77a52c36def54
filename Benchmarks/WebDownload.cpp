// A 64 MB body from the loopback test server into the device's download
// (URL connection, the delegate's body buffer, the web-stream test on every
// chunk) against libcurl's own easy transfer of the same URL into a buffer
// that doubles, side by side. Goal: "vs_curl" within 1.25.
#include <benchmark/benchmark.h>

#include <curl/curl.h>

#include <cstdlib>
#include <cstring>

#include "Benchmarks/SideBySide.h"
#include "Platform/Shell/RunLoop.h"
#include "PlatformDependent/iPhonePlayer/iPhoneWWW.h"
#include "Tests/Support/WebTestServer.h"

namespace
{
const size_t kBodySize = 64u << 20;

// The server is built on the first call and shared by later ones, so nothing starts while the
// program loads its statics.
WebTestServer& Server()
{
    static WebTestServer server;
    return server;
}

std::string BodyURL()
{
    return Server().URL("/bytes?size=" + std::to_string(kBodySize));
}

size_t DeviceDownload(const std::string& url)
{
    iPhoneWWW* download = new iPhoneWWW(url, nullptr, -1, WWWHeaders(), false, 0);
    download->Retain();
    download->BlockUntilDone();
    // Read the size before Release, which may give up the last reference to the download.
    const size_t size = download->GetSize();
    download->Release();
    return size;
}

struct DoublingBuffer
{
    char* data = nullptr;
    size_t size = 0;
    size_t capacity = 0;
};

// libcurl's write callback. Returning a count other than the length it was handed makes libcurl
// abort the transfer, which is how a failed allocation ends the run.
size_t Append(char* chunk, size_t unit, size_t count, void* user)
{
    DoublingBuffer& buffer = *static_cast<DoublingBuffer*>(user);
    const size_t length = unit * count;
    if (buffer.size + length > buffer.capacity)
    {
        // Capacity starts at 16384 and doubles until the chunk fits: with 16384 bytes held, a
        // further 16384 grow it to 32768. Twelve doublings reach 67108864, exactly kBodySize, so a
        // full body ends with no slack.
        size_t grown = buffer.capacity == 0 ? 16384 : buffer.capacity;
        while (grown < buffer.size + length)
            grown *= 2;
        // The result goes into a separate pointer because a failed realloc leaves the old block
        // allocated; buffer.data still owns it and CurlDownload frees it.
        char* moved = static_cast<char*>(std::realloc(buffer.data, grown));
        if (moved == nullptr)
            return 0;
        buffer.data = moved;
        buffer.capacity = grown;
    }
    std::memcpy(buffer.data + buffer.size, chunk, length);
    buffer.size += length;
    return length;
}

size_t CurlDownload(const std::string& url)
{
    CURL* easy = curl_easy_init();
    DoublingBuffer buffer;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Append);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &buffer);
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_perform(easy);
    curl_easy_cleanup(easy);
    std::free(buffer.data);
    return buffer.size;
}

void BM_LoopbackDownload64MB(benchmark::State& state)
{
    if (!Server().Running())
    {
        state.SkipWithError("the loopback server did not start");
        return;
    }
    const std::string url = BodyURL();
    size_t device = 0, curl = 0;
    sidebyside::Compare(
        state, "vs_curl", sidebyside::kMeasuredOverReference, [&] { device = DeviceDownload(url); },
        [&] { curl = CurlDownload(url); });
    // CurlDownload does not report a failed transfer itself; it shows up here as a size other than
    // kBodySize.
    if (device != kBodySize || curl != kBodySize)
        state.SkipWithError("a body arrived short");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBodySize));
}
BENCHMARK(BM_LoopbackDownload64MB)->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);
} // namespace
