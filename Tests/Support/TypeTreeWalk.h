#pragma once
// Follows a type tree over written bytes, independently of the engine's
// readers, to check that a tree describes what a writer wrote.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Serialize/TypeTree.h"

// A node met while walking a type tree over bytes: its dotted path, type and
// where its bytes are.
struct WalkedField
{
    std::string path;
    std::string type;
    size_t offset;
    size_t size;
};

// Follows the tree over the bytes as a type-tree reader would: basic nodes
// take their byte size, arrays their "size" and that many "data" elements,
// and Align follows every node flagged for it. Returns the bytes consumed
// (SIZE_MAX when the walk ran past the end); basic fields go to fields.
size_t WalkTypeTree(const TypeTree& tree, const std::vector<uint8_t>& bytes, std::vector<WalkedField>* fields);

// The little-endian word at an offset.
uint32_t ReadWord(const std::vector<uint8_t>& bytes, size_t offset);

// One line a node: name, type, byte size, meta flags (hex) and a version
// other than 1, indented two spaces a level; the root itself left out.
std::string DumpTypeTreeChildren(const TypeTree& root);
