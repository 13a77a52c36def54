/*
 * Checks the analytics settings from the inside out: the form of a key and of an upload URL, the
 * parser for the settings text, and the lookup that reads the file in the bundle. The first three
 * tests are tables of inputs that need no device. The last two use the fixture, rewrite the file
 * between lookups, and expect the key to follow the file's present contents, with a damaged or
 * oversized file giving no key and a log line.
 */
#include "Platform/Analytics/Analytics.h"
#include "Platform/Analytics/AnalyticsSettings.h"
#include "Tests/Platform/Analytics/AnalyticsTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

// An accepted key has lower-case hexadecimal groups of 23, 8, 4, 4, 4 and 12 digits joined by
// hyphens: 55 digits and 5 hyphens make 60 characters.
TEST(AnalyticsSettings, ApplicationKeyShape)
{
    struct Case
    {
        // A std::string rather than a C string, so that a case can end in a zero byte and still
        // count 60 characters.
        std::string key;
        bool accepted;
    };
    const std::string good = kTestApplicationKey;
    std::string sql = "'); DROP TABLE sessions; --";
    // Padded to the right length, so that the length check alone cannot be what refuses it.
    sql.resize(60, 'a');
    const Case cases[] = {
        { good, true },
        { "fedcba9876543210fedcba9-76543210-fedc-ba98-7654-3210fedcba98", true },
        { "00000000000000000000000-00000000-0000-0000-0000-000000000000", true },
        { "", false },
        // One character short or long, in the first and the last group.
        { good.substr(1), false },
        { good.substr(0, 59), false },
        { good + "0", false },
        { "0" + good, false },
        // Upper-case and non-hexadecimal digits.
        { "0123456789ABCDEF0123456-89abcdef-0123-4567-89ab-cdef01234567", false },
        { "0123456789abcdef0123456-89abcdeg-0123-4567-89ab-cdef01234567", false },
        // 60 characters, but groups of other lengths.
        { "0123456789abcdef012345-689abcdef-0123-4567-89ab-cdef01234567", false },
        { "0123456789abcdef0123456-89abcdef-01234-567-89ab-cdef01234567", false },
        // Other joints.
        { "0123456789abcdef0123456_89abcdef_0123_4567_89ab_cdef01234567", false },
        { "0123456789abcdef0123456-89abcdef-0123-4567-89ab-cdef0123456-", false },
        { "0123456789abcdef01234567-89abcdef0123-4567-89ab-cdef01234567", false },
        { good.substr(0, 59) + "\n", false },
        { good.substr(0, 59) + std::string(1, '\0'), false },
        { " " + good.substr(1), false },
        // SQL in the key's place, padded to 60 characters.
        { sql, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.accepted, IsAnalyticsApplicationKey(c.key)) << "\"" << c.key << "\" (" << c.key.size() << ")";
}

TEST(AnalyticsSettings, UploadURLMustBeHTTPOrHTTPS)
{
    struct Case
    {
        const char* url;
        bool accepted;
    };
    const Case cases[] = {
        { "https://analytics.example.com/upload", true },
        { "http://127.0.0.1:8080/u?app=1", true },
        { "HTTPS://example.com/", false },
        { "ftp://example.com/upload", false },
        { "file:///etc/passwd", false },
        { "https:example.com", false },
        { "https://", false },
        { "example.com/upload", false },
        { "https://example.com/a b", false },
        { "", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.accepted, IsAnalyticsUploadURL(c.url)) << c.url;
}

TEST(AnalyticsSettings, FileParsing)
{
    struct Case
    {
        const char* name;
        std::string text;
        bool accepted;
        const char* key;
        const char* url;
    };
    // Blanks around name and value are dropped and the first '=' splits the line, so "u?a=b&c=d"
    // stays whole. The oversized case adds nothing but a comment, which leaves its size as the one
    // reason to refuse it.
    const Case cases[] = {
        { "both", "ApplicationKey = k\nUploadURL = https://e.example/u\n", true, "k", "https://e.example/u" },
        { "comments, blanks, CRLF, no final newline",
          "# analytics\r\n\r\n  ApplicationKey\t=\tk  \r\n#UploadURL = x\r\nUploadURL=u", true, "k", "u" },
        { "value keeps later '='", "UploadURL = https://e.example/u?a=b&c=d\n", true, "", "https://e.example/u?a=b&c=d" },
        { "empty file", "", true, "", "" },
        { "empty value", "ApplicationKey =\n", true, "", "" },
        { "line without '='", "ApplicationKey k\n", false, "", "" },
        { "unknown name", "ApplicationKey = k\nSecret = s\n", false, "", "" },
        { "name in another case", "applicationkey = k\n", false, "", "" },
        { "name given twice", "ApplicationKey = k\nApplicationKey = l\n", false, "", "" },
        { "nul byte", std::string("ApplicationKey = k\0\n", 20), false, "", "" },
        { "too large", "ApplicationKey = k\n" + std::string(kAnalyticsSettingsMaxBytes, '#'), false, "", "" },
    };
    for (const Case& c : cases)
    {
        AnalyticsSettings settings;
        // A leftover value shows that the parser clears its output: it must be gone after a
        // refused text and after an empty one.
        settings.applicationKey = "stale";
        std::string error;
        EXPECT_EQ(c.accepted, ParseAnalyticsSettings(c.text, &settings, &error)) << c.name;
        EXPECT_EQ(c.key, settings.applicationKey) << c.name;
        EXPECT_EQ(c.url, settings.uploadURL) << c.name;
        // The error text is filled in exactly when the text is refused.
        EXPECT_EQ(c.accepted, error.empty()) << c.name << ": " << error;
    }
}

TEST_F(AnalyticsTest, KeyComesFromTheBundleSettingsFile)
{
    EXPECT_EQ(bundle + "/Analytics.settings", AnalyticsSettingsPath());
    {
        // A missing file is the normal state of a game without analytics, so it gives an empty key
        // and no log line.
        LogCapture log;
        EXPECT_EQ("", AnalyticsApplicationKey()) << "no file: no key";
        EXPECT_EQ(0u, log.Count());
    }

    WriteSettings(Settings(kTestApplicationKey, ""));
    EXPECT_EQ(kTestApplicationKey, AnalyticsApplicationKey());

    LogCapture log;
    // One unknown name refuses the whole file, although the key's own line is still good.
    WriteSettings(Settings(kTestApplicationKey, "") + "Endpoint = https://e.example/\n");
    EXPECT_EQ("", AnalyticsApplicationKey()) << "a damaged file gives no settings at all";
    EXPECT_EQ(1u, log.CountContaining("Analytics settings could not be read from " + bundle + "/Analytics.settings"));
}

TEST_F(AnalyticsTest, OversizedSettingsFileIsNotRead)
{
    // The padding is a comment line, so the text would parse if its size were ignored.
    WriteSettings(Settings(kTestApplicationKey, "") + std::string(64 * 1024, '#'));
    LogCapture log;
    EXPECT_EQ("", AnalyticsApplicationKey());
    EXPECT_EQ(1u, log.CountContaining("larger than 4096 bytes"));
}
