// Internal calls of web downloads, of the download cache and of the console writer.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/Utils.generated.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/WWWDownload.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/PlayerLevelState.h"
#include "Runtime/Misc/WWWCached.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
// Two ways of reporting a dead handle: Download raises kDisposed as a null reference exception,
// while get_error hands kCancelledText back as an ordinary string.
const char* const kDisposed = "WWW class has already been disposed.";
const char* const kCancelledText = "WWW request was cancelled";
const char* const kNoCrossDomainPolicy = "No valid crossdomain policy available to allow access";
const char* const kCachedDataOnlyAsBundle = "WWWCached data can only be accessed using the assetBundle property!";

// The lines the messages name.
enum
{
    // Fixed numbers handed to the log calls, so they do not follow the numbering of this source
    // and stay the same when code above a call is added or removed.
    kBytesOfCachedLine = 83,
    kTextureOfCachedLine = 117,
    kAudioClipOfCachedLine = 138,
    kImageOfCachedLine = 188,
    kLoadZorvaWebLine = 242,
    kOggUnsupportedLine = 250,
    kOggOfCachedLine = 256,
};

// Returns a reference into the script object, so assigning to the result stores the pointer there.
// The script class must keep that pointer as its first field, and self must not be null: each
// caller tests it first.
WWW*& Handle(MonoObject* self)
{
    return reinterpret_cast<WWW*&>(ScriptingObjectFirstField(self));
}

// The download of a WWW object, raising when it is null or disposed.
WWW& Download(MonoObject* self)
{
    if (self == nullptr)
        RaiseNullReferenceException();
    // A null handle means DestroyWWW has run or InitWWW got no download from WWW::Create; both
    // raise the same message.
    WWW* download = Handle(self);
    if (download == nullptr)
        RaiseNullReferenceExceptionFormat("%s", kDisposed);
    // The reference is borrowed. The count that keeps the download alive belongs to the script
    // object's handle, so callers neither retain nor release it.
    return *download;
}

// A cached download gives its data only as an asset bundle.
bool RefuseCachedData(WWW& download, int line)
{
    // True means refused: the error is logged, not raised, and the caller must return at once
    // without touching the data.
    if (download.GetType() != kWWWTypeCached)
        return false;
    ErrorStringAtLine(kCachedDataOnlyAsBundle, line);
    return true;
}

// Returns only when the policy value is 1. The raise leaves without running destructors, so call
// this before any local that owns memory, such as a std::string, comes to life.
void RequireAccess(WWW& download)
{
    if (download.GetSecurityPolicy() != 1)
        RaiseSecurityException("%s", kNoCrossDomainPolicy);
}

// Texture data from a download the site's policy does not open may not be
// read back, nor may the screen it is drawn to.
void ApplyReadPolicy(WWW& download, Texture2D& texture)
{
    if (download.GetSecurityPolicy() == 1)
        return;
    // Applied after the image is loaded and before the script gets control back. The screen flag
    // is not tied to this texture, and no line here sets it to true again.
    texture.SetReadAllowed(false);
    SetScreenReadAllowed(false);
}

bool HoldsLineBreak(const std::string& text)
{
    // A lone carriage return or a lone line feed is enough to match.
    return text.find_first_of("\r\n") != std::string::npos;
}

// Names at even indices, values after them; an odd last element is
// ignored and a later name replaces an earlier value. An entry that holds a
// line break would add lines to the request: it is dropped.
WWWHeaders HeadersFromPairs(MonoArray* pairs)
{
    WWWHeaders headers;
    // A null array counts as length 0 and gives an empty header map.
    const int length = GetScriptingArrayLengthOrZero(pairs);
    // The test on i + 1 keeps the value index in range: with length 5 the loop visits 0 and 2, and
    // element 4 is never read. Lengths 0 and 1 give no pass at all.
    for (int i = 0; i + 1 < length; i += 2)
    {
        const std::string name = ScriptingStringToStdString(GetScriptingArrayElement<MonoString*>(pairs, i));
        const std::string value = ScriptingStringToStdString(GetScriptingArrayElement<MonoString*>(pairs, i + 1));
        if (HoldsLineBreak(name) || HoldsLineBreak(value))
        {
            // Only this pair is skipped and the remaining ones are still read. The message leaves
            // out the name and the value themselves.
            ErrorString("WWW: a request header whose name or value holds a line break was left out.");
            continue;
        }
        headers[name] = value;
    }
    return headers;
}

// Has the void pointer signature that QueueReleaseFromFinalizer calls. The cast holds because
// DestroyWWW queues it with a WWW pointer.
void ReleaseDownload(void* download)
{
    static_cast<WWW*>(download)->Release();
}

