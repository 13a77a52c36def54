// A second thread copying a download's received bytes while the main
// thread's callbacks append to them and move them: every copy is a prefix of
// the body, and ThreadSanitizer sees no race.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "Platform/Foundation/URLConnection.h"
#include "PlatformDependent/iPhonePlayer/iPhoneWWW.h"
#include "Tests/Support/RunLoopTestSupport.h"
#include "Tests/Support/WebTestServer.h"

namespace
{
// The main thread pumps the run loop to receive the body while a reader thread repeatedly copies
// what has arrived. The copies are checked against the expected bytes.
TEST(WWWReaderThread, CopiesOfThePartialDataAreAlwaysAPrefixOfTheBody)
{
    WebTestServer server;
    ASSERT_TRUE(server.Running());
    // 3 << 20 is 3145728 bytes, or 192 chunks of 16384, which gives the reader many partial states
    // to meet.
    const size_t size = 3u << 20;
    const std::vector<uint8_t> expected = WebTestBytes(size);
    iPhoneWWW* download = new iPhoneWWW(server.URL("/bytes?size=" + std::to_string(size) + "&length=0&chunk=16384"),
                                        nullptr, -1, {}, false, 0);
    download->Retain();

    std::atomic<bool> stop(false);
    std::atomic<size_t> copies(0), wrong(0), longest(0);
    std::thread reader([&] {
        std::vector<uint8_t> copy;
        while (!stop.load())
        {
            // The lock has to cover the size, the pointer and the copy together, since an append
            // between them could move the bytes.
            download->LockPartialData();
            const size_t count = download->GetPartialSize();
            copy.assign(download->GetPartialData(), download->GetPartialData() + count);
            download->UnlockPartialData();
            // The size test comes first, so memcmp never reads past the end of the expected bytes.
            if (count > size || (count > 0 && std::memcmp(copy.data(), expected.data(), count) != 0))
                ++wrong;
            longest.store(std::max(longest.load(), count));
            ++copies;
        }
    });
    const bool done = PumpCurrentRunLoopUntil([&] { return download->IsDone(); }, 120.0);
    // Stop and join come before the assertion, because a failed ASSERT returns at once and
    // destroying a joinable thread ends the process.
    stop.store(true);
    reader.join();
    ASSERT_TRUE(done);
    EXPECT_EQ("", download->GetError());
    EXPECT_EQ(size, download->GetSize());
    EXPECT_EQ(0u, wrong.load());
    EXPECT_GT(copies.load(), 1u);
    download->Release();
    EXPECT_TRUE(WaitForURLConnectionTransfersToEnd(10.0));
}
} // namespace
