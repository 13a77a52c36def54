#pragma once
// The two "__info" files of the download cache: a download folder's (its
// last-used time and the names of its files) and a cache folder's (its
// expiration time). The disk decompressor writes the first; the cache reads
// and renews both. What is read is outside input: numbers must be numbers,
// counts must match the lines there are, and a file name must name a file
// inside its folder.
#include <cstdint>
#include <string>
#include <vector>

struct DownloadInfo
{
    // Seconds since 1970.
    int lastUsed = 0;
    std::vector<std::string> files;
};

struct CacheInfo
{
    // Seconds since 1970.
    std::uint64_t expiration = 0;
    int version = 1;
    // The last-used time of the least recently used download; 0 for none.
    std::uint64_t oldestLastUsed = 0;
};

// The name of the folder's own info file; no download file may take it.
extern const char* const kCacheInfoFileName;
// Larger info files are refused unread.
constexpr std::uint64_t kMaximumCacheInfoFileSize = 1024 * 1024;

// Not empty, not absolute, and free of "/", "\", ".." and NUL: a name that
// stays inside the folder it is joined to.
bool IsSafeCacheFileName(const std::string& name);

// "-1", the last-used time, the file count and the names, one a line ("%i").
std::string FormatDownloadInfo(const DownloadInfo& info);
// False for anything else: a first value that is not negative, text where a
// number belongs, a count that is negative or larger than the names that
// follow, an unsafe name.
bool ParseDownloadInfo(const std::string& text, DownloadInfo& info);

// "%llu\n%d\n%llu\n".
std::string FormatCacheInfo(const CacheInfo& info);
// Empty lines are dropped; one line (the expiration time alone) is
// accepted, two are refused, and the second must be at least 1.
bool ParseCacheInfo(const std::string& text, CacheInfo& info);

// The folder's "__info", through the parsers above. Reading refuses a file
// larger than kMaximumCacheInfoFileSize. Writing reports the bytes written.
bool ReadDownloadInfo(const std::string& folder, DownloadInfo& info);
bool WriteDownloadInfo(const std::string& folder, const DownloadInfo& info, std::uint64_t* bytesWritten = nullptr);
bool ReadCacheInfo(const std::string& folder, CacheInfo& info);
