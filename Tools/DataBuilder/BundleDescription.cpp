/*
 * Turns description text into a BundleDescription, one statement at a time. SplitStatements cuts
 * the text into statements, drops comments and remembers the source line of every character.
 * ParseStatement then reads each statement through a StatementParser and adds a file, an object or
 * a field assignment to the bundle. A ParseState carries the current file and object from one
 * statement to the next, so their order matters. Errors inside a statement are thrown as
 * ParseFailure and caught in ParseBundleDescription, which reports the first one and stops. Class
 * names, field names and references are stored as written, not looked up.
 */
#include "Tools/DataBuilder/BundleDescription.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

std::string DescriptionError(const std::string& sourceName, int line, const std::string& reason)
{
    return sourceName + ":" + std::to_string(line) + ": " + reason;
}

namespace
{
// One statement with the source line of each of its characters; comments
// are already gone.
struct Statement
{
    // text and lines keep the same length: lines[i] is the source line of text[i]. Whatever edits
    // one must edit the other in step, as StatementParser::Line() indexes lines with a position in
    // text.
    std::string text;
    std::vector<int> lines;
};

struct ParseFailure
{
    int line;
    std::string reason;
};

// The cast to unsigned char matters: a byte above 127 can be a negative char, and passing that to
// the <cctype> functions is undefined. The same goes for the tests below.
bool IsIdentifierStart(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool IsIdentifierChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Object names may carry dots and dashes ("Camera.Transform").
bool IsNameChar(char c)
{
    return IsIdentifierChar(c) || c == '.' || c == '-';
}

bool IsNumberChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '+' || c == '-';
}

// Splits the text into statements: a newline ends one unless a bracket is
// still open. Strings may not run over a line end.
bool SplitStatements(const std::string& text, std::vector<Statement>& statements, ParseFailure& failure)
{
    Statement current;
    // Open brackets with the line they began on. A closing bracket pops the innermost one whatever
    // its kind, so "(1]" still ends a statement here; StatementParser::Value() then rejects it,
    // because it looks for the matching bracket.
    std::vector<std::pair<char, int> > open;
    bool inString = false;
    int line = 1;
    // Stores the statement gathered so far, unless it is blank, and starts a new one. Leading
    // space goes from text and lines together so that they stay aligned; trailing space stays and
    // is skipped by AtEnd().
    auto finish = [&]() {
        size_t first = 0;
        while (first < current.text.size() && std::isspace(static_cast<unsigned char>(current.text[first])))
            ++first;
        if (first < current.text.size())
        {
            current.text.erase(0, first);
            current.lines.erase(current.lines.begin(), current.lines.begin() + first);
            statements.push_back(current);
        }
        current = Statement();
    };
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        // Strings are handled before comments and brackets, so "#1 (draft" keeps its # and its
        // bracket opens nothing.
        if (inString)
        {
            if (c == '\n')
            {
                failure = { line, "unterminated string" };
                return false;
            }
            current.text += c;
            current.lines.push_back(line);
            // An escape pair is copied undecoded, for String() to decode later; taking both
            // characters at once keeps \" from ending the string. A backslash before a newline is
            // left alone, so that the newline is still seen as an unterminated string.
            if (c == '\\' && i + 1 < text.size() && text[i + 1] != '\n')
            {
                current.text += text[++i];
                current.lines.push_back(line);
            }
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '#')
        {
            while (i + 1 < text.size() && text[i + 1] != '\n')
                ++i;
            continue;
        }
        if (c == '\n')
        {
            if (open.empty())
                finish();
            else
            {
                // A newline inside brackets becomes a space, so that the words on both sides stay
                // apart. It belongs to the line it ends, hence the line count goes up only
                // afterwards.
                current.text += ' ';
                current.lines.push_back(line);
            }
            ++line;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '(' || c == '[')
            open.push_back(std::make_pair(c, line));
        else if (c == ')' || c == ']')
        {
            if (!open.empty())
                open.pop_back();
        }
        // Tabs and carriage returns outside strings become spaces, since
        // StatementParser::SkipSpace() knows only the space. This is also what lets files with
        // CRLF line ends parse.
        current.text += c == '\t' || c == '\r' ? ' ' : c;
        current.lines.push_back(line);
    }
    if (inString)
    {
        failure = { line, "unterminated string" };
        return false;
    }
    if (!open.empty())
    {
        failure = { open.back().second, std::string("'") + open.back().first + "' is never closed" };
        return false;
    }
    finish();
    return true;
}

