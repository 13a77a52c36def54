/*
 * Writes and checks a checksum list for the assemblies of one folder. Both directions share the
 * file name, the digest length and the two-space separator, so a change to the line format has to
 * be made in both. The writer goes through the paths in sorted order and stops at the first
 * failure, before it touches the list file. The checker stops at the first bad line or file and
 * returns the message to show.
 */
#include "Runtime/Mono/AssemblyDigests.h"

#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/SHA1.h"

#include <set>
#include <sstream>

const char* const kAssemblyDigestsFileName = "Assemblies.sha1";

namespace
{
const size_t kDigestLength = 40;

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool IsDigest(const std::string& text)
{
    if (text.size() != kDigestLength)
        return false;
    // Only lowercase hex passes, so ComputeSHA1Hex has to write lowercase too.
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// A plain file name of the folder itself: a list names nothing outside it.
bool IsPlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}
} // namespace

bool WriteAssemblyDigests(const std::string& managedFolder, std::string* error)
{
    std::set<std::string> paths;
    if (!ListDirectoryContents(managedFolder, paths))
    {
        *error = managedFolder + ": cannot be listed";
        return false;
    }
    std::string list;
    for (const std::string& path : paths)
    {
        const std::string name = LastPathComponent(path);
        // The match is case-sensitive: Game.dll is listed, Game.DLL is not.
        if (!EndsWith(name, ".dll"))
            continue;
        std::string bytes;
        if (!ReadFileToString(bytes, path))
        {
            *error = path + ": cannot be read";
            return false;
        }
        list += ComputeSHA1Hex(bytes.data(), bytes.size()) + "  " + name + "\n";
    }
    const std::string listPath = AppendPathName(managedFolder, kAssemblyDigestsFileName);
    if (!WriteBytesToFile(list.data(), list.size(), listPath))
    {
        *error = listPath + ": cannot be written";
        return false;
    }
    return true;
}

std::string CheckAssemblyDigests(const std::string& managedFolder)
{
    const std::string folderName = LastPathComponent(managedFolder);
    const std::string listPath = AppendPathName(managedFolder, kAssemblyDigestsFileName);
    if (!FileExists(listPath))
        return std::string();
    const std::string listName = AppendPathName(folderName, kAssemblyDigestsFileName);
    std::string list;
    if (!ReadFileToString(list, listPath))
        return "The " + listName + " file could not be read, quitting player!";
    std::istringstream lines(list);
    std::string line;
    // The newline after the last entry gives no extra line, but an empty line in between is
    // refused.
    while (std::getline(lines, line))
    {
        const std::string digest = line.substr(0, kDigestLength);
        const std::string name = line.size() > kDigestLength + 2 ? line.substr(kDigestLength + 2) : std::string();
        // The digest test must come first: it rejects a line shorter than 40 characters, for which
        // compare would throw. A line of exactly 40 can pass it but fails the separator test. In a
        // good line the name starts at index 42, after the two spaces.
        if (!IsDigest(digest) || line.compare(kDigestLength, 2, "  ") != 0 || !IsPlainName(name))
            return "The " + listName + " file could not be read, quitting player!";
        const std::string path = AppendPathName(managedFolder, name);
        const std::string shownName = AppendPathName(folderName, name);
        std::string bytes;
        if (!FileExists(path))
            return "No " + shownName + " file was found, quitting player!";
        // A file that exists but cannot be read is reported as damaged too.
        if (!ReadFileToString(bytes, path) || ComputeSHA1Hex(bytes.data(), bytes.size()) != digest)
            return "The " + shownName + " file is damaged (its digest is not the one it was built with), quitting player!";
    }
    return std::string();
}