MonoArray* NewByteArray(const uint8_t* bytes, size_t length)
{
    // A null pointer with length 0 is a valid call and yields an empty array, which get_bytes uses
    // when there is no data.
    return CreateScriptingArrayFromData(bytes, int(length), GetMonoManager().GetCommonClasses().byteClass);
}

// Where the fields of the scripts' cache record lie in an array element.
struct CacheIndexLayout
{
    MonoClass* klass;
    int name;
    int usedBytes;
    int expiryTime;
};

int FieldOffsetInElement(MonoClass* klass, const char* name)
{
    // Gives -1 for a field the class lacks, which no real field yields. With an 8-byte header, a
    // reported offset of 12 becomes 4 within the array element.
    MonoClassField* field = mono_class_get_field_from_name(klass, name);
    // A value type's field offsets count the object header of its boxed form.
    return field != nullptr ? int(mono_field_get_offset(field)) - int(sizeof(MonoObject)) : -1;
}

const CacheIndexLayout* GetCacheIndexLayout()
{
    // Filled once and then shared by all later calls; the caller gets a pointer to this static and
    // must not free it. The flag is set only after every offset was found, so a failed lookup is
    // tried again on the next call.
    static CacheIndexLayout layout;
    static bool known = false;
    if (known)
        return &layout;
    MonoClass* klass = GetMonoManager().GetCommonClasses().cacheIndex;
    if (klass == nullptr)
        return nullptr;
    // The values must stay in the order in which CacheIndexLayout declares its members.
    layout = { klass, FieldOffsetInElement(klass, "cacheName"), FieldOffsetInElement(klass, "usedBytes"),
               FieldOffsetInElement(klass, "expiryTime") };
    if (layout.name < 0 || layout.usedBytes < 0 || layout.expiryTime < 0)
        return nullptr;
    known = true;
    return &layout;
}

// A folder name as the cache index lists them: no separators, no parent
// or current folder, not empty.
bool IsPlainCacheName(const std::string& name)
{
    // Accepts "level1" and "..a", but refuses "..", "a/b" and "a\b". A zero byte is refused
    // because code reading the name as a C string would stop there and see a different name.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos
           && name.find('\0') == std::string::npos;
}
} // namespace

// ------------------------------------------------------------ WWW

extern "C" void ZorvaEngine_WWW_DestroyWWW(MonoObject* self, MonoBoolean cancel)
{
    if (self == nullptr)
        RaiseNullReferenceException();
    // An empty handle is no error here, unlike in Download, so destroying the same object twice
    // does nothing the second time.
    WWW* download = Handle(self);
    if (download == nullptr)
        return;
    // Cleared before the release on both paths, so the script object never points at a download
    // whose count it has given up.
    Handle(self) = nullptr;
    // The finalizer runs on the runtime's own thread; the download is the
    // main thread's.
    if (!IsMainThread())
    {
        // On this path the cancel argument has no effect: only the release is queued.
        QueueReleaseFromFinalizer(&ReleaseDownload, download);
        return;
    }
    // Cancel has to come first, because Release may drop the last reference. That release balances
    // the Retain in InitWWW or in the constructor call below.
    if (cancel)
        download->Cancel();
    download->Release();
}

extern "C" void ZorvaEngine_WWW_InitWWW(MonoObject* self, MonoString* url, MonoArray* postData, MonoArray* iHeaders)
{
    if (self == nullptr)
        RaiseNullReferenceException();
    const std::string text = ScriptingStringToStdString(url);
    const WWWHeaders headers = HeadersFromPairs(iHeaders);
    const uint8_t* data = nullptr;
    // Without an array the data stays null and the length -1; an empty array gives length 0
    // instead, so WWW::Create can tell the two cases apart.
    int length = -1;
    if (postData != nullptr)
    {
        length = GetScriptingArrayLength(postData);
        data = reinterpret_cast<const uint8_t*>(GetScriptingArrayElementAddress(postData, 1, 0));
    }
    // Create may return null. The handle is then null too, so later calls through Download raise
    // the disposed message and get_error answers with the cancelled text.
    WWW* download = WWW::Create(text, data, length, headers);
    if (download != nullptr)
        download->Retain();
    Handle(self) = download;
}

extern "C" void ZorvaEngine_WWW_ctor(MonoObject* self, MonoString* url, int version)
{
    if (self == nullptr)
        RaiseNullReferenceException();
    // The cached kind: get_assetBundle casts the handle back to WWWCached. The Retain is given
    // back by DestroyWWW.
    WWW* download = new WWWCached(ScriptingStringToStdString(url), version);
    download->Retain();
    Handle(self) = download;
}