// Recursive descent over one statement.
class StatementParser
{
public:
    // Keeps references to the statement's text and lines, so the statement must outlive the
    // parser.
    explicit StatementParser(const Statement& statement)
        : m_Text(statement.text), m_Lines(statement.lines), m_Pos(0), m_Depth(0) {}

    int Line() const
    {
        // The position may stand past the last character when an error is raised at the end of a
        // statement; the last character's line is reported then.
        if (m_Lines.empty())
            return 0;
        return m_Lines[m_Pos < m_Lines.size() ? m_Pos : m_Lines.size() - 1];
    }

    void SkipSpace()
    {
        while (m_Pos < m_Text.size() && m_Text[m_Pos] == ' ')
            ++m_Pos;
    }
    bool AtEnd()
    {
        SkipSpace();
        return m_Pos >= m_Text.size();
    }
    char Peek()
    {
        SkipSpace();
        return m_Pos < m_Text.size() ? m_Text[m_Pos] : '\0';
    }
    bool Accept(char c)
    {
        if (Peek() != c)
            return false;
        ++m_Pos;
        return true;
    }
    void Expect(char c, const std::string& what)
    {
        if (!Accept(c))
            Fail("expected " + what + Found());
    }
    [[noreturn]] void Fail(const std::string& reason) { throw ParseFailure{ Line(), reason }; }

    // " but found 'x'" or " at the end of the line".
    std::string Found()
    {
        if (AtEnd())
            return " at the end of the line";
        size_t end = m_Pos;
        while (end < m_Text.size() && m_Text[end] != ' ' && end - m_Pos < 20)
            ++end;
        return " but found '" + m_Text.substr(m_Pos, end - m_Pos) + "'";
    }

    // Tests for a whole word without taking it: "filename" does not match "file", because no
    // identifier character may follow the word.
    bool PeekWord(const char* word)
    {
        SkipSpace();
        size_t n = std::char_traits<char>::length(word);
        return m_Text.compare(m_Pos, n, word) == 0 && (m_Pos + n >= m_Text.size() || !IsIdentifierChar(m_Text[m_Pos + n]));
    }

    std::string Identifier(const char* what)
    {
        SkipSpace();
        if (m_Pos >= m_Text.size() || !IsIdentifierStart(m_Text[m_Pos]))
            Fail(std::string("expected ") + what + Found());
        const size_t start = m_Pos;
        while (m_Pos < m_Text.size() && IsIdentifierChar(m_Text[m_Pos]))
            ++m_Pos;
        return m_Text.substr(start, m_Pos - start);
    }

    // Decodes a quoted string and leaves the position after the closing quote. SplitStatements has
    // already refused unterminated strings, so the loop ends at a quote and the step over it stays
    // inside the text.
    std::string String()
    {
        SkipSpace();
        if (m_Pos >= m_Text.size() || m_Text[m_Pos] != '"')
            Fail("expected a string" + Found());
        ++m_Pos;
        std::string out;
        while (m_Pos < m_Text.size() && m_Text[m_Pos] != '"')
        {
            char c = m_Text[m_Pos++];
            if (c == '\\')
            {
                const char escaped = m_Pos < m_Text.size() ? m_Text[m_Pos++] : '\0';
                switch (escaped)
                {
                case '"': c = '"'; break;
                case '\\': c = '\\'; break;
                case 'n': c = '\n'; break;
                case 't': c = '\t'; break;
                default: Fail(std::string("unknown escape '\\") + escaped + "' in a string");
                }
            }
            out += c;
        }
        ++m_Pos;
        return out;
    }

    // An object name: bare (letters, digits, _ . -) or quoted.
    std::string Name()
    {
        if (Peek() == '"')
        {
            std::string name = String();
            if (name.empty())
                Fail("an object name may not be empty");
            return name;
        }
        SkipSpace();
        const size_t start = m_Pos;
        while (m_Pos < m_Text.size() && IsNameChar(m_Text[m_Pos]))
            ++m_Pos;
        if (m_Pos == start)
            Fail("expected an object name" + Found());
        return m_Text.substr(start, m_Pos - start);
    }

