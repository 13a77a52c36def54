/*
 * Gets an asset bundle through a small state machine that moves on in Step, once for each IsDone
 * poll. The two pointers m_CachedLoad and m_Download tell where it stands: a load from the cache
 * comes first, then a download, then a second load from the cache, and at worst a download in
 * memory. m_LoadedAfterDownload and m_DownloadCached keep a fallback from being tried twice, so
 * the sequence ends. The result stays in the object that made it, so that reference must be held
 * until GetAssetBundle has read it.
 */
#include "Runtime/Misc/WWWCached.h"

#include "PlatformDependent/CommonWebPlugin/ZorvaWebStream.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/AssetBundleUtility.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kDataOnlyAsBundle = "WWWCached data can only be accessed using the assetBundle property!";
const char* const kCancelled = "cancelled";
const int kDownloadErrorLine = 272;
const double kWaitSlice = 0.05;

void LogDataOnlyAsBundle()
{
    ErrorString(kDataOnlyAsBundle);
}
} // namespace

// The cache is asked for the URL without its user information, so requests that differ only in
// credentials name the same entry.
WWWCached::WWWCached(const std::string& url, int version)
    : WWW(true, version)
    , m_RequestURL(url)
    , m_URL(RemoveURLUserInformation(url))
    , m_Version(version)
    , m_LoadedAfterDownload(false)
    , m_Done(false)
    , m_Download(nullptr)
    , m_DownloadCached(false)
    , m_CachedLoad(nullptr)
    , m_BundleHandedOut(false)
{
    CachingManager& caching = GetCachingManager();
    if (caching.GetEnabled())
        m_CachedLoad = caching.LoadCachedDownload(m_URL, version);
    // Caching switched off and a lookup that gives no load object both leave the pointer null and
    // lead to a download in memory.
    if (m_CachedLoad == nullptr)
        StartDownload(false);
}

WWWCached::~WWWCached()
{
    ReleaseCachedLoad();
    ReleaseDownload();
}

const uint8_t* WWWCached::GetData()
{
    LogDataOnlyAsBundle();
    return nullptr;
}

size_t WWWCached::GetSize()
{
    LogDataOnlyAsBundle();
    return 0;
}

const uint8_t* WWWCached::GetPartialData() const
{
    LogDataOnlyAsBundle();
    return nullptr;
}

size_t WWWCached::GetPartialSize() const
{
    LogDataOnlyAsBundle();
    return 0;
}

bool WWWCached::CachedLoadSucceeded() const
{
    return m_CachedLoad != nullptr && m_CachedLoad->IsDone() && m_CachedLoad->GetError().empty();
}

double WWWCached::GetETA() const
{
    if (m_LoadedAfterDownload || CachedLoadSucceeded())
        return 0.0;
    return m_Download != nullptr ? m_Download->GetETA() : 0.0;
}

float WWWCached::GetProgress() const
{
    if (m_LoadedAfterDownload || CachedLoadSucceeded())
        return 1.0f;
    return m_Download != nullptr ? m_Download->GetProgress() : 0.0f;
}

std::string WWWCached::GetError() const
{
    if (!m_Error.empty())
        return m_Error;
    return m_Download != nullptr ? m_Download->GetError() : std::string();
}

bool WWWCached::HasDownloadedOK()
{
    const std::string error = GetError();
    if (!error.empty())
    {
        ErrorStringAtLine(FormatString("You are trying to load data from a www stream which had the following error "
                                       "when downloading.\n%s",
                                       error.c_str()),
                          kDownloadErrorLine);
        return false;
    }
    return m_Download != nullptr ? m_Download->HasDownloadedOK() : true;
}

void WWWCached::SetThreadPriority(int priority)
{
    WWW::SetThreadPriority(priority);
    if (m_Download != nullptr)
        m_Download->SetThreadPriority(priority);
}

void WWWCached::StartDownload(bool cacheIt)
{
    ReleaseDownload();
    ConsolePrintf("starting www download: %s\n", m_URL.c_str());
    // The download gets the URL as the script gave it; the log and the cache lookups use m_URL.
    m_Download = WWW::Create(m_RequestURL, nullptr, -1, WWWHeaders(), cacheIt, m_Version);
    m_DownloadCached = cacheIt;
    if (m_Download == nullptr)
    {
        m_Error = "No download can be made on this platform";
        m_Done = true;
        return;
    }
    m_Download->Retain();
    // A replacement download starts with the priority set on this request, since SetThreadPriority
    // reaches only the current one.
    m_Download->SetThreadPriority(GetThreadPriority());
}

void WWWCached::ReleaseDownload()
{
    if (m_Download != nullptr)
        m_Download->Release();
    m_Download = nullptr;
}

void WWWCached::ReleaseCachedLoad()
{
    if (m_CachedLoad != nullptr)
        m_CachedLoad->Release();
    m_CachedLoad = nullptr;
}

// The state is advanced by whoever asks whether it is done, as the
// scripts and the coroutine waits poll it.
bool WWWCached::IsDone() const
{
    return const_cast<WWWCached*>(this)->Step();
}

