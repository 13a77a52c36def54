/*
 * Walks a type tree and serialized bytes side by side to find where each field lies, and prints
 * trees as text. One position is shared by the whole recursion and moved on by array counts,
 * leaves and alignment. The first node that does not fit ends the walk. Bytes left over are no
 * error, so a caller has to compare the result with the size.
 */
#include "Tests/Support/TypeTreeWalk.h"

#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

#include <cstdio>

namespace
{
bool WalkNode(const TypeTree& node, const std::vector<uint8_t>& bytes, size_t& position, const std::string& path,
              std::vector<WalkedField>* fields)
{
    if (node.m_IsArray)
    {
        // Of an array's two children only the last, the element, is walked; the count is read here
        // directly as four bytes.
        if (node.m_Children.size() != 2 || position + 4 > bytes.size())
            return false;
        const int32_t count = static_cast<int32_t>(ReadWord(bytes, position));
        if (fields)
            fields->push_back({ path + ".size", "SInt32", position, 4 });
        position += 4;
        if (count < 0)
            return false;
        const TypeTree& element = node.m_Children.back();
        for (int32_t i = 0; i < count; ++i)
            if (!WalkNode(element, bytes, position, path + "[" + std::to_string(i) + "]", fields))
                return false;
    }
    else if (node.m_Children.empty())
    {
        if (node.m_ByteSize <= 0 || position + node.m_ByteSize > bytes.size())
            return false;
        if (fields)
            fields->push_back({ path, node.m_Type, position, static_cast<size_t>(node.m_ByteSize) });
        position += node.m_ByteSize;
    }
    else
    {
        for (const TypeTree& child : node.m_Children)
            if (!WalkNode(child, bytes, position, path.empty() ? child.m_Name : path + "." + child.m_Name, fields))
                return false;
    }
    // Rounds up to a multiple of four from the start of the bytes: 5 becomes 8, and 8 stays.
    if (node.m_MetaFlag & kAlignBytesFlag)
        position = (position + 3) & ~size_t(3);
    return true;
}
}

size_t WalkTypeTree(const TypeTree& tree, const std::vector<uint8_t>& bytes, std::vector<WalkedField>* fields)
{
    size_t position = 0;
    // Fields noted before the failure stay in the list.
    if (!WalkNode(tree, bytes, position, "", fields))
        return SIZE_MAX;
    return position;
}

uint32_t ReadWord(const std::vector<uint8_t>& bytes, size_t offset)
{
    // The lowest byte comes first: 1, 2, 0, 0 gives 513. The caller makes sure that four bytes
    // remain.
    return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 | uint32_t(bytes[offset + 2]) << 16 |
           uint32_t(bytes[offset + 3]) << 24;
}

namespace
{
void DumpNode(const TypeTree& node, int depth, std::string& out)
{
    char flags[16];
    std::snprintf(flags, sizeof(flags), "0x%X", node.m_MetaFlag);
    out += std::string(static_cast<size_t>(depth) * 2, ' ') + node.m_Name + " " + node.m_Type + " " +
           std::to_string(node.m_ByteSize) + " " + flags;
    if (node.m_Version != 1)
        out += " v" + std::to_string(node.m_Version);
    out += "\n";
    for (const TypeTree& child : node.m_Children)
        DumpNode(child, depth + 1, out);
}
} // namespace

std::string DumpTypeTreeChildren(const TypeTree& root)
{
    std::string out;
    // The root's own line is left out, so its children stand at depth 0.
    for (const TypeTree& child : root.m_Children)
        DumpNode(child, 0, out);
    return out;
}