    // Reads a decimal number with an optional sign. An identifier character right after it is an
    // error, so 12px fails instead of yielding 12. Before failing, the position goes back to the
    // number's start so that Found() shows the whole token.
    int64_t Integer(const char* what)
    {
        SkipSpace();
        const size_t start = m_Pos;
        if (m_Pos < m_Text.size() && (m_Text[m_Pos] == '-' || m_Text[m_Pos] == '+'))
            ++m_Pos;
        while (m_Pos < m_Text.size() && std::isdigit(static_cast<unsigned char>(m_Text[m_Pos])))
            ++m_Pos;
        const std::string digits = m_Text.substr(start, m_Pos - start);
        if (digits.empty() || digits == "-" || digits == "+" || (m_Pos < m_Text.size() && IsIdentifierChar(m_Text[m_Pos])))
        {
            m_Pos = start;
            Fail(std::string("expected ") + what + Found());
        }
        // strtoll clamps a value that does not fit and reports it only through errno, which has to
        // be cleared first because success leaves an older ERANGE in place.
        errno = 0;
        const long long value = std::strtoll(digits.c_str(), nullptr, 10);
        if (errno == ERANGE)
        {
            m_Pos = start;
            Fail(std::string(what) + " " + digits + " is out of range");
        }
        return value;
    }

    // Picks the kind of value by its first character or word and calls itself for the items of
    // tuples and arrays. The line noted is where the value starts, so an item on a continued line
    // reports its own line and not that of the statement.
    DescribedValue Value()
    {
        DescribedValue value;
        value.line = (SkipSpace(), Line());
        const char c = Peek();
        if (c == '"')
        {
            value.kind = DescribedValue::kString;
            value.text = String();
        }
        else if (c == '@')
        {
            ++m_Pos;
            value.kind = DescribedValue::kReference;
            value.text = Name();
        }
        else if (c == '(' || c == '[')
        {
            // No serialized field nests this deep; the limit keeps the parser's stack small.
            if (++m_Depth > kMaxNesting)
                Fail("values nest deeper than " + std::to_string(kMaxNesting) + " levels");
            value.kind = c == '(' ? DescribedValue::kTuple : DescribedValue::kArray;
            const char close = c == '(' ? ')' : ']';
            ++m_Pos;
            // The closing bracket is tried first in each round, so () and [] are empty and a comma
            // before the closing bracket is allowed: [1, 2,] holds two items. Without a comma the
            // closing bracket has to follow.
            while (!Accept(close))
            {
                value.items.push_back(Value());
                if (!Accept(','))
                {
                    if (Peek() != close)
                        Fail(std::string("expected ',' or '") + close + "'" + Found());
                }
            }
            --m_Depth;
        }
        else if (PeekWord("true") || PeekWord("false"))
        {
            value.kind = DescribedValue::kBool;
            value.boolean = PeekWord("true");
            m_Pos += value.boolean ? 4 : 5;
        }
        else if (PeekWord("null"))
        {
            value.kind = DescribedValue::kNull;
            m_Pos += 4;
        }
        else if (c == '-' || c == '+' || c == '.' || std::isdigit(static_cast<unsigned char>(c)))
        {
            // The token is taken as text and not converted. -1.5e-3 is one token, as its second
            // minus follows an e, while 1-2 stops after the 1 and the caller then fails on the
            // minus.
            const size_t start = m_Pos;
            ++m_Pos;
            while (m_Pos < m_Text.size() && IsNumberChar(m_Text[m_Pos]))
            {
                // A sign inside a number only follows an exponent mark.
                const bool sign = m_Text[m_Pos] == '-' || m_Text[m_Pos] == '+';
                if (sign && m_Text[m_Pos - 1] != 'e' && m_Text[m_Pos - 1] != 'E')
                    break;
                ++m_Pos;
            }
            value.kind = DescribedValue::kNumber;
            value.text = m_Text.substr(start, m_Pos - start);
        }
        else
            Fail("expected a value" + Found());
        return value;
    }

    // field ('.' field | '[' index ']')*, each field bare or quoted.
    std::vector<FieldPathStep> Path(std::string& pathText)
    {
        std::vector<FieldPathStep> path;
        SkipSpace();
        const size_t start = m_Pos;
        size_t end = start;
        do
        {
            FieldPathStep step;
            step.field = Peek() == '"' ? String() : Identifier("a field name");
            while (Accept('['))
            {
                const int64_t index = Integer("an element index");
                if (index < 0)
                    Fail("an element index may not be negative");
                step.indices.push_back(index);
                Expect(']', "']'");
            }
            path.push_back(step);
            end = m_Pos;
        } while (Accept('.'));
        pathText = m_Text.substr(start, end - start);
        // Accept('[') skips spaces before end is noted. For "m_Name = 1" end therefore lies on the
        // =, and the text is "m_Name " until this loop drops the space.
        while (!pathText.empty() && pathText.back() == ' ')
            pathText.pop_back();
        return path;
    }

private:
    static const int kMaxNesting = 64;

