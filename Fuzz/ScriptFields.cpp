// Reads arbitrary bytes as the script fields of a behaviour of the
// script-field test classes (Tests/Managed/ScriptFieldScripts.cs) or of the
// engine's GUI skin, behind the behaviour's own fields. The first byte picks the class (low seven bits)
// and the path: straight into the bound instance, as on the main thread, or
// (high bit) as on the loading thread, copied along the class's type tree
// and put into the instance when it binds. Whatever the bytes:
// - what the behaviour then holds writes and reads back to the same bytes;
// - its type tree, followed over what it writes, consumes that exactly;
// - the remap pass and the reference collection walk it without a crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <set>
#include <vector>

#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Fuzz/FuzzCheck.h"
#include "Tests/Support/ScriptFieldStream.h"
#include "Tests/Support/ScriptRuntimeHost.h"

namespace
{
// Every field kind, the selection and depth rules, styles, lists and arrays
// of objects; and the engine's GUI skin, whose stored form a skin asset is
// (its font, the built-in controls' styles, the custom styles and the
// text-editing settings): the seeds GUISkin* pick it.
struct ScriptClass
{
    const char* nameSpace;
    const char* name;
};
const ScriptClass kClasses[] = {
    { "", "FieldEverything" }, { "", "FieldSelection" },   { "", "FieldPrivateAgain" }, { "", "FieldShortEnum" },
    { "", "FieldDepth" },      { "", "FieldSelfNesting" }, { "", "FieldStyle" },        { "", "FieldOwnClass" },
    { "", "ArrayDepth" },      { "", "ArrayShortEnum" },   { "", "ListBehaviour" },     { "", "ListNamedValue" },
    { "ZorvaEngine", "GUISkin" },
};
const size_t kClassCount = sizeof(kClasses) / sizeof(kClasses[0]);
const std::uint8_t kLoadingThreadPath = 0x80;

ScriptRuntimeHost* gHost = nullptr;
// The behaviour's own fields for each class: the stream before its script fields.
std::vector<std::uint8_t> gPrefixes[kClassCount];

std::vector<std::uint8_t> WithPrefix(size_t klass, const std::uint8_t* fields, size_t size)
{
    std::vector<std::uint8_t> bytes = gPrefixes[klass];
    bytes.insert(bytes.end(), fields, fields + size);
    return bytes;
}

// What the behaviour writes, followed along its own type tree.
void CheckTypeTreeAgreesWithTheStream(MonoBehaviour& behaviour)
{
    std::vector<std::uint8_t> whole;
    WriteObjectToVector(behaviour, whole);
    TypeTree tree;
    GenerateTypeTree(behaviour, tree);
    const TypeTreeCopier copier(tree);
    MemoryCacher in(whole);
    BinaryStreamReader reader(0);
    reader.Init(in, 0, whole.size());
    std::vector<std::uint8_t> copy;
    MemoryCacher out(copy);
    BinaryStreamWriter writer(0);
    writer.Init(out);
    copier.Copy(reader, writer);
    writer.CompleteWriting();
    FuzzCheck(!reader.IsOutOfRange());
    FuzzCheck(reader.End() == whole.size());
    FuzzCheck(copy == whole);
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static ScriptRuntimeHost host(ZORVA_FUZZ_SCRIPT_ASSEMBLY);
    gHost = &host;
    // Damaged input logs a lot; the console is not what is being tested.
    SetLogConsoleStreamForTests(std::fopen("/dev/null", "w"));
    for (size_t i = 0; i < kClassCount; ++i)
    {
        MonoBehaviour* behaviour = host.NewBehaviour(kClasses[i].name, kClasses[i].nameSpace);
        std::vector<std::uint8_t> whole;
        WriteObjectToVector(*behaviour, whole);
        const size_t fields = WriteScriptFields(*behaviour).size();
        FuzzCheck(fields <= whole.size());
        gPrefixes[i].assign(whole.begin(), whole.end() - static_cast<std::ptrdiff_t>(fields));
        DestroySingleObject(behaviour);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t klass = (data[0] & ~kLoadingThreadPath) % kClassCount;
    const bool loadingThread = (data[0] & kLoadingThreadPath) != 0;

    MonoBehaviour* behaviour = gHost->NewBehaviour(kClasses[klass].name, kClasses[klass].nameSpace);
    std::vector<std::uint8_t> bytes = WithPrefix(klass, data + 1, size - 1);
    ReadObjectFromVector(*behaviour, bytes, loadingThread ? kThreadedSerialization : 0);
    if (loadingThread)
        FuzzCheck(behaviour->BindLoadedScript());
    FuzzCheck(behaviour->GetInstance() != nullptr);

    const std::vector<std::uint8_t> written = WriteScriptFields(*behaviour);
    MonoBehaviour* again = gHost->NewBehaviour(kClasses[klass].name, kClasses[klass].nameSpace);
    std::vector<std::uint8_t> rewritten = WithPrefix(klass, written.data(), written.size());
    ReadObjectFromVector(*again, rewritten);
    FuzzCheck(WriteScriptFields(*again) == written);

    CheckTypeTreeAgreesWithTheStream(*behaviour);
    std::set<int> references;
    CollectReferences(*behaviour, references);
    RemapObjectReferences(*behaviour, nullptr, 0, 0);

    DestroySingleObject(again);
    DestroySingleObject(behaviour);
    return 0;
}
