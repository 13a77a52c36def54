// Its own program, which names no engine class and starts no script
// runtime: whatever a program leaves unnamed, the engine's registration must
// still give it every class the sources build, with its factory, and each
// class's object must wake from a load there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Tests/Support/ClassRegistryStartup.h"

namespace
{
// The repository, two folders above the fixtures.
std::filesystem::path SourceRoot()
{
    return std::filesystem::path(ZORVA_FIXTURES_DIR).parent_path().parent_path();
}

// Every class the engine's sources define with IMPLEMENT_CLASS, read from
// the sources themselves rather than from the registration list.
std::set<std::string> ClassesTheSourcesBuild()
{
    static const std::regex kImplementClass(R"(^\s*IMPLEMENT_CLASS\((\w+)\s*,)");
    std::set<std::string> names;
    for (const char* top : { "Runtime", "Classes", "Platform", "PlatformDependent", "Tools", "External" })
    {
        const std::filesystem::path folder = SourceRoot() / top;
        if (!std::filesystem::is_directory(folder))
            continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        {
            if (!entry.is_regular_file() || entry.path().extension() != ".cpp")
                continue;
            std::ifstream in(entry.path());
            std::string line;
            std::smatch match;
            while (std::getline(in, line))
                if (std::regex_search(line, match, kImplementClass))
                    names.insert(match[1]);
        }
    }
    return names;
}
} // namespace

TEST(EngineClasses, EveryClassTheSourcesBuildIsProducedInAProgramThatNamesNone)
{
    StartClassRegistryForTests();

    const std::set<std::string> built = ClassesTheSourcesBuild();
    // The object model's own classes at least; an empty scan would prove nothing.
    ASSERT_TRUE(built.count("GameObject") && built.count("Transform") && built.count("TextAsset"));
    for (const std::string& name : built)
    {
        SCOPED_TRACE(name);
        const int classID = Object::ClassIDOfName(name.c_str());
        ASSERT_NE(-1, classID);
        const ClassRecord* record = Object::FindClassRecord(classID);
        ASSERT_NE(nullptr, record);
        const ClassTableEntry* row = FindClassTableEntry(classID);
        ASSERT_NE(nullptr, row);
        // A class registered from its table row alone has no size.
        EXPECT_GT(record->size, 0);
        EXPECT_EQ(row->isAbstract, record->isAbstract);
        if (row->isAbstract)
            continue;
        ASSERT_NE(nullptr, record->factory);
        Object* object = Object::ProduceObject(classID, 0, nullptr, kCreateObjectDefault);
        ASSERT_NE(nullptr, object);
        EXPECT_EQ(classID, object->GetClassID());
        EXPECT_TRUE(object->IsDerivedFromClassID(row->baseClassID));
        // Woken as a load wakes it, in a program that runs no script runtime.
        object->PostLoad(0);
        DestroySingleObject(object);
    }
}
