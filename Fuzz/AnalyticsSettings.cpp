// Feeds arbitrary bytes to the analytics settings reader and checks what it
// promises: the same text always gives the same answer; a refusal leaves
// the settings empty and says why; only text within the size limit and
// without nul bytes is accepted. (The key's form and the URL's scheme are
// checked where they are used.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Platform/Analytics/AnalyticsSettings.h"
#include "Fuzz/FuzzCheck.h"

namespace
{
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    AnalyticsSettings first, second;
    std::string firstError, secondError;
    const bool accepted = ParseAnalyticsSettings(text, &first, &firstError);
    FuzzCheck(accepted == ParseAnalyticsSettings(text, &second, &secondError));
    FuzzCheck(first.applicationKey == second.applicationKey && first.uploadURL == second.uploadURL && firstError == secondError);
    if (!accepted)
    {
        FuzzCheck(!firstError.empty());
        FuzzCheck(first.applicationKey.empty() && first.uploadURL.empty());
        return 0;
    }
    FuzzCheck(size <= kAnalyticsSettingsMaxBytes);
    FuzzCheck(text.find('\0') == std::string::npos);
    return 0;
}
