#pragma once
// Copies of large blocks whose speed does not hang on how the two ends lie
// against each other. The C library's memcpy on some processors falls to a
// tenth of its speed when the destination is 16 bytes past the source's
// 64-byte step, as it is between the script heap's arrays and the engine's
// own; this copy stores to aligned destination lines whatever the source.
#include <cstddef>

void CopyMemoryBlock(void* destination, const void* source, size_t bytes);