extern "C" MonoString* ZorvaEngine_WWW_get_responseHeadersString(MonoObject* self)
{
    return CreateScriptingStringFromStd(Download(self).GetResponseHeaders());
}

extern "C" MonoArray* ZorvaEngine_WWW_get_bytes(MonoObject* self)
{
    WWW& download = Download(self);
    if (RefuseCachedData(download, kBytesOfCachedLine))
        return nullptr;
    // Checked before the download state, so a closed policy raises even when there is no data;
    // with an open one, a download that is not OK gives an empty array, not null.
    RequireAccess(download);
    if (!download.HasDownloadedOK())
        return NewByteArray(nullptr, 0);
    return NewByteArray(download.GetData(), download.GetSize());
}

extern "C" int ZorvaEngine_WWW_get_size(MonoObject* self)
{
    WWW& download = Download(self);
    return download.HasDownloadedOK() ? int(download.GetSize()) : 0;
}

extern "C" MonoString* ZorvaEngine_WWW_get_error(MonoObject* self)
{
    // Does not go through Download, so a disposed object gets a text instead of an exception.
    if (self == nullptr)
        RaiseNullReferenceException();
    WWW* download = Handle(self);
    if (download == nullptr)
        return CreateScriptingString(kCancelledText);
    const std::string error = download->GetError();
    // Null, not an empty string, tells the script that there is no error.
    return error.empty() ? nullptr : CreateScriptingStringFromStd(error);
}

extern "C" MonoObject* ZorvaEngine_WWW_get_texture(MonoObject* self)
{
    WWW& download = Download(self);
    if (RefuseCachedData(download, kTextureOfCachedLine))
        return nullptr;
    // Created before the state is tested, because a download that is not OK still returns a
    // texture object; only a cached download gives null.
    Texture2D* texture = CreateTexture2DObject(4);
    if (!download.HasDownloadedOK())
    {
        LoadImageIntoTexture(*texture, nullptr, 0, false);
        return ObjectToScriptingWrapper(texture);
    }
    LoadImageIntoTexture(*texture, download.GetData(), download.GetSize(), false);
    ApplyReadPolicy(download, *texture);
    return ObjectToScriptingWrapper(texture);
}

extern "C" MonoObject* ZorvaEngine_WWW_GetAudioClip(MonoObject* self, MonoBoolean threeD, MonoBoolean stream)
{
    WWW& download = Download(self);
    if (RefuseCachedData(download, kAudioClipOfCachedLine))
        return nullptr;
    AudioClip* clip = Object::Produce<AudioClip>();
    clip->Reset();
    clip->Set3D(threeD != 0);
    // The clip receives the download itself rather than its bytes, so there is no HasDownloadedOK
    // test before it.
    if (!clip->InitWWW(download, stream != 0))
    {
        // No wrapper has been made for the clip yet, so on failure it must be destroyed here.
        DestroySingleObject(clip);
        return nullptr;
    }
    return ObjectToScriptingWrapper(clip);
}

extern "C" void ZorvaEngine_WWW_LoadImageIntoTexture(MonoObject* self, MonoObject* tex)
{
    WWW& download = Download(self);
    if (RefuseCachedData(download, kImageOfCachedLine))
        return;
    if (!download.HasDownloadedOK())
        return;
    // Resolved only after the download has passed both tests; until then the texture argument is
    // not looked at and keeps its contents.
    Texture2D& texture = ScriptingWrapperToReceiver<Texture2D>(tex);
    const int format = int(texture.GetTextureFormat());
    // Uses the format the texture has before the load: 10, 11 and 12 ask for compression, 9 and 13
    // do not.
    const bool compress = format >= 10 && format <= 12;
    LoadImageIntoTexture(texture, download.GetData(), download.GetSize(), compress);
    ApplyReadPolicy(download, texture);
}

extern "C" MonoBoolean ZorvaEngine_WWW_get_isDone(MonoObject* self)
{
    return Download(self).IsDone();
}

