/*
 * Feeds small description texts to the parser and checks either the resulting bundle or the exact
 * error message. For accepted texts, Dump turns the parsed bundle into a plain string, with
 * DumpValue handling nested values, so a whole parse is compared in one step. Two tables hold the
 * cases, one of texts with their dumps and one of texts with their messages. Separate tests cover
 * what does not fit a table: the nesting limit, the state between two texts, and files that cannot
 * be read.
 */
#include <gtest/gtest.h>

#include "Tests/Tools/DataBuilder/DataBuilderTestSupport.h"

namespace
{
// Calls itself for the items of tuples and arrays. The forms are kept distinct so that kinds
// cannot be confused in a comparison: the string 1 prints as '1' with quotes, the number as 1, and
// a reference with a leading @.
std::string DumpValue(const DescribedValue& value)
{
    switch (value.kind)
    {
    // The number's source text, not a converted value, so 0x1F and +2 come back exactly as
    // written.
    case DescribedValue::kNumber: return value.text;
    // The text is already unescaped here and is not escaped again, so an expected dump contains
    // real newlines and tabs.
    case DescribedValue::kString: return "'" + value.text + "'";
    case DescribedValue::kBool: return value.boolean ? "true" : "false";
    case DescribedValue::kNull: return "null";
    case DescribedValue::kReference: return "@" + value.text;
    case DescribedValue::kTuple:
    case DescribedValue::kArray:
    {
        std::string out = value.kind == DescribedValue::kTuple ? "(" : "[";
        // A space goes before every item but the first, and the source's commas disappear: (1,
        // null,) becomes (1 null), the trailing comma adding no item.
        for (size_t i = 0; i < value.items.size(); ++i)
            out += (i ? " " : "") + DumpValue(value.items[i]);
        return out + (value.kind == DescribedValue::kTuple ? ")" : "]");
    }
    }
    // Reached only by a kind that has no case above; the mark then shows up in the compared dump.
    return "?";
}

// One line per file, object and field: "file P [format=F] [target=T]", "object C name=N id=I
// @line", "path/step[i] = value @line".
std::string Dump(const BundleDescription& bundle)
{
    std::string out;
    for (const FileDescription& file : bundle.files)
    {
        out += "file " + file.path;
        // Zero stands for no format given. It cannot clash with a real one, as the parser refuses
        // format=0.
        if (file.formatVersion != 0)
            out += " format=" + std::to_string(file.formatVersion);
        // The target needs a flag of its own because 0 is a valid target: target=0 must print,
        // while a file without the option prints nothing.
        if (file.hasTargetPlatform)
            out += " target=" + std::to_string(file.targetPlatform);
        out += "\n";
        for (const ObjectDescription& object : file.objects)
        {
            // An object without id= shows id=0, a value the parser refuses when it is written out,
            // so the two cannot be mixed up.
            out += "object " + object.className + " name=" + object.name + " id=" + std::to_string(object.localID) +
                   " @" + std::to_string(object.line) + "\n";
            for (const FieldAssignment& field : object.fields)
            {
                std::string path;
                // Steps are joined with a slash instead of the source's dot, which makes the split
                // visible: m_Axes[1].sensitivity becomes m_Axes[1]/sensitivity, two steps with the
                // index on the first.
                for (const FieldPathStep& step : field.path)
                {
                    path += (path.empty() ? "" : "/") + step.field;
                    // One step may carry several indices, as in m[0][2].
                    for (int64_t index : step.indices)
                        path += "[" + std::to_string(index) + "]";
                }
                // The line is the one where the assignment starts, even if its value runs over
                // several lines.
                out += path + " = " + DumpValue(field.value) + " @" + std::to_string(field.line) + "\n";
            }
        }
    }
    return out;
}

// One accepted text: a label shown on failure, the source, and the dump expected from it.
struct ParseCase
{
    const char* what;
    const char* text;
    const char* dump;
};

const ParseCase kGoodCases[] = {
    { "files, objects and fields, with comments and blank lines",
      "# a bundle\n\nfile \"mainData\"\nobject PlayerSettings   # the first manager\n  companyName = \"Example\"\n\n"
      "file \"level0\"\nobject GameObject name=Camera\n",
      "file mainData\nobject PlayerSettings name= id=0 @4\ncompanyName = 'Example' @5\n"
      "file level0\nobject GameObject name=Camera id=0 @8\n" },
    { "object options in any order, quoted and dotted names",
      "file \"a\"\nobject Transform id=7 name=Camera.Transform\nobject GameObject name=\"Main Camera\"\n",
      "file a\nobject Transform name=Camera.Transform id=7 @2\nobject GameObject name=Main Camera id=0 @3\n" },
    { "numbers keep their text for the field's type",
      "file \"a\"\nobject X\n  a = -1.5e-3\n  b = 0x1F\n  c = +2\n  d = .5\n",
      "file a\nobject X name= id=0 @2\na = -1.5e-3 @3\nb = 0x1F @4\nc = +2 @5\nd = .5 @6\n" },
    { "strings with escapes; a # inside a string is text",
      "file \"a\"\nobject X\n  s = \"say \\\"hi\\\"\\n\\t\\\\ # not a comment\"\n",
      "file a\nobject X name= id=0 @2\ns = 'say \"hi\"\n\t\\ # not a comment' @3\n" },
    { "booleans, null, references, nested tuples and arrays, trailing commas",
      "file \"a\"\nobject X\n  v = [ (4, @Camera.Transform), (1, null,), [], (), true, false, @\"quoted name\", ]\n",
      "file a\nobject X name= id=0 @2\nv = [(4 @Camera.Transform) (1 null) [] () true false @quoted name] @3\n" },
    { "a value with open brackets goes on over the next lines",
      "file \"a\"\nobject X\n  levels = [\n    \"one\",   # first\n    \"two\"\n  ]\n  after = 1\n",
      "file a\nobject X name= id=0 @2\nlevels = ['one' 'two'] @3\nafter = 1 @7\n" },
    { "quoted field names, dotted paths and element indices",
      "file \"a\"\nobject X\n  \"Override IPod Music\" = true\n  m_SupportedAspectRatios.\"16:9\" = false\n"
      "  m_Axes[1].sensitivity = 2\n  m[0][2] = 3\n",
      "file a\nobject X name= id=0 @2\nOverride IPod Music = true @3\nm_SupportedAspectRatios/16:9 = false @4\n"
      "m_Axes[1]/sensitivity = 2 @5\nm[0][2] = 3 @6\n" },
    { "a file named again takes more objects",
      "file \"a\"\nobject X\nfile \"b\"\nobject Y\nfile \"a\"\nobject Z\n  f = 1\n",
      "file a\nobject X name= id=0 @2\nobject Z name= id=0 @6\nf = 1 @7\nfile b\nobject Y name= id=0 @4\n" },
    { "file options in any order, kept when the file is named again",
      "file \"a\" target=0 format=6\nobject X\nfile \"a\"\nfile \"b\" format=2147483647\n",
      "file a format=6 target=0\nobject X name= id=0 @2\nfile b format=2147483647\n" },
    { "fields named like the keywords",
      "file \"a\"\nobject X\n  file = 1\n  object = 2\n",
      "file a\nobject X name= id=0 @2\nfile = 1 @3\nobject = 2 @4\n" },
    { "tabs and CRLF line ends",
      "file \"a\"\r\nobject\tX\r\n\tf\t=\t1\r\n",
      "file a\nobject X name= id=0 @2\nf = 1 @3\n" },
};

TEST(DescriptionParser, ParsesTheStatementsOfEveryForm)
{
    // The checks are EXPECTs, so one failing case does not hide the ones after it.
    for (const ParseCase& c : kGoodCases)
    {
        // Fresh for each case, since parsing adds to the bundle it is given.
        BundleDescription bundle;
        std::string error;
        EXPECT_TRUE(ParseBundleDescription(c.text, "t.txt", bundle, &error)) << c.what << ": " << error;
        // Compared even when parsing failed, which then shows how much had been taken in. The
        // macro compares text here, not pointers, because one side is a std::string.
        EXPECT_EQ(c.dump, Dump(bundle)) << c.what;
    }
}

const RefusalCase kErrorCases[] = {
    { "object GameObject\n", "t.txt:1: an object comes after a file line" },
    { "file \"a\"\n  m_Name = \"x\"\n", "t.txt:2: a field value comes after an object line" },
    { "file \"../mainData\"\n", "t.txt:1: '../mainData' is not a file name inside the Data folder" },
    { "file \"Data/level0\"\n", "t.txt:1: 'Data/level0' is not a file name inside the Data folder" },
    { "file \"..\"\n", "t.txt:1: '..' is not a file name inside the Data folder" },
    { "file \"\"\n", "t.txt:1: '' is not a file name inside the Data folder" },
    { "file \"a\" more\n", "t.txt:1: unexpected text after the file name" },
    { "file \"a\" format\n", "t.txt:1: expected '=' after format at the end of the line" },
    { "file \"a\" format=x\n", "t.txt:1: expected a format version but found 'x'" },
    { "file \"a\" format=0\n",
      "t.txt:1: unknown file option 'format=0' (format= 1 to 2147483647, target= 0 to 2147483647)" },
    { "file \"a\" target=-1\n",
      "t.txt:1: unknown file option 'target=-1' (format= 1 to 2147483647, target= 0 to 2147483647)" },
    { "file \"a\"\nobject\n", "t.txt:2: expected a class name at the end of the line" },
    { "file \"a\"\nobject GameObject colour=red\n", "t.txt:2: unknown object option 'colour' (name= or id=)" },
    { "file \"a\"\nobject GameObject name\n", "t.txt:2: expected '=' after name at the end of the line" },
    { "file \"a\"\nobject GameObject name=\n", "t.txt:2: expected an object name at the end of the line" },
    { "file \"a\"\nobject GameObject name=\"\"\n", "t.txt:2: an object name may not be empty" },
    { "file \"a\"\nobject GameObject id=0\n", "t.txt:2: a local ID lies between 1 and 2147483647" },
    { "file \"a\"\nobject GameObject id=2147483648\n", "t.txt:2: a local ID lies between 1 and 2147483647" },
    { "file \"a\"\nobject GameObject id=x\n", "t.txt:2: expected a local ID but found 'x'" },
    { "file \"a\"\nobject GameObject id=12ab\n", "t.txt:2: expected a local ID but found '12ab'" },
    { "file \"a\"\nobject X\n  m_Name \"x\"\n", "t.txt:3: expected '=' after the field name but found '\"x\"'" },
    { "file \"a\"\nobject X\n  m_Name =\n", "t.txt:3: expected a value after '='" },
    { "file \"a\"\nobject X\n  m_Name = \"x\" y\n", "t.txt:3: unexpected text after the value" },
    { "file \"a\"\nobject X\n  m_Name = \"abc\n", "t.txt:3: unterminated string" },
    { "file \"a\"\nobject X\n  m_Name = \"a\\qb\"\n", "t.txt:3: unknown escape '\\q' in a string" },
    { "file \"a\"\nobject X\n  m_List = [1,\n  2,\n", "t.txt:3: '[' is never closed" },
    { "file \"a\"\nobject X\n  m_List = [1,\n  2 3]\n", "t.txt:4: expected ',' or ']' but found '3]'" },
    { "file \"a\"\nobject X\n  m_List = (1 2)\n", "t.txt:3: expected ',' or ')' but found '2)'" },
    { "file \"a\"\nobject X\n  m_Axes[-1].x = 1\n", "t.txt:3: an element index may not be negative" },
    { "file \"a\"\nobject X\n  m_Axes[a] = 1\n", "t.txt:3: expected an element index but found 'a]'" },
    { "file \"a\"\nobject X\n  m_Axes[1 x] = 1\n", "t.txt:3: expected ']' but found 'x]'" },
    { "file \"a\"\nobject X\n  = 3\n", "t.txt:3: expected a field name but found '='" },
    { "file \"a\"\nobject X\n  m_Flag = yes\n", "t.txt:3: expected a value but found 'yes'" },
    { "file \"a\"\nobject X\n  m_Target = @\n", "t.txt:3: expected an object name at the end of the line" },
};

TEST(DescriptionParser, RefusesMalformedStatementsWithTheirLine)
{
    for (const RefusalCase& c : kErrorCases)
    {
        BundleDescription bundle;
        std::string error;
        EXPECT_FALSE(ParseBundleDescription(c.text, "t.txt", bundle, &error)) << c.text;
        // The whole message is compared, so rewording one in the parser means changing the table
        // too.
        EXPECT_EQ(c.message, error) << c.text;
    }
}

// Tests both sides of the limit: 64 levels parse and 65 do not.
TEST(DescriptionParser, RefusesValuesNestedDeeperThanAnyField)
{
    // Brackets only, the innermost array being empty, so depth is the one thing that differs
    // between the two texts.
    const std::string deepest = std::string(64, '[') + std::string(64, ']');
    const std::string tooDeep = std::string(65, '[') + std::string(65, ']');
    BundleDescription bundle;
    std::string error;
    EXPECT_TRUE(ParseBundleDescription("file \"a\"\nobject X\n  v = " + deepest + "\n", "t.txt", bundle, &error)) << error;
    EXPECT_FALSE(ParseBundleDescription("file \"a\"\nobject X\n  v = " + tooDeep + "\n", "t.txt", bundle, &error));
    EXPECT_EQ("t.txt:3: values nest deeper than 64 levels", error);
}

TEST(DescriptionParser, EachTextStartsOutsideAnyObject)
{
    BundleDescription bundle;
    std::string error;
    // Leaves object X as the last one opened in the bundle.
    ASSERT_TRUE(ParseBundleDescription("file \"a\"\nobject X\n", "one.txt", bundle, &error)) << error;
    // The same bundle is passed on, yet the field must not attach to X: the current object belongs
    // to one text, not to the bundle. Line numbers start again at 1 under the new source name.
    EXPECT_FALSE(ParseBundleDescription("  f = 1\n", "two.txt", bundle, &error));
    EXPECT_EQ("two.txt:1: a field value comes after an object line", error);
}

TEST(DescriptionParser, AFileThatCannotBeReadIsNamedInTheError)
{
    BundleDescription bundle;
    std::string error;
    // The message has the path but no line number, since no line was read.
    EXPECT_FALSE(ParseBundleDescriptionFile("/nonexistent/x.bundle.txt", bundle, &error));
    EXPECT_EQ("/nonexistent/x.bundle.txt: cannot be read", error);
    // A folder can often be opened like a file and fails only when read, so this covers a
    // different failure from the missing path. The exact match that follows also shows that the
    // old message was replaced, not extended.
    EXPECT_FALSE(ParseBundleDescriptionFile("/tmp", bundle, &error));
    EXPECT_EQ("/tmp: cannot be read", error);
}
}
