#pragma once
// The analytics client's settings, read from the file "Analytics.settings"
// in the application bundle's folder. The file is plain text, one setting a
// line, "Name = value"; blanks around the name and the value are dropped,
// and empty lines and lines that begin with '#' are skipped:
//
//   # the application's key with the analytics service
//   ApplicationKey = <23 hex digits>-<8>-<4>-<4>-<4>-<12>
//   # where uploads go (http or https); without it nothing is ever sent
//   UploadURL = https://analytics.example.com/upload
//
// Both settings are optional. A missing file means no settings: no key (so
// no sessions) and no endpoint (so no uploads). A file larger than
// kAnalyticsSettingsMaxBytes, a line without '=', a name other than the two
// above, or a name given twice makes the whole file refused (no settings)
// with one error in the log.
#include <cstddef>
#include <string>

struct AnalyticsSettings
{
    std::string applicationKey;
    std::string uploadURL;
};

const size_t kAnalyticsSettingsMaxBytes = 4096;

// "<bundle>/Analytics.settings".
std::string AnalyticsSettingsPath();

// Parses the file's text. False, with a description of the first fault and
// settings left empty, when the text breaks the rules above.
bool ParseAnalyticsSettings(const std::string& text, AnalyticsSettings* settings, std::string* error);

// Reads the settings file; see the rules above.
AnalyticsSettings ReadAnalyticsSettings();

// True when the key has the application key's form: 60 characters,
// lower-case hexadecimal groups of 23, 8, 4, 4, 4 and 12 characters joined
// by hyphens.
bool IsAnalyticsApplicationKey(const std::string& key);

// True when the text is an http or https URL (the only schemes uploads use).
bool IsAnalyticsUploadURL(const std::string& text);