// Returns true once the request is over, with m_Error telling success from failure; further calls
// then change nothing.
bool WWWCached::Step()
{
    if (m_Done)
        return true;
    if (m_Download == nullptr && m_CachedLoad != nullptr && m_CachedLoad->IsDone())
    {
        if (m_CachedLoad->GetError().empty())
        {
            // A bundle without a recorded compatibility string skips the script check. A mismatch
            // sets m_Error, and GetAssetBundle then answers null although the load itself worked.
            AssetBundle* bundle = m_CachedLoad->GetAssetBundle();
            if (bundle != nullptr && !bundle->m_ScriptCompatibility.empty()
                && !CheckScriptCompatibility(bundle->m_ScriptCompatibility))
                m_Error = FormatString("The asset bundle '%s' couldn't be loaded because it references scripts that are "
                                       "not compatible with the currently loaded ones. Rebuild the AssetBundle to fix this "
                                       "error.",
                                       m_URL.c_str());
            // The cached load stays referenced, because GetAssetBundle takes the bundle from it.
            m_Done = true;
            return true;
        }
        if (m_CachedLoad->HasNameConflict())
        {
            m_Error = m_CachedLoad->GetError();
            m_Done = true;
        }
        else
        {
            CachingManager& caching = GetCachingManager();
            // The first miss downloads into the cache if it is enabled and ready. After a cached
            // download m_LoadedAfterDownload is true, so a second miss passes false and the file
            // is kept in memory, which ends the round of cache and download.
            StartDownload(!m_LoadedAfterDownload && caching.GetEnabled() && caching.GetReady());
        }
        ReleaseCachedLoad();
        return m_Done;
    }
    if (m_Download != nullptr && m_Download->IsDone())
    {
        const std::string error = m_Download->GetError();
        ZorvaWebStream* stream = m_Download->GetZorvaWebStream();
        // A body that is no web stream was never written into the cache:
        // it ends like a download kept in memory.
        if (!m_DownloadCached || (error.empty() && stream == nullptr))
        {
            // A failed download is dropped and its text kept in m_Error; a good one stays, since
            // its stream holds the bundle.
            if (!error.empty())
            {
                m_Error = error;
                ReleaseDownload();
            }
            m_Done = true;
            return true;
        }
        // Tested before the download's own error, so that a stream that failed while writing leads
        // to a retry and not to the end of the request.
        if (stream != nullptr && stream->GetError() != nullptr)
        {
            // The cache could not take it (no space, a failed write): again, in memory.
            StartDownload(false);
            return false;
        }
        if (!error.empty())
        {
            m_Error = error;
            m_Done = true;
        }
        else
        {
            ConsolePrintf("loading from cache: %s\n", m_URL.c_str());
            m_LoadedAfterDownload = true;
            m_CachedLoad = GetCachingManager().LoadCachedDownload(m_URL, m_Version);
            if (m_CachedLoad == nullptr)
            {
                StartDownload(false);
                return false;
            }
        }
        // The first branch runs only while m_Download is null, so the download must go before the
        // next step can see the cached load finish.
        ReleaseDownload();
        return m_Done;
    }
    return false;
}

void WWWCached::BlockUntilDone()
{
    while (!IsDone())
    {
        if (m_Download != nullptr)
            m_Download->BlockUntilDone();
        else if (m_CachedLoad != nullptr)
            GetPreloadManager().UpdateForFrame();
        // Asking again takes the next step at once, so the sleep is spent only when something is
        // still pending.
        if (!IsDone())
            Thread::Sleep(kWaitSlice);
    }
}

void WWWCached::Cancel()
{
    if (m_Download != nullptr)
        m_Download->Cancel();
    if (m_CachedLoad != nullptr)
    {
        while (!m_CachedLoad->IsDone())
        {
            GetPreloadManager().UpdateForFrame();
            if (!m_CachedLoad->IsDone())
                Thread::Sleep(kWaitSlice);
        }
        if (m_CachedLoad->GetError().empty() && !m_BundleHandedOut)
        {
            if (AssetBundle* bundle = m_CachedLoad->GetAssetBundle())
                UnloadAssetBundle(*bundle, false);
        }
    }
    // An error that came earlier is kept; the cancel text only fills an empty one.
    if (GetError().empty())
        m_Error = kCancelled;
    m_Done = true;
}

AssetBundle* ExtractDownloadedAssetBundle(WWW& download)
{
    ZorvaWebStream* stream = download.GetZorvaWebStream();
    // The levels decoded by now are published here, not only at the next frame.
    if (stream != nullptr)
        stream->Update();
    return ExtractAssetBundle(stream, download.GetUrl());
}

AssetBundle* WWWCached::GetAssetBundle()
{
    BlockUntilDone();
    // After a normal end a download still held is the result; one written into the cache was
    // released when its load began.
    if (m_Download != nullptr)
        return ExtractDownloadedAssetBundle(*m_Download);
    if (m_CachedLoad != nullptr && m_Error.empty())
    {
        // Cancel reads this flag and leaves a bundle the caller holds loaded.
        m_BundleHandedOut = true;
        return m_CachedLoad->GetAssetBundle();
    }
    return nullptr;
}
