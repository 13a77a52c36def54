#pragma once
// Stored object bytes laid out by hand, as another program's writer would
// lay them, for tests that must not depend on the engine's own writer.
#include <cstdint>
#include <string>
#include <vector>

// A little-endian 32-bit word.
void AppendWord(std::vector<uint8_t>& bytes, uint32_t word);
// "size", the characters, then zeros up to the next multiple of 4.
void AppendString(std::vector<uint8_t>& bytes, const std::string& text);
