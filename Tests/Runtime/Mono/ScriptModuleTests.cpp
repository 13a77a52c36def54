/*
 * Checks that the script module table lists its eight assemblies in a fixed order, and that
 * registering them prints one console line with the table's address and sets the registered flag
 * while direct script calls stay disabled.
 */
#include <gtest/gtest.h>
#include <cstdio>

#include "Runtime/Mono/MonoModules.h"
#include "Tests/Support/LogCapture.h"

namespace
{
TEST(ScriptModuleTest, ModulesAreRecordedInTheirOrderAndTheRegistrationIsPrinted)
{
    size_t count = 0;
    const ScriptModule* modules = GetScriptModules(count);
    const char* const expected[] = { "Game.First", "Game.Second", "Game", "Boo.Lang",
                                     "Mono.Security", "System", "ZorvaEngine", "mscorlib" };
    // A different count stops the test here, so the loop can't index past the expected names.
    ASSERT_EQ(8u, count);
    for (size_t i = 0; i < count; ++i)
        EXPECT_STREQ(expected[i], modules[i].assembly);

    LogCapture log;
    RegisterScriptModules();
    char line[64];
    snprintf(line, sizeof(line), "-> registered mono modules %p\n", static_cast<const void*>(modules));
    EXPECT_EQ(line, log.ConsoleText());
    EXPECT_TRUE(AreScriptModulesRegistered());
    EXPECT_FALSE(IsDirectScriptCallEnabled());
}
}
