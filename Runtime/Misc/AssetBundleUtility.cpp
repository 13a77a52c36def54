/*
 * Turns downloaded or in-memory bytes into a loaded AssetBundle. A stream's directory entries are
 * registered as named memory files, the bundle object is read from the first of them, its script
 * layouts are checked, and the bundle is then linked to the stream. For bytes in memory, a request
 * feeds a stream, waits for decompression in Perform and extracts in IntegrateMainThread.
 * Registration has to come before the object is read, since the object is found by file name.
 */
#include "Runtime/Misc/AssetBundleUtility.h"

#include "PlatformDependent/CommonWebPlugin/ZorvaWebStream.h"

#include "Runtime/Misc/PlayerLevelState.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kNotAValidBundle[] = "The zorva3d file is not a valid asset bundle.";

// The line number comes from the caller, so a message reports its fixed constant from the header
// and not the place of the call.
void LogBundleError(const std::string& message, int line)
{
    LogMessageString(message, 0, ZORVA_SOURCE_FILE, line, kLogModeError, 0, 0);
}

bool StartsWith(const std::string& text, const char* prefix)
{
    // A text shorter than the prefix compares as a whole and is unequal, so "Build" does not start
    // with "BuildPlayer-".
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// Checks the files against those loaded and registers them, under the
// persistent manager's mutex. On failure what this call registered is
// unloaded again: names left registered would refuse every later bundle
// with the same files for the rest of the run.
bool RegisterBundleFiles(const std::vector<CompressedFileStream::Entry>& files, std::uint8_t** blocks, const std::string& name)
{
    PersistentManager& persistent = GetPersistentManager();
    // Held across both loops, so that the names found free in the first are still free when the
    // second registers them.
    Mutex::AutoLock lock(persistent.GetMutex());
    for (const CompressedFileStream::Entry& file : files)
        if (persistent.IsStreamOpen(file.name))
        {
            LogBundleError(FormatString("The asset bundle '%s' can't be loaded because another asset bundle with the same "
                                        "files are already loaded",
                                        name.c_str()),
                           kSameFilesLoadedLine);
            return false;
        }
    for (size_t i = 0; i < files.size(); ++i)
    {
        if (persistent.LoadMemoryStream(files[i].name, blocks, files[i].end, files[i].offset))
            continue;
        // Undoes the files before the failing one: a failure at i = 2 unloads files 0 and 1.
        for (size_t registered = 0; registered < i; ++registered)
            persistent.UnloadStream(files[registered].name);
        LogBundleError(FormatString("The asset bundle '%s' can't be loaded because it was not built with the right version "
                                    "or build target.",
                                    name.c_str()),
                       kWrongVersionLine);
        return false;
    }
    return true;
}

// The bundle object of the first file: local ID 1, else 2, when it is a bundle.
AssetBundle* ReadBundleObject(const std::string& firstFile)
{
    PersistentManager& persistent = GetPersistentManager();
    // The class ID is checked before the object is dereferenced as an AssetBundle, so an object of
    // another class at local ID 1 just moves the search on to 2.
    for (int localID : { 1, 2 })
        if (persistent.GetSerializedClassID(firstFile, localID) == ClassID(AssetBundle))
            return PPtr<AssetBundle>::FromInstanceID(persistent.PathAndLocalIDToInstanceID(firstFile, localID)).Dereference();
    return nullptr;
}

std::vector<std::string> FileNames(const std::vector<CompressedFileStream::Entry>& files)
{
    std::vector<std::string> names;
    for (const CompressedFileStream::Entry& file : files)
        names.push_back(file.name);
    return names;
}
}

AssetBundle* ExtractAssetBundleFiles(const std::vector<CompressedFileStream::Entry>& files, std::uint8_t** blocks,
                                     const std::string& name)
{
    // A bundle's first file is a streamed level or a bundle of assets.
    if (files.empty() || !(StartsWith(files[0].name, "BuildPlayer-") || StartsWith(files[0].name, "CustomAssetBundle")))
    {
        LogBundleError(kNotAValidBundle, kNotAValidBundleLine);
        return nullptr;
    }
    // On failure there is nothing to undo here, because RegisterBundleFiles has already unloaded
    // what it registered.
    if (!RegisterBundleFiles(files, blocks, name))
        return nullptr;

    AssetBundle* bundle = ReadBundleObject(files[0].name);
    if (bundle == nullptr)
    {
        // A streamed level's files hold no table of contents.
        bundle = Object::Produce<AssetBundle>();
        // A produced object has not been read from a file, so it is reset and given its file names
        // before PostLoad runs on it.
        bundle->Reset();
        bundle->SetFileNames(FileNames(files));
        bundle->PostLoad(4);
    }
    else
    {
        bundle->SetFileNames(FileNames(files));
        if (!bundle->m_ScriptCompatibility.empty() && !CheckScriptCompatibility(bundle->m_ScriptCompatibility))
        {
            LogBundleError(FormatString("The asset bundle '%s' couldn't be loaded because it references scripts that are not "
                                        "compatible with the currently loaded ones. Rebuild the AssetBundle to fix this error.",
                                        name.c_str()),
                           kIncompatibleScriptsLine);
            // The files are registered by now, so a refusal must unload the bundle and not merely
            // return null.
            UnloadAssetBundle(*bundle, true);
            return nullptr;
        }
    }
    DontDestroyOnLoadIfPlaying(bundle);
    return bundle;
}

