// The script collector's settings as the started runtime has them: the
// collector takes its marker count from the environment only while it
// starts, so a count set any later would be ignored without a word.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"

namespace
{
const bool gEnvironment = AddMonoTestEnvironment();

// Whether the collector marks in parallel, as the runtime's library has it.
// Asked of the library itself: a copy of the flag linked into this program
// would keep its initial value while the library writes its own.
bool CollectorMarksInParallel()
{
    void* library = dlopen("libmonoboehm-2.0.so.1", RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(nullptr, library);
    if (library == nullptr)
        return false;
    const int* parallel = static_cast<const int*>(dlsym(library, "GC_parallel"));
    EXPECT_NE(nullptr, parallel);
    const bool result = parallel != nullptr && *parallel != 0;
    dlclose(library);
    return result;
}

TEST(ScriptCollectorTest, MarksWithTheThreadsTheEnvironmentNamedAtStart)
{
    // One unless whoever started the tests chose a count.
    const char* chosen = getenv("GC_MARKERS");
    ASSERT_NE(nullptr, chosen);
    EXPECT_EQ(atol(chosen) > 1, CollectorMarksInParallel());
}

TEST(ScriptCollectorTest, HeapHoldsTheReservationFromTheStart)
{
    EXPECT_GE(mono_gc_get_heap_size(), int64_t(kInitialScriptHeapBytes));
}
}
