/*
 * Turns the two kinds of info file into structures and back. Reading goes through ReadInfoText,
 * which bounds the size, and then through a parser that splits the text into lines and checks each
 * value it uses. The parsers fill a local structure and assign it at the end, so the caller's
 * structure is unchanged when they return false.
 */
#include "PlatformDependent/CommonWebPlugin/CacheInfoFiles.h"

#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>

const char* const kCacheInfoFileName = "__info";

namespace
{
// The lines of a text, each without its "\n"; a last line without one counts too.
std::vector<std::string> SplitLines(const std::string& text, bool dropEmpty)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (!dropEmpty || end > start)
            lines.push_back(text.substr(start, end - start));
        // Stepping past the newline means that a final one adds no extra line: "a\n" gives one
        // line, "a\n\nb" gives three, or two with dropEmpty.
        start = end + 1;
    }
    return lines;
}

// A whole line as a decimal number, optionally signed; nothing else on it.
bool ParseSigned(const std::string& line, long long& value)
{
    // strtoll would skip leading white space and accept a plus sign, so the first character is
    // tested beforehand.
    if (line.empty() || !(line[0] == '-' || (line[0] >= '0' && line[0] <= '9')) || line.find('\0') != std::string::npos)
        return false;
    // strtoll sets errno on overflow but does not clear it on success, so a stale value would look
    // like a failure.
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(line.c_str(), &end, 10);
    // The whole line must be used up: "12x" stops short of the end, and a lone "-" converts
    // nothing.
    return errno == 0 && end == line.c_str() + line.size() && end != line.c_str();
}

bool ParseUnsigned(const std::string& line, std::uint64_t& value)
{
    // A minus sign is refused here because strtoull would accept "-1" and wrap it to the largest
    // value.
    if (line.empty() || line[0] < '0' || line[0] > '9' || line.find('\0') != std::string::npos)
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(line.c_str(), &end, 10);
    if (errno != 0 || end != line.c_str() + line.size() || end == line.c_str())
        return false;
    value = parsed;
    return true;
}

// One open, one status and one read: cache look-ups are this and a digest.
bool ReadInfoText(const std::string& folder, std::string& text)
{
    FILE* file = std::fopen(MakeAbsolutePath(AppendPathName(folder, kCacheInfoFileName)).c_str(), "rb");
    if (file == nullptr)
        return false;
    struct stat status;
    // The status is taken from the open file, so it describes the very file that is read. The size
    // is checked before the buffer is allocated for it.
    bool read = fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode)
        && std::uint64_t(status.st_size) <= kMaximumCacheInfoFileSize;
    if (read)
    {
        text.resize(size_t(status.st_size));
        // A file that shrank in the meantime gives a short read and fails. An empty file succeeds
        // here and is refused by the parsers.
        read = std::fread(&text[0], 1, text.size(), file) == text.size();
    }
    std::fclose(file);
    return read;
}
} // namespace

bool IsSafeCacheFileName(const std::string& name)
{
    // "." names the folder itself: a cache of that name would be the root.
    if (name.empty() || name == "." || name == kCacheInfoFileName || name == "__lock")
        return false;
    // ".." is refused anywhere in the name, so "a..b" fails as well.
    if (name.find('\0') != std::string::npos || name.find('/') != std::string::npos
        || name.find('\\') != std::string::npos || name.find("..") != std::string::npos)
        return false;
    return true;
}

std::string FormatDownloadInfo(const DownloadInfo& info)
{
    // A last use of 100 with the files a and b gives the lines -1, 100, 2, a, b.
    std::string text = FormatString("%i\n%i\n%i\n", -1, info.lastUsed, int(info.files.size()));
    for (const std::string& name : info.files)
        text += name + "\n";
    return text;
}

bool ParseDownloadInfo(const std::string& text, DownloadInfo& info)
{
    const std::vector<std::string> lines = SplitLines(text, false);
    long long marker, lastUsed, count;
    // The line count is tested first, so that lines.size() - 3 cannot wrap. Five lines allow a
    // count of up to 2; lines beyond the counted names are ignored.
    if (lines.size() < 3 || !ParseSigned(lines[0], marker) || marker >= 0 || !ParseSigned(lines[1], lastUsed)
        || lastUsed < INT_MIN || lastUsed > INT_MAX || !ParseSigned(lines[2], count) || count < 0
        || std::uint64_t(count) > lines.size() - 3)
        return false;
    DownloadInfo parsed;
    parsed.lastUsed = int(lastUsed);
    for (long long i = 0; i < count; ++i)
    {
        const std::string& name = lines[size_t(3 + i)];
        if (!IsSafeCacheFileName(name))
            return false;
        parsed.files.push_back(name);
    }
    info = std::move(parsed);
    return true;
}

std::string FormatCacheInfo(const CacheInfo& info)
{
    return FormatString("%llu\n%d\n%llu\n", (unsigned long long)info.expiration, info.version,
                        (unsigned long long)info.oldestLastUsed);
}

bool ParseCacheInfo(const std::string& text, CacheInfo& info)
{
    const std::vector<std::string> lines = SplitLines(text, true);
    if (lines.empty() || lines.size() == 2)
        return false;
    // With the expiration time alone, version stays 1 and oldestLastUsed stays 0.
    CacheInfo parsed;
    if (!ParseUnsigned(lines[0], parsed.expiration))
        return false;
    if (lines.size() >= 3)
    {
        long long version;
        if (!ParseSigned(lines[1], version) || version < 1 || version > INT_MAX
            || !ParseUnsigned(lines[2], parsed.oldestLastUsed))
            return false;
        parsed.version = int(version);
    }
    info = parsed;
    return true;
}

bool ReadDownloadInfo(const std::string& folder, DownloadInfo& info)
{
    std::string text;
    return ReadInfoText(folder, text) && ParseDownloadInfo(text, info);
}

bool WriteDownloadInfo(const std::string& folder, const DownloadInfo& info, std::uint64_t* bytesWritten)
{
    const std::string text = FormatDownloadInfo(info);
    File file;
    if (!file.Open(AppendPathName(folder, kCacheInfoFileName), kWritePermission, kSilentReturnOnOpenFail))
        return false;
    const bool written = file.Write(text.data(), text.size());
    // Close comes first in the condition so that it also runs after a failed write; its own
    // failure counts as a failed write too.
    if (!file.Close() || !written)
        return false;
    if (bytesWritten != nullptr)
        *bytesWritten = text.size();
    return true;
}

bool ReadCacheInfo(const std::string& folder, CacheInfo& info)
{
    std::string text;
    return ReadInfoText(folder, text) && ParseCacheInfo(text, info);
}
