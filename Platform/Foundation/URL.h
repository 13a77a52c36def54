#pragma once
// A URL made from text. Making one fails (no URL) for text that is not a
// well-formed URL reference: empty text, characters outside the URL
// character set (blanks, control and non-ASCII bytes, '"', '<', '>', '\\',
// '^', '`', '{', '|', '}'), a '%' not followed by two hex digits, more than
// one '#', or a scheme that does not start with a letter.
#include <string>

class URL
{
public:
    // Returns false and leaves url alone when text is not a URL.
    static bool FromString(const std::string& text, URL* url);
    // "file://" and the path with every byte outside the URL character set,
    // and '%', '?' and '#', percent-encoded; a relative path is taken as is.
    static URL FileURLWithPath(const std::string& path);

    const std::string& GetAbsoluteString() const { return m_Text; }
    // The part before the first ':' when that part is a scheme; else empty.
    const std::string& GetScheme() const { return m_Scheme; }
    // The scheme is "file" (any case).
    bool IsFileURL() const;
    // Of a file URL: the path after "file://", percent-decoded; else empty.
    std::string GetFilePath() const;
    // The host (lower case) and port (the scheme's own when none is
    // written) as a URL connection reads them; empty and 0 when the URL
    // names none.
    std::string GetHost() const;
    int GetPort() const;

private:
    std::string m_Text;
    std::string m_Scheme;
};
