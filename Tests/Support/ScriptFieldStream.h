#pragma once
// A behaviour's script fields alone as bytes, written and read without the
// behaviour's own fields, for the script-field tests and fuzz target.
#include <cstdint>
#include <vector>

class MonoBehaviour;

std::vector<std::uint8_t> WriteScriptFields(MonoBehaviour& behaviour);
// The bytes consumed; the reader's corruption shows as outOfRange.
std::uint64_t ReadScriptFields(MonoBehaviour& behaviour, const std::vector<std::uint8_t>& bytes, bool* outOfRange = nullptr);