    const std::string& m_Text;
    const std::vector<int>& m_Lines;
    size_t m_Pos;
    int m_Depth;
};

// A bundle file name is a single name inside the Data folder: a description
// cannot make the builder write anywhere else.
bool IsDataFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0')
            return false;
    return true;
}

// Where the statements of one text go: the index of the current file (-1
// before the first file line) and whether an object line came since.
struct ParseState
{
    // An index and not a pointer, since adding to bundle.files can move its elements.
    int file = -1;
    bool inObject = false;
};

// Tries the statement as a file line, then as an object line, then as a field assignment. The
// keyword alone does not decide: file needs a quote after it and object anything but =, so that
// fields with these names can still be assigned. Each attempt has its own parser, since testing
// for the keyword already moves the position. The bundle is changed only after the statement has
// been read and checked, so a failing statement leaves nothing behind.
void ParseStatement(const Statement& statement, const std::string& sourceName, BundleDescription& bundle,
                    ParseState& state)
{
    StatementParser parser(statement);
    if (parser.PeekWord("file") && (parser.Identifier("file"), parser.Peek() == '"'))
    {
        const int line = parser.Line();
        const std::string path = parser.String();
        if (!IsDataFileName(path))
            parser.Fail("'" + path + "' is not a file name inside the Data folder");
        // Options are gathered apart from the file and applied later. Zero and false mean not
        // given here, so a repeated line for the same file changes only the options it names.
        FileDescription options;
        while (!parser.AtEnd())
        {
            if (!parser.PeekWord("format") && !parser.PeekWord("target"))
                parser.Fail("unexpected text after the file name");
            const std::string option = parser.Identifier("format= or target= after the file name");
            parser.Expect('=', "'=' after " + option);
            const int64_t value = parser.Integer(option == "format" ? "a format version" : "a build target");
            if (option == "format" && value > 0 && value <= INT32_MAX)
                options.formatVersion = static_cast<uint32_t>(value);
            else if (option == "target" && value >= 0 && value <= INT32_MAX)
            {
                options.hasTargetPlatform = true;
                options.targetPlatform = static_cast<int32_t>(value);
            }
            else
                parser.Fail("unknown file option '" + option + "=" + std::to_string(value) +
                            "' (format= 1 to 2147483647, target= 0 to 2147483647)");
        }
        state.file = -1;
        // Names are matched over the whole bundle, which may already hold files from an earlier
        // text. A file found again keeps the source name and line of its first mention.
        for (size_t i = 0; i < bundle.files.size(); ++i)
            if (bundle.files[i].path == path)
                state.file = static_cast<int>(i);
        if (state.file < 0)
        {
            FileDescription added;
            added.path = path;
            added.sourceName = sourceName;
            added.line = line;
            bundle.files.push_back(added);
            state.file = static_cast<int>(bundle.files.size() - 1);
        }
        FileDescription& file = bundle.files[state.file];
        if (options.formatVersion != 0)
            file.formatVersion = options.formatVersion;
        if (options.hasTargetPlatform)
        {
            file.hasTargetPlatform = true;
            file.targetPlatform = options.targetPlatform;
        }
        // After a file line a field needs a new object line first, even when the file already
        // holds objects.
        state.inObject = false;
        return;
    }

    StatementParser keyword(statement);
    if (keyword.PeekWord("object") && (keyword.Identifier("object"), keyword.Peek() != '='))
    {
        ObjectDescription description;
        description.line = keyword.Line();
        description.sourceName = sourceName;
        description.className = keyword.Identifier("a class name");
        const bool isMesh = description.className == "Mesh";
        const bool isFont = description.className == "Font";
        const bool isClip = description.className == "AnimationClip";
        const char* const options = isMesh   ? "name=, id=, mesh=, compression= or usage="
                                    : isFont ? "name=, id=, face=, size= or characters="
                                    : isClip ? "name=, id= or clip="
                                             : "name= or id=";
        // Options come in free order and a repeated one overwrites the earlier value. name and id
        // work for any class, the others just for their own, so "object GameObject mesh=sphere"
        // fails as an unknown option.
        while (!keyword.AtEnd())
        {
            const std::string option = keyword.Identifier(options);
            keyword.Expect('=', "'=' after " + option);
            if (option == "name")
                description.name = keyword.Name();
            else if (option == "id")
            {
                description.localID = keyword.Integer("a local ID");
                if (description.localID <= 0 || description.localID > INT32_MAX)
                    keyword.Fail("a local ID lies between 1 and 2147483647");
            }
            else if (isMesh && option == "mesh")
            {
                // The quote has to be looked at before the value is read, as String() returns the
                // contents without it.
                description.meshSourceIsFile = keyword.Peek() == '"';
                description.meshSource = description.meshSourceIsFile ? keyword.String() : keyword.Identifier("a primitive");
            }
            else if (isMesh && option == "compression")
            {
                const int64_t level = keyword.Integer("a compression level");
                if (level < 0 || level > 3)
                    keyword.Fail("a compression level lies between 0 and 3");
                description.meshCompression = static_cast<int>(level);
            }
            else if (isMesh && option == "usage")
            {
                const int64_t flags = keyword.Integer("usage flags");
                if (flags < 0 || flags > INT32_MAX)
                    keyword.Fail("usage flags lie between 0 and 2147483647");
                description.meshUsageFlags = static_cast<int>(flags);
            }
            else if (isClip && option == "clip")
            {
                description.clipSourceIsFile = keyword.Peek() == '"';
                description.clipSource = description.clipSourceIsFile ? keyword.String() : keyword.Identifier("a generated clip");
            }
            else if (isFont && option == "face")
                description.fontFace = keyword.String();
            else if (isFont && option == "size")
            {
                const int64_t size = keyword.Integer("a pixel size");
                if (size < 4 || size > 128)
                    keyword.Fail("a font's pixel size lies between 4 and 128");
                description.fontPixelSize = static_cast<int>(size);
            }
            else if (isFont && option == "characters")
                description.fontCharacters = keyword.String();
            else
                keyword.Fail("unknown object option '" + option + "' (" + options + ")");
        }
        // These rules span several options and can be checked only after the loop, because size=
        // may stand before or after face=.
        if (isFont && !description.fontFace.empty() && description.fontPixelSize == 0)
            keyword.Fail("a font made from a face names its pixel size (size=)");
        if (isFont && description.fontFace.empty() && (description.fontPixelSize != 0 || !description.fontCharacters.empty()))
            keyword.Fail("a font's size= and characters= go with its face=");
        if (state.file < 0)
            keyword.Fail("an object comes after a file line");
        bundle.files[state.file].objects.push_back(description);
        state.inObject = true;
        return;
    }

    StatementParser field(statement);
    FieldAssignment assignment;
    assignment.line = field.Line();
    assignment.path = field.Path(assignment.pathText);
    field.Expect('=', "'=' after the field name");
    if (field.AtEnd())
        field.Fail("expected a value after '='");
    assignment.value = field.Value();
    if (!field.AtEnd())
        field.Fail("unexpected text after the value");
    // inObject means that the current file has at least one object, which is what makes back()
    // below valid. The check comes after the parsing, so a syntax error in a stray field is
    // reported first.
    if (!state.inObject)
        field.Fail("a field value comes after an object line");
    bundle.files[state.file].objects.back().fields.push_back(assignment);
}
}

