#pragma once
// The list of errors and warnings a shader parse leaves for its caller.
// Entries stay ordered by line, then by message bytes; an entry equal in line
// and message to one already listed is not added again. Line -1 marks a
// message about the whole shader, 0 one without a line.
#include <set>
#include <string>

struct ShaderErrorEntry
{
    std::string message;
    int line;
    bool isWarning;

    bool operator<(const ShaderErrorEntry& other) const
    {
        if (line != other.line)
            return line < other.line;
        return message < other.message;
    }
};

class ShaderErrors
{
public:
    typedef std::set<ShaderErrorEntry> Entries;

    void Add(const std::string& message, int line, bool isWarning) { m_Entries.insert({message, line, isWarning}); }
    void Clear() { m_Entries.clear(); }
    // True when some entry is an error; warnings alone never count.
    bool HasErrors() const;

    const Entries& GetEntries() const { return m_Entries; }

private:
    Entries m_Entries;
};

inline void AddShaderError(ShaderErrors& errors, const std::string& message, int line, bool isWarning)
{
    errors.Add(message, line, isWarning);
}
inline bool HasShaderErrors(const ShaderErrors& errors) { return errors.HasErrors(); }
inline void ClearShaderErrors(ShaderErrors& errors) { errors.Clear(); }
