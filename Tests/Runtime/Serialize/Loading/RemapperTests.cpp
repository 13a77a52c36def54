/*
 * Checks how a Remapper turns pairs of file index and local ID into instance IDs and back.
 * Identities go up in steps of two from the highest one known and are either stored one pair at a
 * time or computed from a preallocated range that serves one file. The two ways share the highest
 * instance ID, so what one hands out moves the start of the other. The tests follow that number
 * through removal, through clearing the range and up to the top of the int range.
 */
#include <climits>

#include <gtest/gtest.h>

#include "Runtime/Serialize/Remapper.h"
#include "Tests/Support/LogCapture.h"

TEST(Remapper, NumbersNewIdentitiesByTwoAndAnswersKnownOnes)
{
    Remapper remapper;
    EXPECT_EQ(2, remapper.GetOrCreateInstanceID(0, 1));
    EXPECT_EQ(4, remapper.GetOrCreateInstanceID(0, 5));
    EXPECT_EQ(2, remapper.GetOrCreateInstanceID(0, 1));
    EXPECT_EQ(6, remapper.GetOrCreateInstanceID(3, 1));

    int file, local;
    ASSERT_TRUE(remapper.InstanceIDToFileAndLocalID(4, file, local));
    EXPECT_EQ(0, file);
    EXPECT_EQ(5, local);
    // A failed lookup still writes both outputs, giving file -1 and local ID 0, so a caller can't
    // keep stale values by accident.
    EXPECT_FALSE(remapper.InstanceIDToFileAndLocalID(8, file, local));
    EXPECT_EQ(-1, file);
    EXPECT_EQ(0, local);

    remapper.Remove(4);
    EXPECT_FALSE(remapper.IsKnown(4));
    // Removing a pair doesn't free its number. The highest ID is still 6, so the same pair comes
    // back as 8 and not as 4.
    EXPECT_EQ(8, remapper.GetOrCreateInstanceID(0, 5));
}

TEST(Remapper, RemoveFileTakesOnlyThatFilesPairsInLocalIDOrder)
{
    Remapper remapper;
    remapper.GetOrCreateInstanceID(1, 9);  // 2
    remapper.GetOrCreateInstanceID(0, 4);  // 4
    remapper.GetOrCreateInstanceID(1, -3); // 6
    remapper.GetOrCreateInstanceID(2, 1);  // 8
    std::vector<int> removed;
    remapper.RemoveFile(1, removed);
    // Local ID -3 sorts before 9, so its identity 6 comes first although 2 was handed out earlier.
    EXPECT_EQ(std::vector<int>({ 6, 2 }), removed);
    EXPECT_TRUE(remapper.IsKnown(4));
    EXPECT_TRUE(remapper.IsKnown(8));
    EXPECT_EQ(2u, remapper.GetMappedCount());
}

TEST(Remapper, PreallocatedRangeIsComputedAndForgottenAfterTheLoad)
{
    Remapper remapper;
    remapper.SetHighestInstanceID(10);
    std::vector<int> ids;
    ASSERT_TRUE(remapper.PreallocateIDs(4, { 1, 3, 7 }, ids));
    // The range starts at 10 + 2 = 12, which stands for local ID 0, and an identity is 12 + 2 *
    // local ID: 1 gives 14, 3 gives 18 and 7 gives 26. Nothing is stored for them, hence the
    // mapped count of 0 below.
    EXPECT_EQ(std::vector<int>({ 14, 18, 26 }), ids);
    EXPECT_EQ(12, remapper.GetFirstPreallocatedID());
    EXPECT_EQ(26, remapper.GetLastPreallocatedID());
    EXPECT_EQ(26, remapper.GetHighestInstanceID());
    EXPECT_EQ(0u, remapper.GetMappedCount());

    int file, local;
    ASSERT_TRUE(remapper.InstanceIDToFileAndLocalID(18, file, local));
    EXPECT_EQ(4, file);
    EXPECT_EQ(3, local);
    // References inside the file land in the range.
    EXPECT_EQ(22, remapper.GetOrCreateInstanceID(4, 5));

    remapper.ClearPreallocatedIDs();
    EXPECT_FALSE(remapper.InstanceIDToFileAndLocalID(18, file, local));
    // Clearing the range drops its pairs but keeps the highest ID at 26, so the next identity is
    // 28 and can't collide with an object loaded from the range.
    EXPECT_EQ(28, remapper.GetOrCreateInstanceID(9, 1));
}

