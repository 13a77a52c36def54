#include "Runtime/Serialize/TextAsset.h"

#include "Runtime/Utilities/UTF8.h"

IMPLEMENT_CLASS(TextAsset, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(TextAsset)

TextAsset::TextAsset(BaseAllocator* allocator, int mode)
    : NamedObject(allocator, mode)
{
}

TextAsset::~TextAsset()
{
}

void TextAsset::PostLoad(int)
{
}

bool TextAsset::SetScript(const std::string& text, bool keepRawBytes)
{
    m_Script = text;
    if (keepRawBytes || IsTextAcceptedAsScriptingString(text))
        return true;
    std::string kept;
    kept.reserve(text.size());
    for (char c : text)
        if (static_cast<unsigned char>(c) <= 126)
            kept.push_back(c);
    m_Script.swap(kept);
    return true;
}

bool TextAsset::SetScriptText(const std::string& text)
{
    return SetScript(text, false);
}

const std::string& TextAsset::GetContentName() const
{
    static const std::string empty;
    return empty;
}

bool IsTextAcceptedAsScriptingString(const std::string& text)
{
    // The converter keeps the text before a sequence cut off by the end.
    // Zeros after the text, as many as the longest sequence's trailing
    // bytes, turn such a sequence into an illegal one.
    std::string terminated = text;
    terminated.append(5, '\0');
    std::vector<uint16_t> units;
    return ConvertUTF8StringToUTF16(terminated, units);
}
