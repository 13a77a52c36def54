#pragma once
// The compressed textures written by hand in
// Tests/Fixtures/Textures/hand-made-blocks.txt, by name.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Graphics/TextureFormat.h"

struct HandMadeTexture
{
    std::string name;
    TextureFormat format = 0;
    int width = 0;
    int height = 0;
    int levels = 0;
    // Every level, level 0 first.
    std::vector<uint8_t> bytes;
};

// The texture of that name; a test failure (and an empty texture) when the
// file has none, or its bytes are not the size its levels need.
HandMadeTexture GetHandMadeTexture(const std::string& name);

// The ETC1 picture of Tests/Fixtures/Textures/pattern-22x13.pkm (22 x 13,
// one level) as its encoder wrote it, without the file's 16-byte header; a
// test failure (and an empty texture) when the file cannot be read.
HandMadeTexture GetETC1PatternTexture();
