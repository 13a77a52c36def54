/*
 * Registers a test texture class under Texture before the first test runs, and gathers in one
 * shared log the instance ID of each such texture that is told to reload.
 */
#include "Tests/Runtime/Graphics/GraphicsTestSupport.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Tests/Support/ClassRegistryStartup.h"

namespace
{
class GraphicsEnvironment : public ::testing::Environment
{
public:
    // googletest owns the environment and calls this once before the tests, so they can produce
    // TestTexture objects.
    void SetUp() override
    {
        StartClassRegistryForTests([] {
            Object::RegisterClassCallbacks(TestTexture::kClassID, &TestTexture::RegisterClass, nullptr, nullptr);
        });
    }
};

::testing::Environment* const gGraphicsEnvironment = ::testing::AddGlobalTestEnvironment(new GraphicsEnvironment());
}

void TestTexture::RegisterClass()
{
    Object::RegisterClass(kClassID, ClassID(Texture), "TestTexture", sizeof(TestTexture),
                          &ProduceClassInstance<TestTexture>, false);
}

void TestTexture::ReloadToGfxDevice()
{
    ReloadLog().push_back(GetInstanceID());
}

std::vector<int>& ReloadLog()
{
    // Built on first use and shared by the whole program. Nothing here empties it, so entries from
    // earlier tests remain until a caller clears them.
    static std::vector<int> log;
    return log;
}
