// Arbitrary bytes as the download cache's two "__info" files. Whatever the
// bytes, a download info that reads names only files inside its folder and
// gives the same info again once written out; a cache info that reads
// writes out as one that reads the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "PlatformDependent/CommonWebPlugin/CacheInfoFiles.h"
#include "Fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    DownloadInfo download;
    if (ParseDownloadInfo(text, download))
    {
        for (const std::string& name : download.files)
            FuzzCheck(IsSafeCacheFileName(name));
        DownloadInfo again;
        FuzzCheck(ParseDownloadInfo(FormatDownloadInfo(download), again));
        FuzzCheck(again.files == download.files && again.lastUsed == download.lastUsed);
    }

    CacheInfo cache;
    if (ParseCacheInfo(text, cache))
    {
        FuzzCheck(cache.version >= 1);
        CacheInfo again;
        FuzzCheck(ParseCacheInfo(FormatCacheInfo(cache), again));
        FuzzCheck(again.expiration == cache.expiration && again.version == cache.version
                  && again.oldestLastUsed == cache.oldestLastUsed);
    }
    return 0;
}
