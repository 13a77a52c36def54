#pragma once
// Path names as plain strings. "/" is the only separator the engine knows;
// content that arrives with backslashes is converted first.
#include <string>

std::string AppendPathName(const std::string& a, const std::string& b);
// Joins a and b so that exactly one separator stands at the seam, unless one
// of them is empty (then the other is returned as it is).
std::string AppendPathNameWithSeparator(const std::string& a, const std::string& b, char separator);

// The part after the last "/"; the whole path when there is none.
std::string LastPathComponent(const std::string& path);
// The part before the last "/"; empty when there is none.
std::string PathDirectoryPart(const std::string& path);

// The extension is what follows the last "." of the last path component.
std::string GetPathNameExtension(const std::string& path);
std::string DeletePathNameExtension(const std::string& path);
std::string AppendPathNameExtension(const std::string& path, const std::string& extension);

void ConvertSeparatorsToForwardSlashes(std::string& path);

// True when path is folder itself or lies inside it, ignoring ASCII case.
bool PathBeginsWith(const std::string& path, const std::string& folder);
