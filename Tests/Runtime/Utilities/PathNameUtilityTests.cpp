/*
 * Checks helpers that treat paths as plain text: joining, splitting, changing extensions and
 * separators, and testing whether a path lies in a folder. No file is touched. Most tests run a
 * table of inputs through the functions, and a failing row prints its paths. To cover a new edge
 * case, add a row with its expected result.
 */
#include "Runtime/Utilities/PathNameUtility.h"

#include <gtest/gtest.h>

namespace
{
struct JoinCase
{
    const char* a;
    const char* b;
    // Only this character counts as a separator for the join: "x/" and "y" joined with a backslash
    // keep the slash and give "x/\y".
    char separator;
    const char* expected;
};

TEST(PathNameUtility, AppendPathNameWithSeparatorPutsOneSeparatorAtTheSeam)
{
    // An empty side adds no separator, so "a" and "" give "a". When both sides bring one, a single
    // one is dropped, so "/" and "/" give "/".
    const JoinCase cases[] = {
        { "a/", "/b", '/', "a/b" },
        { "a", "b", '/', "a/b" },
        { "", "b", '/', "b" },
        { "a/", "b", '/', "a/b" },
        { "a", "/b", '/', "a/b" },
        { "a", "", '/', "a" },
        { "", "", '/', "" },
        { "/", "/", '/', "/" },
        { "a//", "//b", '/', "a///b" }, // only one separator of the seam is dropped
        { "x\\", "\\y", '\\', "x\\y" },
        { "x", "y", '\\', "x\\y" },
        { "x/", "y", '\\', "x/\\y" },
    };
    for (const JoinCase& c : cases)
    {
        EXPECT_EQ(c.expected, AppendPathNameWithSeparator(c.a, c.b, c.separator)) << c.a << " + " << c.b;
        // AppendPathName takes no separator and joins with a forward slash, so the backslash rows
        // do not apply to it.
        if (c.separator == '/')
        {
            EXPECT_EQ(c.expected, AppendPathName(c.a, c.b)) << c.a << " + " << c.b;
        }
    }
}

struct SplitCase
{
    const char* path;
    const char* lastComponent;
    const char* directory;
    const char* extension;
    const char* withoutExtension;
};

TEST(PathNameUtility, SplitsComponentsAndExtensions)
{
    // A dot counts only in the last component, so "dir.old/file" has no extension. The last dot
    // decides: "file.tar.gz" gives "gz", and ".hidden" is all extension. "name." has an empty
    // extension but still loses its dot.
    const SplitCase cases[] = {
        { "abc", "abc", "", "", "abc" },
        { "/abc", "abc", "", "", "/abc" },
        { "a/b/c.txt", "c.txt", "a/b", "txt", "a/b/c" },
        { "dir.old/file", "file", "dir.old", "", "dir.old/file" },
        { "file.tar.gz", "file.tar.gz", "", "gz", "file.tar" },
        { "dir/", "", "dir", "", "dir/" },
        { "dir/.hidden", ".hidden", "dir", "hidden", "dir/" },
        { "name.", "name.", "", "", "name" },
        { "", "", "", "", "" },
    };
    for (const SplitCase& c : cases)
    {
        EXPECT_EQ(c.lastComponent, LastPathComponent(c.path)) << c.path;
        EXPECT_EQ(c.directory, PathDirectoryPart(c.path)) << c.path;
        EXPECT_EQ(c.extension, GetPathNameExtension(c.path)) << c.path;
        EXPECT_EQ(c.withoutExtension, DeletePathNameExtension(c.path)) << c.path;
    }
}

TEST(PathNameUtility, AppendPathNameExtension)
{
    EXPECT_EQ("level1.resourceImage", AppendPathNameExtension("level1", "resourceImage"));
    // An empty extension adds no dot either.
    EXPECT_EQ("level1", AppendPathNameExtension("level1", ""));
    EXPECT_EQ("a.b.c", AppendPathNameExtension("a.b", "c"));
}

TEST(PathNameUtility, ConvertSeparatorsToForwardSlashes)
{
    std::string path = "Content\\Textures\\Wood.png";
    // Changes the string in place.
    ConvertSeparatorsToForwardSlashes(path);
    EXPECT_EQ("Content/Textures/Wood.png", path);
    std::string unchanged = "a/b";
    ConvertSeparatorsToForwardSlashes(unchanged);
    EXPECT_EQ("a/b", unchanged);
}

struct BeginsCase
{
    const char* path;
    const char* folder;
    bool expected;
};

TEST(PathNameUtility, PathBeginsWithMatchesWholeComponentsIgnoringCase)
{
    // The folder has to end where a component of the path ends: "TexturesX" goes on after
    // "Textures" and fails. It must also match from the start, so "Wood" is not found inside
    // "Textures/Wood". An empty folder matches, even for an empty path.
    const BeginsCase cases[] = {
        { "Textures/Wood", "textures", true },
        { "TexturesX", "Textures", false },
        { "Textures", "TEXTURES", true },
        { "Textures/Wood/Oak", "textures/wood", true },
        { "Text", "Textures", false },
        { "anything", "", true },
        { "", "", true },
        { "Textures/Wood", "Wood", false },
        { "\xC4pfel/x", "\xE4pfel", false }, // only ASCII letters fold
    };
    for (const BeginsCase& c : cases)
        EXPECT_EQ(c.expected, PathBeginsWith(c.path, c.folder)) << c.path << " in " << c.folder;
}
} // namespace