bool ParseBundleDescription(const std::string& text, const std::string& sourceName, BundleDescription& bundle,
                            std::string* error)
{
    std::vector<Statement> statements;
    ParseFailure failure{ 0, "" };
    if (!SplitStatements(text, statements, failure))
    {
        if (error)
            *error = DescriptionError(sourceName, failure.line, failure.reason);
        return false;
    }
    // Each text starts outside any file or object.
    ParseState state;
    // Statements go straight into the caller's bundle, so after a failure it still holds those
    // read before the bad one.
    for (const Statement& statement : statements)
    {
        try
        {
            ParseStatement(statement, sourceName, bundle, state);
        }
        catch (const ParseFailure& thrown)
        {
            if (error)
                *error = DescriptionError(sourceName, thrown.line, thrown.reason);
            return false;
        }
    }
    return true;
}

bool ParseBundleDescriptionFile(const std::string& path, BundleDescription& bundle, std::string* error)
{
    std::error_code ignored;
    std::ifstream in;
    // On some platforms a directory can be opened as a stream, so anything but a regular file is
    // refused first. The overload with an error code reports file system errors without throwing.
    if (std::filesystem::is_regular_file(path, ignored))
        in.open(path, std::ios::binary);
    if (!in.is_open())
    {
        if (error)
            *error = path + ": cannot be read";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return ParseBundleDescription(text.str(), path, bundle, error);
}
