/*
 * Checks and splits URL text by hand, and leaves host and port to libcurl's parser. FromString and
 * FileURLWithPath fill the text and the scheme together, and the file-path methods rely on that:
 * the text has been checked or escaped, so decoding meets whole escapes. Host and port are parsed
 * afresh from the text at each call.
 */
#include "Platform/Foundation/URL.h"

#include <curl/curl.h>

#include <cstdlib>
#include <cstring>

static bool IsAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

static bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

static bool IsHexDigit(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Unreserved and reserved characters of a URL reference; '%' is handled apart.
static bool IsURLCharacter(char c)
{
    if (IsAlpha(c) || IsDigit(c))
        return true;
    // strchr also finds the terminating zero of its list, so a zero byte has to be ruled out
    // first.
    return c != '\0' && std::strchr("-._~:/?#[]@!$&'()*+,;=", c) != NULL;
}

static bool IsSchemeCharacter(char c)
{
    return IsAlpha(c) || IsDigit(c) || c == '+' || c == '-' || c == '.';
}

bool URL::FromString(const std::string& text, URL* url)
{
    if (text.empty() || url == NULL)
        return false;

    int fragments = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        char c = text[i];
        if (c == '%')
        {
            // Both hex digits must lie inside the text: "a%4" has size 3, and 1 + 2 >= 3 refuses
            // it.
            if (i + 2 >= text.size())
                return false;
            if (!IsHexDigit(text[i + 1]) || !IsHexDigit(text[i + 2]))
                return false;
            i += 2;
            continue;
        }
        if (!IsURLCharacter(c))
            return false;
        if (c == '#' && ++fragments > 1)
            return false;
    }

    // A ':' before any '/', '?' or '#' ends a scheme, which must be well formed.
    std::string scheme;
    // Only the first delimiter counts: "/a:b" stops at the '/' and has no scheme, while ":b" has
    // an empty one and is refused.
    size_t end = text.find_first_of(":/?#");
    if (end != std::string::npos && text[end] == ':')
    {
        scheme = text.substr(0, end);
        if (scheme.empty() || !IsAlpha(scheme[0]))
            return false;
        for (char c : scheme)
        {
            if (!IsSchemeCharacter(c))
                return false;
        }
    }

    // Written only after the last check, so a refusal leaves the caller's URL as it was.
    url->m_Text = text;
    url->m_Scheme = scheme;
    return true;
}

static int HexValue(char c)
{
    if (IsDigit(c))
        return c - '0';
    // Holds for hex digits only: setting bit 0x20 lowers the case, so 'F' becomes 'f' and gives 5
    // + 10 = 15.
    return (c | 0x20) - 'a' + 10;
}

URL URL::FileURLWithPath(const std::string& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string text = "file://";
    for (unsigned char c : path)
    {
        // A bare '?' or '#' would begin a query or fragment, so both are escaped; a blank, byte
        // 0x20, becomes "%20".
        if (IsURLCharacter(static_cast<char>(c)) && c != '?' && c != '#')
        {
            text += static_cast<char>(c);
            continue;
        }
        text += '%';
        text += kHex[c >> 4];
        text += kHex[c & 15];
    }
    URL url;
    url.m_Text = text;
    url.m_Scheme = "file";
    return url;
}

bool URL::IsFileURL() const
{
    if (m_Scheme.size() != 4)
        return false;
    for (size_t i = 0; i < 4; ++i)
        if ((m_Scheme[i] | 0x20) != "file"[i])
            return false;
    return true;
}

std::string URL::GetFilePath() const
{
    static const char kPrefix[] = "file://";
    const size_t prefixLength = sizeof(kPrefix) - 1;
    // The scheme is four letters long, so the "://" must stand at index 4; "file:/a" gives an
    // empty path.
    if (!IsFileURL() || m_Text.size() < prefixLength || m_Text.compare(4, 3, "://") != 0)
        return std::string();
    // FromString and FileURLWithPath leave only whole escapes.
    std::string path;
    for (size_t i = prefixLength; i < m_Text.size(); ++i)
    {
        if (m_Text[i] == '%' && i + 2 < m_Text.size())
        {
            path += static_cast<char>(HexValue(m_Text[i + 1]) * 16 + HexValue(m_Text[i + 2]));
            i += 2;
            continue;
        }
        path += m_Text[i];
    }
    return path;
}

// libcurl's own parser: the host a connection reaches is the one it reads.
static std::string URLPart(const std::string& text, CURLUPart which, unsigned int flags)
{
    CURLU* handle = curl_url();
    std::string result;
    char* part = nullptr;
    // Any failure, such as a text without a scheme, leaves the result empty.
    if (handle != nullptr && curl_url_set(handle, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK &&
        curl_url_get(handle, which, &part, flags) == CURLUE_OK)
    {
        result = part;
        curl_free(part);
    }
    curl_url_cleanup(handle);
    return result;
}

std::string URL::GetHost() const
{
    std::string host = URLPart(m_Text, CURLUPART_HOST, 0);
    for (char& c : host)
    {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return host;
}

int URL::GetPort() const
{
    // atoi turns the empty text of a missing port into 0.
    return std::atoi(URLPart(m_Text, CURLUPART_PORT, CURLU_DEFAULT_PORT).c_str());
}
