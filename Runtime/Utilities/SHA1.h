#pragma once
// SHA-1 digests as text, for naming cache entries.
#include <cstddef>
#include <string>

// The 20-byte digest of the data as 40 lowercase hex digits.
std::string ComputeSHA1Hex(const void* data, size_t length);