TEST(Remapper, LocalIDsThatCannotShareOneRangeAreRefused)
{
    struct Case
    {
        const char* what;
        int highest;
        std::vector<int> localIDs;
    };
    // With a highest ID of 10 the range starts at 12, and local ID INT_MAX / 2 would need 12 +
    // 2147483646, which is more than an int holds. From INT_MAX - 5 the range starts at INT_MAX -
    // 3, so local ID 1 still fits at INT_MAX - 1 but 2 doesn't.
    const Case cases[] = {
        { "negative local ID", 10, { 1, -4, 3 } },
        { "local ID past the largest instance ID", 10, { 1, INT_MAX / 2 } },
        { "range start near the top", INT_MAX - 5, { 1, 2 } },
        // Ends at the last even ID: nothing would be left for later files.
        { "range filling the ID space", 10000, { 3, (INT_MAX - 1 - 10002) / 2 } },
        { "range one step past the bound", 10000, { (Remapper::kLastPreallocatableID - 10002) / 2 + 1 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Remapper remapper;
        remapper.SetHighestInstanceID(c.highest);
        std::vector<int> ids;
        EXPECT_FALSE(remapper.PreallocateIDs(0, c.localIDs, ids));
        // A refusal leaves the remapper as it was: no file owns a range and the highest ID hasn't
        // moved.
        EXPECT_EQ(-1, remapper.GetPreallocatedFileIndex());
        EXPECT_EQ(c.highest, remapper.GetHighestInstanceID());
    }
}

TEST(Remapper, LocalIDsOutsideAnActiveRangeGetStoredIdentities)
{
    Remapper remapper;
    std::vector<int> ids;
    ASSERT_TRUE(remapper.PreallocateIDs(0, { 1, 2 }, ids));  // 4, 6; range 2..6
    // Local ID 50 would compute to 2 + 2 * 50 = 102, past the range end of 6, so the pair is
    // stored under the next free ID. Stored pairs outlive ClearPreallocatedIDs.
    const int outside = remapper.GetOrCreateInstanceID(0, 50);
    const int negative = remapper.GetOrCreateInstanceID(0, -2);
    EXPECT_EQ(8, outside);
    EXPECT_EQ(10, negative);
    remapper.ClearPreallocatedIDs();
    int file, local;
    ASSERT_TRUE(remapper.InstanceIDToFileAndLocalID(outside, file, local));
    EXPECT_EQ(50, local);
}

TEST(Remapper, ARangeUpToTheBoundIsTaken)
{
    Remapper remapper;
    remapper.SetHighestInstanceID(10000);
    const int largest = (Remapper::kLastPreallocatableID - 10002) / 2;
    std::vector<int> ids;
    ASSERT_TRUE(remapper.PreallocateIDs(0, { 1, largest }, ids));
    EXPECT_EQ(10002 + 2 * largest, ids[1]);
    EXPECT_LE(remapper.GetLastPreallocatedID(), Remapper::kLastPreallocatableID);
    remapper.ClearPreallocatedIDs();
    EXPECT_EQ(ids[1] + 2, remapper.GetOrCreateInstanceID(1, 1));
}

TEST(Remapper, NoIdentityIsMadeOnceTheIDsRunOut)
{
    struct Case
    {
        const char* what;
        int highest;
        // Of (file 2, local 7), then of (file 2, local 8).
        int first, second;
        const char* reported;
    };
    // From INT_MAX - 3 one more step reaches INT_MAX - 1, and the step after that would overflow.
    // An identity of 0 means that none was given.
    const Case cases[] = {
        { "the last even ID is still free", INT_MAX - 3, INT_MAX - 1, 0, "object 8 of file 2" },
        { "the last even ID is taken", INT_MAX - 1, 0, 0, "object 7 of file 2" },
        { "nothing above the highest", INT_MAX, 0, 0, "object 7 of file 2" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture capture;
        Remapper remapper;
        remapper.SetHighestInstanceID(c.highest);
        EXPECT_EQ(c.first, remapper.GetOrCreateInstanceID(2, 7));
        EXPECT_EQ(c.second, remapper.GetOrCreateInstanceID(2, 8));
        EXPECT_EQ(0, remapper.GetOrCreateInstanceID(2, 9));
        // Reported once, for the first object refused.
        EXPECT_EQ(1u, capture.CountContaining("No instance ID is left for objects stored in files"));
        EXPECT_EQ(1u, capture.CountContaining(std::string(c.reported) + " and every later one are not loaded."));
        EXPECT_GE(remapper.GetHighestInstanceID(), c.highest);
        // A refused object leaves no pair behind, so just the first case has one stored.
        EXPECT_EQ(c.first == 0 ? 0u : 1u, remapper.GetMappedCount());
    }
}
