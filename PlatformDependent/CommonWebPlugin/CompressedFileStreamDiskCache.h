#pragma once
// The decompressor that writes a download straight into the download cache:
// the files of the directory go into a temporary folder under the cache's
// "Temp" folder, held by its "__lock" file, and land in the download's own
// folder of the current cache when the body is complete.
//
// The cache itself (its accounting, eviction, folder names) lives in the
// player above this area; it installs the few calls this decompressor
// needs as DownloadCacheAccess.
#include <cstdint>
#include <string>
#include <vector>

#include "PlatformDependent/CommonWebPlugin/CompressedFileStream.h"
#include "Runtime/Utilities/File.h"

struct DownloadCacheAccess
{
    // The current cache's maximum minus the bytes it uses.
    std::uint64_t (*freeSpace)();
    // Evicts least recently used downloads until that many bytes are free.
    bool (*ensureSpace)(std::uint64_t bytes);
    // Accounts a download that has landed in its folder.
    void (*registerDownload)(const std::string& folder, std::uint64_t size);
    // The cache root joined to a relative path; with create the folder is
    // made, and the empty string answers when that fails.
    std::string (*getCachePath)(const std::string& relative, bool create);
    // The folder of a download in the current cache.
    std::string (*getDownloadFolder)(const std::string& url, int version);
};
// The access must outlive its use; null removes it (cache writes then fail).
void SetDownloadCacheAccess(const DownloadCacheAccess* access);
const DownloadCacheAccess* GetDownloadCacheAccess();

class CompressedFileStreamDiskCache : public CompressedFileStream
{
public:
    CompressedFileStreamDiskCache(const std::string& url, int version);
    ~CompressedFileStreamDiskCache() override;

    void Finish() override;
    bool IsDiskCache() const override { return true; }

    const std::string& GetTemporaryFolder() const { return m_TemporaryFolder; }
    // Where the download landed; empty until Finish succeeded.
    const std::string& GetFinalFolder() const { return m_FinalFolder; }
    std::uint64_t GetTotalBytesWritten() const { return m_TotalBytesWritten; }

protected:
    bool ProcessOutput(size_t count) override;
    void AddEntry(const std::string& name, std::uint32_t start, std::uint32_t end) override;

private:
    bool WriteOutput(const std::uint8_t* data, std::uint64_t position, size_t count);
    void CloseAndRemoveTemporaryFolder();

    File m_File;
    File m_Lock;
    // Index of the entry whose file is open; -1 for none.
    int m_OpenEntry;
    std::vector<std::uint32_t> m_Written;
    // Entry indices by offset.
    std::vector<size_t> m_WriteOrder;
    std::string m_TemporaryFolder;
    std::string m_FinalFolder;
    std::string m_URL;
    int m_Version;
    std::uint64_t m_TotalBytesWritten;
    const DownloadCacheAccess* m_Access;
    bool m_DirectoryParsed;
    // The first decompressed bytes, kept until the directory in them reads.
    std::vector<std::uint8_t> m_Prefix;
};
