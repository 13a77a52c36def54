/*
 * Passes a behaviour's script fields through the binary stream writer and reader over memory, so
 * that a test can hold, alter and read back the bytes.
 */
#include "Tests/Support/ScriptFieldStream.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

std::vector<std::uint8_t> WriteScriptFields(MonoBehaviour& behaviour)
{
    std::vector<std::uint8_t> bytes;
    MemoryCacher cache(bytes);
    BinaryStreamWriter writer(0);
    writer.Init(cache);
    behaviour.TransferScriptFieldsForWrite(writer);
    writer.CompleteWriting();
    return bytes;
}

std::uint64_t ReadScriptFields(MonoBehaviour& behaviour, const std::vector<std::uint8_t>& bytes, bool* outOfRange)
{
    // The writer fills its vector through the same kind of cacher, so the reader works on a copy.
    std::vector<std::uint8_t> copy = bytes;
    MemoryCacher cache(copy);
    BinaryStreamReader reader(0);
    reader.Init(cache, 0, copy.size());
    behaviour.TransferScriptFieldsForRead(reader);
    if (outOfRange != nullptr)
        *outOfRange = reader.IsOutOfRange();
    return reader.End();
}
