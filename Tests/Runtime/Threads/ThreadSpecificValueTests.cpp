/*
 * Checks that a value is kept separately for each thread and each key, reads as null until set,
 * and can be set back to null.
 */
#include "Runtime/Threads/ThreadSpecificValue.h"
#include <gtest/gtest.h>
#include <thread>

TEST(ThreadSpecificValue, EveryThreadSeesItsOwnValueNullUntilSet)
{
    ThreadSpecificValue value;
    EXPECT_EQ(nullptr, value.Get());
    int mine = 1, theirs = 2;
    value.Set(&mine);

    // Starts non-null, so the null expected later can only come from the other thread's Get.
    void* seenBeforeSet = &mine;
    void* seenAfterSet = nullptr;
    std::thread other([&] {
        seenBeforeSet = value.Get();
        value.Set(&theirs);
        seenAfterSet = value.Get();
    });
    other.join();
    EXPECT_EQ(nullptr, seenBeforeSet);
    EXPECT_EQ(&theirs, seenAfterSet);
    EXPECT_EQ(&mine, value.Get());
}

TEST(ThreadSpecificValue, ValuesOfDifferentKeysAreIndependent)
{
    ThreadSpecificValue a, b;
    int x = 0;
    a.Set(&x);
    EXPECT_EQ(&x, a.Get());
    EXPECT_EQ(nullptr, b.Get());
    a.Set(nullptr);
    EXPECT_EQ(nullptr, a.Get());
}
