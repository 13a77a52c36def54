// Feeds arbitrary bytes to the user-defaults store decoder and checks what it
// promises: a refused file leaves the values untouched and says why; an
// accepted one encodes back to a store of the same size that decodes to the
// same values, and that encoding is stable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Platform/Foundation/UserDefaults.h"
#include "Fuzz/FuzzCheck.h"

namespace
{
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // A value the decoder must not touch when it refuses the bytes.
    DefaultsDictionary values;
    values.emplace("sentinel", DefaultsValue::Integer('i', 7));
    std::string error;
    if (!DecodeUserDefaultsStore(bytes, &values, &error))
    {
        FuzzCheck(!error.empty());
        FuzzCheck(values.size() == 1 && values.begin()->second == DefaultsValue::Integer('i', 7));
        return 0;
    }

    // Every entry has one encoded size for its key, type and text, and
    // nothing follows the last entry: the encoding has the input's size.
    const std::string encoded = EncodeUserDefaultsStore(values);
    FuzzCheck(encoded.size() == bytes.size());

    DefaultsDictionary decoded;
    std::string secondError;
    FuzzCheck(DecodeUserDefaultsStore(encoded, &decoded, &secondError));
    FuzzCheck(decoded == values);
    FuzzCheck(EncodeUserDefaultsStore(decoded) == encoded);

    // Every value keeps the type the file gave it.
    for (const auto& entry : decoded)
        FuzzCheck(entry.second.IsString() || DefaultsValue::IsNumberTypeCode(entry.second.GetTypeCode()));
    return 0;
}
