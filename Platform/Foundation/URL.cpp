#include "Platform/Foundation/URL.h"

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

    url->m_Text = text;
    url->m_Scheme = scheme;
    return true;
}