extern "C" MonoString* ZorvaEngine_WWW_GetURL(MonoString* url)
{
    WWW* download;
    {
        // The inner block destroys this string and the temporary headers before the policy test,
        // since the raise below would skip their destructors.
        const std::string text = ScriptingStringToStdString(url);
        download = WWW::Create(text, nullptr, -1, WWWHeaders());
    }
    if (download == nullptr)
        return CreateScriptingString("");
    // This function holds its own count, as no script object does; the refused path and the normal
    // path each release it once.
    download->Retain();
    if (download->GetSecurityPolicy() != 1)
    {
        // Released first: the exception leaves without running anything here.
        download->Release();
        RaiseSecurityException("%s", kNoCrossDomainPolicy);
    }
    // The string must be built before the release, because the bytes belong to the download. The
    // explicit size means the text need not end in a zero byte.
    MonoString* result = download->HasDownloadedOK()
                             ? CreateScriptingStringFromBytes(reinterpret_cast<const char*>(download->GetData()),
                                                              download->GetSize())
                             : CreateScriptingString("");
    download->Release();
    return result;
}

extern "C" float ZorvaEngine_WWW_get_progress(MonoObject* self)
{
    return Download(self).GetProgress();
}

extern "C" float ZorvaEngine_WWW_get_uploadProgress(MonoObject* self)
{
    return Download(self).GetUploadProgress();
}

extern "C" void ZorvaEngine_WWW_LoadZorvaWeb(MonoObject* self)
{
    WWW& download = Download(self);
    if (!download.HasDownloadedOK())
        return;
    // Reached only for a download that is OK, so others return quietly whatever their policy. It
    // must stay above the message, whose std::string a raise would leak.
    RequireAccess(download);
    // The user part of the address is removed so that credentials do not end up in the log.
    // Nothing is loaded; the call only logs.
    const std::string message = FormatString("Requested loading zorva web file %s. This will only be loaded in the web player.",
                                             RemoveURLUserInformation(download.GetUrl()).c_str());
    LogMessageString(message, 0, ZORVA_SOURCE_FILE, kLoadZorvaWebLine, kLogModeLog, 0, 0);
}

extern "C" MonoObject* ZorvaEngine_WWW_get_oggVorbis(MonoObject* self)
{
    WWW& download = Download(self);
    // A type of 0 means no ogg support. It is tested before the cached kind, so that message wins
    // when both apply.
    const int oggType = SoundTypeFromExtension("ogg");
    if (oggType == 0)
    {
        ErrorStringAtLine("Streaming of 'ogg' on this platform is not supported", kOggUnsupportedLine);
        return nullptr;
    }
    if (RefuseCachedData(download, kOggOfCachedLine))
        return nullptr;
    if (!download.HasDownloadedOK())
        return nullptr;
    AudioClip* clip = Object::Produce<AudioClip>();
    clip->Reset();
    // A path ending in "music/theme.ogg" names the clip "theme".
    clip->SetName(DeletePathNameExtension(LastPathComponent(download.GetUrl())).c_str());
    DontDestroyOnLoadIfPlaying(clip);
    if (!clip->InitFromMemory(download.GetData(), uint32_t(download.GetSize()), true, false, 0, false, oggType, 0))
    {
        DestroySingleObject(clip);
        return nullptr;
    }
    return ObjectToScriptingWrapper(clip);
}

extern "C" MonoString* ZorvaEngine_WWW_get_url(MonoObject* self)
{
    return CreateScriptingStringFromStd(Download(self).GetUrl());
}

extern "C" MonoObject* ZorvaEngine_WWW_get_assetBundle(MonoObject* self)
{
    WWW& download = Download(self);
    // The type test is what makes the cast valid. Any other download makes the calling thread wait
    // until it is done before the bundle is extracted.
    if (download.GetType() == kWWWTypeCached)
        return ObjectToScriptingWrapper(static_cast<WWWCached&>(download).GetAssetBundle());
    download.BlockUntilDone();
    return ObjectToScriptingWrapper(ExtractDownloadedAssetBundle(download));
}

extern "C" int ZorvaEngine_WWW_get_threadPriority(MonoObject* self)
{
    return Download(self).GetThreadPriority();
}

extern "C" void ZorvaEngine_WWW_set_threadPriority(MonoObject* self, int value)
{
    Download(self).SetThreadPriority(value);
}

// ------------------------------------------------------------ Caching

extern "C" MonoBoolean ZorvaEngine_Caching_CleanCache()
{
    return GetCachingManager().CleanCache();
}

extern "C" MonoBoolean ZorvaEngine_Caching_CleanNamedCache(MonoString* name)
{
    const std::string text = ScriptingStringToStdString(name);
    // A separator or ".." could lead to a folder outside the cache, so such a name returns false
    // and never reaches the manager.
    if (!IsPlainCacheName(text))
        return false;
    return GetCachingManager().CleanNamedCache(text);
}

extern "C" MonoBoolean ZorvaEngine_Caching_DeleteFromCache(MonoString* url)
{
    return GetCachingManager().DeleteFromCache(ScriptingStringToStdString(url));
}

