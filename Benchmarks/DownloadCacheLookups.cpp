// Download-cache look-ups, each side by side with the same work written out
// plainly:
// - IsVersionCached over 1,000 cached downloads, half of the questions hits,
//   against libcrypto's one-shot SHA-1 of the key, a stat of the folder and
//   a read of its "__info" (counter vs_plain; goal 1.3);
// - MarkAsUsed's move of an entry to its new time in a cache of 10,000
//   entries, against an erase and an insert on a std::multiset through a
//   known iterator (counter vs_multiset; goal 2). The rewrite of the
//   download's "__info" that MarkAsUsed also does is file work the first
//   figure measures.
#include <benchmark/benchmark.h>

#include <openssl/sha.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "Benchmarks/SideBySide.h"
#include "PlatformDependent/CommonWebPlugin/CacheInfoFiles.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Utilities/ApplicationFolders.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
const int kCachedDownloads = 1000;
const int kMarkedEntries = 10000;

std::string UrlOf(int i)
{
    return "http://127.0.0.1/bundles/bundle" + std::to_string(i) + ".zorva3d?session=1";
}

// A device home of 1,000 cached downloads, made once for the program.
void MakeCache()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    char pattern[] = "/tmp/zorva-bench-cache-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return;
    SetDeviceHomeFolder(pattern);
    for (int i = 0; i < kCachedDownloads; ++i)
    {
        const std::string folder = GetCacheFolderName("Shared", UrlOf(i), 1);
        CreateDirectoryRecursive(folder);
        DownloadInfo info;
        info.lastUsed = int(std::time(nullptr)) - i;
        info.files = { "CustomAssetBundle-" + std::to_string(i), "bundle.sharedAssets" };
        WriteDownloadInfo(folder, info);
    }
    GetCachingManager().WaitForScan();
}

std::string PlainFolder(const std::string& root, const std::string& key)
{
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(key.data()), key.size(), digest);
    static const char hex[] = "0123456789abcdef";
    std::string name(40, '0');
    for (int i = 0; i < SHA_DIGEST_LENGTH; ++i)
    {
        name[2 * i] = hex[digest[i] >> 4];
        name[2 * i + 1] = hex[digest[i] & 15];
    }
    return root + "/" + name;
}

void BM_IsVersionCached(benchmark::State& state)
{
    MakeCache();
    CachingManager& manager = GetCachingManager();
    const std::string root = AppendPathName(GetCacheRoot(), "Shared");
    // Half the questions are for downloads that are not cached.
    std::vector<std::string> urls;
    for (int i = 0; i < kCachedDownloads; ++i)
        urls.push_back(UrlOf(i % 2 == 0 ? i : kCachedDownloads + i));
    int hits = 0;
    auto engine = [&] {
        hits = 0;
        for (const std::string& url : urls)
            hits += manager.IsVersionCached(url, 1) ? 1 : 0;
    };
    int plainHits = 0;
    auto plain = [&] {
        plainHits = 0;
        char buffer[4096];
        for (const std::string& url : urls)
        {
            std::string key = url.substr(url.rfind('/') + 1);
            key.erase(key.find('?'));
            key += "@1";
            const std::string folder = PlainFolder(root, key);
            struct stat status;
            if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
                continue;
            FILE* file = std::fopen((folder + "/__info").c_str(), "rb");
            if (file == nullptr)
                continue;
            plainHits += std::fread(buffer, 1, sizeof(buffer), file) > 0 ? 1 : 0;
            std::fclose(file);
        }
    };
    sidebyside::Compare(state, "vs_plain", sidebyside::kMeasuredOverReference, engine, plain);
    if (hits != kCachedDownloads / 2 || plainHits != hits)
        state.SkipWithError(("the look-ups disagree: " + std::to_string(hits) + " and " + std::to_string(plainHits)).c_str());
}
BENCHMARK(BM_IsVersionCached)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_MarkAsUsedEntryMove(benchmark::State& state)
{
    DownloadCache cache;
    std::vector<std::string> folders;
    for (int i = 0; i < kMarkedEntries; ++i)
    {
        folders.push_back("/nowhere/ZorvaCache/Shared/" + std::to_string(100000000 + i) + "0123456789abcdef01234567");
        cache.RegisterDownload(folders.back(), 1000);
    }
    typedef std::multiset<DownloadCache::Entry, DownloadCache::OlderFirst> Plain;
    Plain plainEntries;
    std::vector<Plain::iterator> known;
    for (int i = 0; i < kMarkedEntries; ++i)
        known.push_back(plainEntries.insert(DownloadCache::Entry{ folders[size_t(i)], 1000, 0, 0 }));

    const int kMoves = 10000;
    int time = 1;
    auto engine = [&] {
        for (int i = 0; i < kMoves; ++i)
            cache.TouchDownload(folders[size_t((i * 7919) % kMarkedEntries)], ++time);
    };
    int plainTime = 1;
    auto plain = [&] {
        for (int i = 0; i < kMoves; ++i)
        {
            const size_t index = size_t((i * 7919) % kMarkedEntries);
            DownloadCache::Entry entry = *known[index];
            plainEntries.erase(known[index]);
            entry.lastUsed = ++plainTime;
            known[index] = plainEntries.insert(entry);
        }
    };
    sidebyside::Compare(state, "vs_multiset", sidebyside::kMeasuredOverReference, engine, plain);
}
BENCHMARK(BM_MarkAsUsedEntryMove)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);
} // namespace
