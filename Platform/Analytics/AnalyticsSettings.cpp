/*
 * Finds the settings file in the main bundle, parses its "Name = value" lines, and checks the form
 * of the two values it can hold. Reading goes from the path through a size check and the
 * whole-file read to the parser, and ends in either complete settings or empty ones. The parser
 * does not judge the values; callers pass them to the key and URL checks before use. Nothing is
 * cached, so each read goes back to the file.
 */
#include "Platform/Analytics/AnalyticsSettings.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/URL.h"
#include "Runtime/Utilities/LogAssert.h"

#include <sys/stat.h>

static const char* const kSettingsFileName = "Analytics.settings";

std::string AnalyticsSettingsPath()
{
    std::string bundle = MainBundlePath();
    if (!bundle.empty() && bundle[bundle.size() - 1] != '/')
        bundle += '/';
    return bundle + kSettingsFileName;
}

// Carriage return counts as a blank, so lines ending in CR LF parse like those ending in LF.
static std::string Trimmed(const std::string& text)
{
    const char* blanks = " \t\r";
    size_t begin = text.find_first_not_of(blanks);
    if (begin == std::string::npos)
        return std::string();
    size_t end = text.find_last_not_of(blanks);
    return text.substr(begin, end - begin + 1);
}

// Collects into a local copy and assigns it only at the end, so a bad line leaves the settings
// empty, never half filled. Blank lines and lines starting with "#" are skipped but still counted
// in the line numbers of errors.
bool ParseAnalyticsSettings(const std::string& text, AnalyticsSettings* settings, std::string* error)
{
    *settings = AnalyticsSettings();
    if (text.size() > kAnalyticsSettingsMaxBytes)
    {
        *error = FormatString("the file is larger than %zu bytes", kAnalyticsSettingsMaxBytes);
        return false;
    }
    if (text.find('\0') != std::string::npos)
    {
        *error = "the file holds a nul byte";
        return false;
    }

    AnalyticsSettings parsed;
    bool haveKey = false, haveURL = false;
    size_t lineStart = 0;
    for (int lineNumber = 1; lineStart < text.size(); ++lineNumber)
    {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = text.size();
        std::string line = Trimmed(text.substr(lineStart, lineEnd - lineStart));
        // For a last line without a newline this is one past the size, which ends the loop.
        lineStart = lineEnd + 1;
        if (line.empty() || line[0] == '#')
            continue;

        // Splits at the first "=", so a value may hold more of them: "UploadURL = a=b" gives
        // "a=b".
        size_t equals = line.find('=');
        if (equals == std::string::npos)
        {
            *error = FormatString("line %d is not \"Name = value\"", lineNumber);
            return false;
        }
        std::string name = Trimmed(line.substr(0, equals));
        std::string value = Trimmed(line.substr(equals + 1));
        bool* seen;
        std::string* field;
        if (name == "ApplicationKey")
        {
            seen = &haveKey;
            field = &parsed.applicationKey;
        }
        else if (name == "UploadURL")
        {
            seen = &haveURL;
            field = &parsed.uploadURL;
        }
        else
        {
            *error = FormatString("line %d names an unknown setting", lineNumber);
            return false;
        }
        // A flag rather than a test for an empty field, so a repeat is caught even when the first
        // value was empty.
        if (*seen)
        {
            *error = FormatString("line %d gives %s a second time", lineNumber, name.c_str());
            return false;
        }
        *seen = true;
        *field = value;
    }
    *settings = parsed;
    return true;
}

AnalyticsSettings ReadAnalyticsSettings()
{
    AnalyticsSettings settings;
    std::string path = AnalyticsSettingsPath();
    struct stat info;
    // A missing file is the ordinary unconfigured case and gives empty settings without a log
    // line.
    if (stat(path.c_str(), &info) != 0)
        return settings;

    std::string text, error;
    if (S_ISREG(info.st_mode) && info.st_size > static_cast<off_t>(kAnalyticsSettingsMaxBytes))
        error = FormatString("the file is larger than %zu bytes", kAnalyticsSettingsMaxBytes);
    else if (ReadWholeFile(path, &text, &error) == kReadFileOK && ParseAnalyticsSettings(text, &settings, &error))
        return settings;
    ErrorString(FormatString("Analytics settings could not be read from %s (%s); analytics is off.", path.c_str(), error.c_str()));
    return AnalyticsSettings();
}

static bool IsLowerHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// Walks the groups with one running index: 23 digits at 0 to 22, a hyphen at 23, 8 digits at 24 to
// 31, and so on to 55 digits and 5 hyphens. The final comparison refuses trailing characters.
bool IsAnalyticsApplicationKey(const std::string& key)
{
    static const size_t kGroupLengths[] = { 23, 8, 4, 4, 4, 12 };
    size_t at = 0;
    for (size_t group = 0; group < sizeof(kGroupLengths) / sizeof(kGroupLengths[0]); ++group)
    {
        if (group != 0)
        {
            if (at >= key.size() || key[at] != '-')
                return false;
            ++at;
        }
        for (size_t i = 0; i < kGroupLengths[group]; ++i, ++at)
        {
            if (at >= key.size() || !IsLowerHex(key[at]))
                return false;
        }
    }
    return at == key.size();
}

bool IsAnalyticsUploadURL(const std::string& text)
{
    URL url;
    if (!URL::FromString(text, &url))
        return false;
    const std::string& scheme = url.GetScheme();
    return (scheme == "http" || scheme == "https") && text.compare(0, scheme.size() + 3, scheme + "://") == 0 &&
           text.size() > scheme.size() + 3;
}