extern "C" int ZorvaEngine_Caching_GetVersionFromCache(MonoString* url)
{
    return GetCachingManager().GetVersionFromCache(ScriptingStringToStdString(url));
}

extern "C" MonoBoolean ZorvaEngine_Caching_IsVersionCached(MonoString* url, int version)
{
    return GetCachingManager().IsVersionCached(ScriptingStringToStdString(url), version);
}

extern "C" MonoBoolean ZorvaEngine_Caching_MarkAsUsed(MonoString* url, int version)
{
    return GetCachingManager().MarkAsUsed(ScriptingStringToStdString(url), version);
}

extern "C" MonoArray* ZorvaEngine_Caching_get_index()
{
    const CacheIndexLayout* layout = GetCacheIndexLayout();
    // Null means the record class or one of its three fields was not found; an empty index gives
    // an array of length 0 instead.
    if (layout == nullptr)
        return nullptr;
    const std::vector<CachingManager::IndexRecord> records = GetCachingManager().GetFreshIndex();
    MonoArray* array = CreateScriptingArray(layout->klass, int(records.size()));
    const size_t elementSize = size_t(mono_class_array_element_size(layout->klass));
    for (size_t i = 0; i < records.size(); ++i)
    {
        // Records lie inline in the array, so each field is written at the element address plus
        // its offset from the layout.
        char* element = GetScriptingArrayElementAddress(array, elementSize, int(i));
        MonoString* name = CreateScriptingStringFromStd(records[i].name);
        // A reference stored into a managed array goes through the write barrier so that the
        // garbage collector learns of it; the two integers below are plain stores.
        mono_gc_wbarrier_set_arrayref(array, element + layout->name, reinterpret_cast<MonoObject*>(name));
        *reinterpret_cast<int32_t*>(element + layout->usedBytes) = int32_t(uint32_t(records[i].bytesUsed));
        *reinterpret_cast<int32_t*>(element + layout->expiryTime) = records[i].expirationTime;
    }
    return array;
}

extern "C" int64_t ZorvaEngine_Caching_get_spaceFree()
{
    return int64_t(GetCachingManager().GetSpaceFree());
}

extern "C" int64_t ZorvaEngine_Caching_get_maximumAvailableDiskSpace()
{
    return int64_t(GetCachingManager().GetMaximumAvailableDiskSpace());
}

extern "C" void ZorvaEngine_Caching_set_maximumAvailableDiskSpace(int64_t value)
{
    // The cast turns a negative value into a very large limit: -1 becomes
    // 18,446,744,073,709,551,615.
    GetCachingManager().SetMaximumAvailableDiskSpace(uint64_t(value));
}

extern "C" int64_t ZorvaEngine_Caching_get_spaceOccupied()
{
    return int64_t(GetCachingManager().GetSpaceUsed());
}

extern "C" int ZorvaEngine_Caching_get_spaceAvailable()
{
    // Keeps the low 32 bits as a signed number: 3,000,000,000 free bytes come back as
    // -1,294,967,296. get_spaceFree returns the 64-bit value.
    return int(uint32_t(GetCachingManager().GetSpaceFree()));
}

extern "C" int ZorvaEngine_Caching_get_spaceUsed()
{
    return int(uint32_t(GetCachingManager().GetSpaceUsed()));
}

extern "C" int ZorvaEngine_Caching_get_expirationDelay()
{
    return GetCachingManager().GetExpirationDelay();
}

extern "C" void ZorvaEngine_Caching_set_expirationDelay(int value)
{
    GetCachingManager().SetExpirationDelay(value);
}

extern "C" MonoBoolean ZorvaEngine_Caching_get_enabled()
{
    return GetCachingManager().GetEnabled();
}

extern "C" void ZorvaEngine_Caching_set_enabled(MonoBoolean value)
{
    GetCachingManager().SetEnabled(value != 0);
}

extern "C" MonoBoolean ZorvaEngine_Caching_get_ready()
{
    return GetCachingManager().GetReady();
}

// ------------------------------------------------------------ console writer

extern "C" void ZorvaEngine_ZorvaLogWriter_WriteStringToZorvaLog(MonoString* text)
{
    char* utf8 = text ? mono_string_to_utf8(text) : nullptr;
    if (utf8 == nullptr)
        return;
    // The fixed "%s" keeps percent signs in the script's text from being read as format codes.
    ConsolePrintf("%s", utf8);
    // mono_string_to_utf8 allocates the buffer for the caller, and it has to go back through the
    // runtime's own mono_free.
    mono_free(utf8);
}
