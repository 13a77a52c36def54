#pragma once
// A 128-bit globally unique identifier and its 32-digit text form.
#include <cstdint>
#include <string>

struct GUID
{
    uint32_t data[4];

    GUID() : data{0, 0, 0, 0} {}
    GUID(uint32_t a, uint32_t b, uint32_t c, uint32_t d) : data{a, b, c, d} {}

    // Fills the GUID from a new random (version 4) UUID: word i is UUID bytes
    // 4i to 4i+3 read as a little-endian number.
    void Init();
};

// 32 lowercase hex digits; each word is written from its least significant
// nibble to its most significant one.
std::string GUIDToString(const GUID& guid);
