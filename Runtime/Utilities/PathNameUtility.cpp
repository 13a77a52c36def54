/*
 * Splits, joins and compares path names purely as text, without asking the file system. The two
 * functions that read or remove an extension both rely on ExtensionDot, so they agree on where it
 * starts. Backslashes are ordinary characters to the splitting code, so
 * ConvertSeparatorsToForwardSlashes has to run before it on text that holds them.
 */
#include "Runtime/Utilities/PathNameUtility.h"

#include <algorithm>

std::string AppendPathName(const std::string& a, const std::string& b)
{
    return AppendPathNameWithSeparator(a, b, '/');
}

std::string AppendPathNameWithSeparator(const std::string& a, const std::string& b, char separator)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;

    bool aEnds = a[a.size() - 1] == separator;
    bool bBegins = b[0] == separator;
    // Drops one of the two separators: "a/" and "/b" give "a/b".
    if (aEnds && bBegins)
        return a + b.substr(1);
    if (aEnds || bBegins)
        return a + b;
    std::string result;
    result.reserve(a.size() + 1 + b.size());
    result += a;
    result += separator;
    result += b;
    return result;
}

std::string LastPathComponent(const std::string& path)
{
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return path;
    return path.substr(slash + 1);
}

std::string PathDirectoryPart(const std::string& path)
{
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    // "/a" gives an empty string, just like a path without a slash.
    return path.substr(0, slash);
}

// Position of the "." that starts the extension, or npos when the last path
// component has none.
static std::string::size_type ExtensionDot(const std::string& path)
{
    std::string::size_type dot = path.rfind('.');
    if (dot == std::string::npos)
        return std::string::npos;
    std::string::size_type slash = path.rfind('/');
    // A dot in front of the last slash belongs to a folder: in "a.b/c" the dot is at 1 and the
    // slash at 3, so there is no extension.
    if (slash != std::string::npos && slash > dot)
        return std::string::npos;
    return dot;
}

std::string GetPathNameExtension(const std::string& path)
{
    std::string::size_type dot = ExtensionDot(path);
    if (dot == std::string::npos)
        return std::string();
    // For "name." dot + 1 equals the size, which substr accepts and answers with an empty string.
    return path.substr(dot + 1);
}

std::string DeletePathNameExtension(const std::string& path)
{
    std::string::size_type dot = ExtensionDot(path);
    if (dot == std::string::npos)
        return path;
    return path.substr(0, dot);
}

std::string AppendPathNameExtension(const std::string& path, const std::string& extension)
{
    if (extension.empty())
        return path;
    return path + "." + extension;
}

void ConvertSeparatorsToForwardSlashes(std::string& path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
}

static inline char ToLowerASCII(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool PathBeginsWith(const std::string& path, const std::string& folder)
{
    if (path.size() < folder.size())
        return false;
    for (std::string::size_type i = 0; i < folder.size(); ++i)
    {
        if (ToLowerASCII(path[i]) != ToLowerASCII(folder[i]))
            return false;
    }
    // The match must end at a component boundary: "Assets2/x" starts with "Assets", but the next
    // character is "2", so it is not inside.
    return path.size() == folder.size() || folder.empty() || path[folder.size()] == '/';
}
