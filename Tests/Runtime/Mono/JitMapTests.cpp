// The script runtime's map of compiled code for profilers: asked for with
// the runtime's own option word, written as perf reads it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoJitMap.h"
#include "Runtime/Mono/MonoManager.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"

namespace
{
const bool gEnvironment = AddMonoTestEnvironment();

// The option has to match a whole word between spaces: extra spaces and neighbouring options do no
// harm, but a longer word such as --jitmaps or a single dash does not count.
TEST(JitMapTest, IsAskedForByTheOptionWordAmongTheEnvironmentsOptions)
{
    EXPECT_FALSE(IsJitMapAskedFor(nullptr));
    EXPECT_FALSE(IsJitMapAskedFor(""));
    EXPECT_TRUE(IsJitMapAskedFor("--jitmap"));
    EXPECT_TRUE(IsJitMapAskedFor("--debug  --jitmap --gc=boehm"));
    EXPECT_FALSE(IsJitMapAskedFor("--jitmaps"));
    EXPECT_FALSE(IsJitMapAskedFor("-jitmap"));
}

TEST(JitMapTest, AMethodCompiledOnceTheMapIsOpenHasALineWithItsCodeRange)
{
    // The map is opened before Twice is first invoked, because the invoke is what gets the method
    // compiled and so written to the map.
    const std::string path = StartJitMap();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path, StartJitMap()) << "one map per process";
    MonoClass* klass = GetMonoManager().FindClassInAssemblies("", "JitMapProbe");
    ASSERT_NE(nullptr, klass);
    MonoMethod* method = mono_class_get_method_from_name(klass, "Twice", 1);
    ASSERT_NE(nullptr, method);
    int value = 21;
    // Mono takes a value type argument as a pointer to the value and gives the int back boxed,
    // hence the unbox below.
    void* args[] = { &value };
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, args, &exception);
    ASSERT_EQ(nullptr, exception);
    EXPECT_EQ(42, *static_cast<int*>(mono_object_unbox(result)));

    std::ifstream map(path);
    int found = 0;
    int lines = 0;
    for (std::string line; std::getline(map, line); ++lines)
    {
        // A line is the start and size in hexadecimal, then the name. The name is read as the rest
        // of the line, so it may contain spaces.
        std::istringstream fields(line);
        unsigned long start = 0, size = 0;
        std::string name;
        ASSERT_TRUE(fields >> std::hex >> start >> size) << line;
        std::getline(fields >> std::ws, name);
        EXPECT_FALSE(name.empty()) << line;
        if (name.find("JitMapProbe:Twice") == std::string::npos)
            continue;
        ++found;
        EXPECT_NE(0u, start);
        EXPECT_GT(size, 0u);
    }
    EXPECT_EQ(1, found) << lines << " lines in " << path;
    std::remove(path.c_str());
}
}