bool CheckScriptCompatibility(const std::vector<AssetBundle::ScriptInfo>& infos)
{
    // The loop goes on after a mismatch, so each incompatible script gets its own warning.
    bool compatible = true;
    for (const AssetBundle::ScriptInfo& info : infos)
    {
        const MonoScript* script = FindMonoScriptByFullName(info.className, info.nameSpace, info.assemblyName);
        // With no loaded script there is no layout to compare against, so the entry passes.
        if (script == nullptr || script->GetPropertiesHash() == info.hash)
            continue;
        LogMessageString(FormatString("Properties hash for script %s does not match. Supported: %08x, loading: %08x\n",
                                      script->GetScriptClassName().c_str(), script->GetPropertiesHash(), info.hash),
                         0, ZORVA_SOURCE_FILE, kPropertiesHashMismatchLine, kLogModeWarning, 0, 0);
        compatible = false;
    }
    return compatible;
}

AssetBundle* ExtractAssetBundle(ZorvaWebStream* stream, const std::string& name)
{
    // A stream has its directory once its first level is published.
    CompressedFileStreamMemory* memory = stream != nullptr ? stream->GetMemoryDecompressor() : nullptr;
    // The memory test comes first because it also covers a null stream, which the later calls
    // would dereference.
    if (memory == nullptr || stream->GetError() != nullptr || stream->GetLevelsAvailable() == 0)
    {
        LogBundleError("Failed to load asset bundle", kFailedToLoadBundleLine);
        return nullptr;
    }
    const std::vector<CompressedFileStream::Entry>& files = stream->GetEntries();
    if (files.empty())
    {
        LogBundleError(kNotAValidBundle, kNotAValidBundleLine);
        return nullptr;
    }
    // Looked up before extracting: the files of a bundle still loaded are registered, and a second
    // extraction would be refused as a duplicate. The class is checked before the cast because the
    // ID alone does not prove the object is a bundle.
    if (Object* made = Object::FindInstanceInMemory(stream->GetAssetBundleInstanceID()))
        if (made->GetClassID() == ClassID(AssetBundle))
            return static_cast<AssetBundle*>(made);

    AssetBundle* bundle = ExtractAssetBundleFiles(files, memory->GetBlocks(), name);
    // Linked only on success. The registered files read from the stream's blocks, so the bundle's
    // reference keeps the stream alive beyond the request that made it.
    if (bundle != nullptr)
        bundle->LinkToWebStream(*stream);
    return bundle;
}

// ------------------------------------------------------------ bundles from memory

AssetBundleCreateRequest* AssetBundleCreateRequest::Create(const std::uint8_t* bytes, size_t length)
{
    AssetBundleCreateRequest* request = new AssetBundleCreateRequest();
    ZorvaWebHeader header;
    const int parsed = ParseZorvaWebHeader(header, bytes, bytes + length);
    if (parsed != kZorvaWebHeaderComplete)
    {
        if (parsed == kZorvaWebHeaderNeedsMoreBytes)
            LogBundleError("Asset bundle is incomplete", kBundleIncompleteLine);
        else
            LogBundleError("Error parsing asset bundle", kErrorParsingBundleLine);
        // Finished without being queued, so Perform, which uses m_Stream without a null test, is
        // not run for this request.
        request->SetProgress(1.0f);
        request->SetDone();
        return request;
    }
    request->m_Stream = new ZorvaWebStream(nullptr, 0);
    // The request's own reference, given back in its destructor.
    request->m_Stream->Retain();
    request->m_Stream->SetDecompressionPriority(GetBackgroundLoadingPriority());
    request->m_Stream->FeedData(bytes, length, true);
    // Queued last, since the loading thread may call Perform as soon as the request is in the
    // queue and needs the stream set up and fed.
    GetPreloadManager().AddToQueue(request);
    return request;
}

AssetBundleCreateRequest::~AssetBundleCreateRequest()
{
    if (m_Stream != nullptr)
        m_Stream->Release();
}

float AssetBundleCreateRequest::GetProgress()
{
    // A request whose header was refused has no stream, so this test must come before the stream
    // is used.
    if (m_Stream == nullptr || IsDone())
        return 1.0f;
    m_Stream->Update();
    return m_Stream->GetProgress();
}

void AssetBundleCreateRequest::Perform()
{
    // The wait comes first because ExtractAssetBundle later refuses a stream that has no level
    // available.
    m_Stream->WaitForDecompression();
    m_Stream->Update();
}

void AssetBundleCreateRequest::IntegrateMainThread()
{
    // Bytes in memory carry no name, so error messages show this placeholder.
    AssetBundle* bundle = ExtractAssetBundle(m_Stream, "<unknown>");
    // Stored before SetDone, so code that sees the request done can already read the ID; a failed
    // extraction stores 0.
    m_AssetBundleID.store(bundle != nullptr ? bundle->GetInstanceID() : 0);
    SetProgress(1.0f);
    SetDone();
}
