/*
 * Loads compressed textures from fixture files, one kind written as hex text and one stored as a
 * binary picture. GetHandMadeTexture scans word by word for the wanted header, collects bytes
 * through ParseHex until the next header, and checks their number against ChainBytes. Problems are
 * reported as test failures and give back an empty texture.
 */
#include "Tests/Support/HandMadeTextures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace
{
bool ParseHex(const std::string& text, std::vector<uint8_t>& out)
{
    if (text.size() % 2 != 0)
        return false;
    for (size_t i = 0; i < text.size(); i += 2)
    {
        // Both digits are checked first because std::stoi throws on text without a number and
        // would accept "1g" as 1.
        if (!std::isxdigit(static_cast<unsigned char>(text[i])) || !std::isxdigit(static_cast<unsigned char>(text[i + 1])))
            return false;
        out.push_back(uint8_t(std::stoi(text.substr(i, 2), nullptr, 16)));
    }
    return true;
}

// Sides halve per level and stop at 1: 8 x 2 with three levels counts 8 x 2, 4 x 1 and 2 x 1.
int64_t ChainBytes(const HandMadeTexture& texture)
{
    int64_t bytes = 0;
    for (int level = 0; level < texture.levels; ++level)
        bytes += GetTextureImageSize(std::max(texture.width >> level, 1), std::max(texture.height >> level, 1),
                                     texture.format);
    return bytes;
}
} // namespace

HandMadeTexture GetHandMadeTexture(const std::string& name)
{
    const std::string path = std::string(ZORVA_FIXTURES_DIR) + "/Textures/hand-made-blocks.txt";
    std::ifstream file(path);
    EXPECT_TRUE(file.good()) << path;
    HandMadeTexture found;
    bool reading = false;
    bool done = false;
    std::string line;
    while (!done && std::getline(file, line))
    {
        // Without a '#', find gives npos and the whole line is kept.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string word;
        while (words >> word)
        {
            if (word == "texture")
            {
                // The one asked for ends where the next begins.
                done = reading;
                if (done)
                    break;
                HandMadeTexture texture;
                // All five fields must stand on the header's own line, as the stream holds only
                // that line.
                words >> texture.name >> texture.format >> texture.width >> texture.height >> texture.levels;
                reading = texture.name == name;
                if (reading)
                    found = texture;
                continue;
            }
            // Words under other textures are skipped unchecked.
            if (reading && !ParseHex(word, found.bytes))
            {
                ADD_FAILURE() << path << ": '" << word << "' in " << name << " is not hex bytes";
                return HandMadeTexture();
            }
        }
    }
    if (found.name.empty())
    {
        ADD_FAILURE() << path << " has no texture " << name;
        return HandMadeTexture();
    }
    if (int64_t(found.bytes.size()) != ChainBytes(found))
    {
        ADD_FAILURE() << name << " has " << found.bytes.size() << " bytes, its levels need " << ChainBytes(found);
        return HandMadeTexture();
    }
    return found;
}

HandMadeTexture GetETC1PatternTexture()
{
    HandMadeTexture texture;
    std::ifstream file(std::string(ZORVA_FIXTURES_DIR) + "/Textures/pattern-22x13.pkm", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The first 16 bytes are the header, so a file no longer than that has no picture data.
    if (!file.is_open() || bytes.size() <= 16)
    {
        ADD_FAILURE() << "pattern-22x13.pkm cannot be read or holds no blocks";
        return texture;
    }
    texture.name = "pattern-22x13";
    texture.format = kTexFormatETC1RGB;
    texture.width = 22;
    texture.height = 13;
    texture.levels = 1;
    texture.bytes.assign(bytes.begin() + 16, bytes.end());
    return texture;
}
