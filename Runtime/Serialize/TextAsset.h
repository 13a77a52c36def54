#pragma once
// Text content stored in serialized files: plain text of the game and,
// through subclasses, script descriptions, shader sources and stored GPU
// programs. The text is kept as bytes, not necessarily UTF-8.
#include <string>

#include "Runtime/BaseClasses/NamedObject.h"

class TextAsset : public NamedObject
{
    DECLARE_OBJECT_CLASS(TextAsset, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    TextAsset(BaseAllocator* allocator, int mode);
    ~TextAsset() override;

    void PostLoad(int mode) override;

    // Virtual operations appended after EditorExtension's, in slot order.
    // The script becomes the text. Unless raw bytes are kept, text the
    // script runtime would not take as a string keeps only its bytes up to
    // Always true for a text asset.
    virtual bool SetScript(const std::string& text, bool keepRawBytes);
    // A subclass reacts to new text here (a shader parses it).
    virtual bool SetScriptText(const std::string& text);
    // The name of what the text describes; empty for a plain text asset.
    virtual const std::string& GetContentName() const;

    const std::string& GetScript() const { return m_Script; }
    const std::string& GetPathName() const { return m_PathName; }
    void SetPathName(const std::string& path) { m_PathName = path; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Script, "m_Script", 1);
        transfer.Transfer(m_PathName, "m_PathName", 1);
    }

private:
    std::string m_PathName;
    std::string m_Script;
};

// Whether the script runtime takes the bytes as a managed string: strict
// UTF-8, with no sequence cut off by the end.
bool IsTextAcceptedAsScriptingString(const std::string& text);
