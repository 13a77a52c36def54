/*
 * Tests operations that work on whole objects: snapshots to and from a byte vector, copying state
 * between objects, copying a stream along its type tree, remapping references and collecting
 * reachable objects. Fill and ExpectSameFields give the snapshot and state-copy tests common data
 * and a common comparison, and the tree test uses Fill too. The damage test walks the type tree to
 * find each stored count and spoils one at a time. The reference tests share a fixture whose table
 * replaces one object by another.
 */
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Leaves no filled array empty and uses lengths that need padding, such as three bytes in m_Bytes
// and m_Data, so that a misplaced alignment would shift the fields after it. m_Events is left as
// it was.
void Fill(SerializeTestObject& o)
{
    o.m_Flag = true;
    o.m_Int = -7;
    o.m_Short = 300;
    o.m_Text = "text";
    o.m_Position = Vector3f(1, 2, 3);
    o.m_Rotation = Quaternionf(0.5f, 0.5f, 0.5f, 0.5f);
    o.m_Rect = Rectf(1, 2, 3, 4);
    o.m_Color32 = ColorRGBA32(1, 2, 3, 4);
    o.m_Bytes = { 1, 2, 3 };
    o.m_Floats = { 0.25f };
    o.m_Names = { "n" };
    o.m_Table = { { "k", 1 } };
    o.m_IDs = { 5 };
    o.m_Target.SetInstanceID(-40);
    o.m_References = { PPtr<Object>::FromInstanceID(-42) };
    o.m_Data.resize(3, 7);
    o.m_Curve.m_Curve.resize(1, TestKeyframe{ 1, 2, 3, 4 });
    o.m_Packed.m_Data = { 1 };
}

void ExpectSameFields(const SerializeTestObject& a, const SerializeTestObject& b)
{
    EXPECT_STREQ(a.GetName(), b.GetName());
    EXPECT_EQ(a.m_Flag, b.m_Flag);
    EXPECT_EQ(a.m_Int, b.m_Int);
    EXPECT_EQ(a.m_Short, b.m_Short);
    EXPECT_EQ(a.m_Text, b.m_Text);
    EXPECT_EQ(a.m_Position, b.m_Position);
    EXPECT_EQ(a.m_Rect, b.m_Rect);
    EXPECT_EQ(a.m_Color32, b.m_Color32);
    EXPECT_EQ(a.m_Bytes, b.m_Bytes);
    EXPECT_EQ(a.m_Floats, b.m_Floats);
    EXPECT_EQ(a.m_Names, b.m_Names);
    EXPECT_EQ(a.m_Table, b.m_Table);
    EXPECT_EQ(a.m_IDs, b.m_IDs);
    EXPECT_EQ(a.m_Target, b.m_Target);
    EXPECT_EQ(a.m_References, b.m_References);
    // The sizes have to match before memcmp runs, as it reads a.m_Data.size() bytes from both
    // arrays. ASSERT leaves this helper on a mismatch.
    ASSERT_EQ(a.m_Data.size(), b.m_Data.size());
    EXPECT_EQ(std::memcmp(a.m_Data.data(), b.m_Data.data(), a.m_Data.size()), 0);
    ASSERT_EQ(a.m_Curve.m_Curve.size(), b.m_Curve.m_Curve.size());
    EXPECT_EQ(a.m_Packed.m_Data, b.m_Packed.m_Data);
}

TEST(TransferUtility, VectorSnapshotRoundTrips)
{
    SerializeTestObject* source = NewTestObject<SerializeTestObject>("Source");
    Fill(*source);
    SerializeTestObject* target = NewTestObject<SerializeTestObject>("Target");

    LogCapture log;
    // Three old bytes test that writing replaces the vector's contents. If the stream were added
    // behind them, a length that is a multiple of four would become one that is not.
    std::vector<uint8_t> bytes = { 9, 9, 9 };
    WriteObjectToVector(*source, bytes);
    EXPECT_EQ(bytes.size() % 4, 0u);
    ReadObjectFromVector(*target, bytes);
    ExpectSameFields(*source, *target);
    EXPECT_EQ(log.Count(), 0u);

    DestroySingleObject(source);
    DestroySingleObject(target);
}

TEST(TransferUtility, ReadingTooFewBytesIsReported)
{
    SerializeTestObject* source = NewTestObject<SerializeTestObject>("Source");
    std::vector<uint8_t> bytes;
    WriteObjectToVector(*source, bytes);
    // Cuts off the last word, so the transfer runs out of bytes near its end.
    bytes.resize(bytes.size() - 4);

    LogCapture log;
    ReadObjectFromVector(*source, bytes);
    // Counts this one message exactly; further messages about the damaged bytes are allowed.
    EXPECT_EQ(log.CountContaining("Error while reading serialized data."), 1u);
    for (const CapturedLogEntry& entry : log.Entries())
        if (entry.message == "Error while reading serialized data.")
        {
            EXPECT_EQ(entry.file, "Runtime/Serialize/TransferUtility");
            EXPECT_EQ(entry.line, 216);
        }
    DestroySingleObject(source);
}

TEST(TransferUtility, CopySerializedStateCopiesAndReloadsTheDestination)
{
    SerializeTestObject* source = NewTestObject<SerializeTestObject>("Source");
    Fill(*source);
    SerializeTestObject* destination = NewTestObject<SerializeTestObject>("Destination");
    // Set to a nonzero value so that the 0 expected below proves the copy resets it.
    destination->SetHideFlags(3);

    CopySerializedState(*source, *destination);
    ExpectSameFields(*source, *destination);
    // The destination is loaded once, with mode 4, and cleared for reload once, while the source
    // gets no load call at all.
    EXPECT_EQ(destination->postLoadModes, std::vector<int>{ 4 });
    EXPECT_EQ(destination->clearForReloads, 1);
    EXPECT_EQ(destination->GetHideFlags(), 0);
    EXPECT_TRUE(source->postLoadModes.empty());

    DestroySingleObject(source);
    DestroySingleObject(destination);
}

// The copier's output for the bytes, read with options 0 (references stay
// instance IDs), the bytes it consumed and whether the reader found them corrupted.
std::vector<uint8_t> CopyAlongTree(const TypeTreeCopier& copier, std::vector<uint8_t> bytes, bool& corrupted,
                                   uint64_t* consumed = nullptr)
{
    MemoryCacher in(bytes);
    BinaryStreamReader reader(0);
    reader.Init(in, 0, bytes.size());
    std::vector<uint8_t> out;
    MemoryCacher cache(out);
    BinaryStreamWriter writer(0);
    writer.Init(cache);
    copier.Copy(reader, writer);
    writer.CompleteWriting();
    // Asked after the copy has run and before End closes the reader, while its state still
    // describes this read.
    corrupted = reader.IsOutOfRange();
    const uint64_t end = reader.End();
    if (consumed != nullptr)
        *consumed = end;
    return out;
}

TEST(TransferUtility, TheCopierFollowsTheTypeTreeOverEveryFieldFamily)
{
    SerializeTestObject* source = NewTestObject<SerializeTestObject>("Source");
    Fill(*source);
    std::vector<uint8_t> bytes;
    WriteObjectToVector(*source, bytes);
    TypeTree tree;
    GenerateTypeTree(*source, tree);
    const TypeTreeCopier copier(tree);

    // Bytes, alignments, strings, arrays of records and references: the copy
    // is the stream itself, consumed exactly.
    bool corrupted = true;
    // corrupted starts as true and consumed as 0, the opposite of what is expected, so the checks
    // pass only if the call sets both.
    uint64_t consumed = 0;
    EXPECT_EQ(bytes, CopyAlongTree(copier, bytes, corrupted, &consumed));
    EXPECT_EQ(bytes.size(), consumed);
    EXPECT_FALSE(corrupted);

    // Every count the stream holds made huge or negative: the copy stops at
    // what the bytes hold, the reader says they are corrupted, and what was
    // copied reads back without running past its end.
    std::vector<WalkedField> fields;
    // The walk must cover the stream to its last byte; otherwise the offsets it collects could not
    // be relied on for the damage below.
    ASSERT_EQ(bytes.size(), WalkTypeTree(tree, bytes, &fields));
    SerializeTestObject* target = NewTestObject<SerializeTestObject>("Target");
    for (const WalkedField& field : fields)
    {
        // Keeps the entries whose path ends in ".size", the stored counts. The length test comes
        // first because size() - 5 would wrap around for a shorter path.
        if (field.path.size() < 5 || field.path.compare(field.path.size() - 5, 5, ".size") != 0)
            continue;
        // The first word is -1 when read as signed. The second is positive, 16777215, and far more
        // than the stream holds, so a check for negative counts alone would not catch it.
        for (const uint32_t word : { 0xFFFFFFFFu, 0x00FFFFFFu })
        {
            SCOPED_TRACE(field.path);
            // Starts from the intact bytes each time, so one count is damaged per run and a
            // failure points to the field named in the trace.
            std::vector<uint8_t> damaged = bytes;
            std::memcpy(&damaged[field.offset], &word, sizeof(word));
            LogCapture quiet;
            std::vector<uint8_t> copy = CopyAlongTree(copier, damaged, corrupted);
            EXPECT_TRUE(corrupted);
            // A copy longer than its input would mean that elements were made up to satisfy the
            // false count.
            EXPECT_LE(copy.size(), bytes.size());
            // The shortened copy must still be readable: its counts may not promise more than it
            // contains.
            ReadObjectFromVector(*target, copy);
        }
    }
    DestroySingleObject(target);
    DestroySingleObject(source);
}

class RemapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        component = NewTestObject<SerializeTestComponent>();
        source = NewTestObject<SerializeTestObject>("Source");
        clone = NewTestObject<SerializeTestObject>("Clone");
        outside = NewTestObject<SerializeTestObject>("Outside");
        asset = NewTestObject<SerializeTestObject>("Asset");
        // Only source has a replacement. clone, outside and asset are not keys in the table, so
        // the cases can tell replaced references from foreign ones. With a single pair the sort
        // changes nothing; it puts the table in order should more pairs be added.
        table = { { source->GetInstanceID(), clone->GetInstanceID() } };
        std::sort(table.begin(), table.end());
    }
    void TearDown() override
    {
        for (Object* o : std::vector<Object*>{ component, source, clone, outside, asset })
            DestroySingleObject(o);
    }

    SerializeTestComponent* component = nullptr;
    SerializeTestObject* source = nullptr;
    SerializeTestObject* clone = nullptr;
    SerializeTestObject* outside = nullptr;
    SerializeTestObject* asset = nullptr;
    std::vector<InstanceIDRemapPair> table;
};

TEST_F(RemapTest, FollowsTheFieldFlagsAndTheFunctorFlags)
{
    // A stored asset has a path in the persistent manager, loaded or not.
    PathNamePersistentManager manager(0, 2);
    // The test creates no object for this ID, so the manager's record of its path is what sets it
    // apart from asset, which has an object but no file.
    const int storedAsset = manager.PathAndLocalIDToInstanceID("assets/shared.assets", 7);
    enum Field { kPlain, kKept, kCleared, kInsideOnly };
    enum Who { kSource, kClone, kOutside, kAsset, kStoredAsset, kNobody };
    struct RemapCase
    {
        const char* name;
        Field field;
        Who initial;
        int functorFlags;
        Who expected;  // kNobody: null
    };
    // The functor flags are bits: 6 is 0x2 and 0x4 together, 2 lacks 0x4. So m_Cleared pointing at
    // asset becomes null with 6 and stays with 2, and m_InsideOnly with 6 becomes null for asset
    // but clone for source.
    const RemapCase cases[] = {
        { "a copied source becomes its clone", kPlain, kSource, 1, kClone },
        { "an unstored outside object is cut off under flag 1", kPlain, kOutside, 1, kNobody },
        { "a stored asset stays referenced under flag 1", kPlain, kStoredAsset, 1, kStoredAsset },
        { "an object without a file is cut off under flag 1", kPlain, kAsset, 1, kNobody },
        { "without flag 1 outside objects stay", kPlain, kOutside, 6, kOutside },
        { "0x2 keeps even a replaceable reference", kKept, kSource, 6, kSource },
        { "0x4 clears when the functor has 0x4", kCleared, kAsset, 6, kNobody },
        { "0x4 alone does not clear", kCleared, kAsset, 2, kAsset },
        { "0x80 clears outside the table", kInsideOnly, kAsset, 6, kNobody },
        { "0x80 still follows the table", kInsideOnly, kSource, 6, kClone },
    };
    // Instance IDs are known only once the objects exist, so the table names roles and this turns
    // them into IDs. kNobody leaves the switch and gives 0, the null reference.
    auto idOf = [&](Who who) {
        switch (who)
        {
        case kSource: return source->GetInstanceID();
        case kClone: return clone->GetInstanceID();
        case kOutside: return outside->GetInstanceID();
        case kAsset: return asset->GetInstanceID();
        case kStoredAsset: return storedAsset;
        case kNobody: break;
        }
        return 0;
    };
    for (const RemapCase& c : cases)
    {
        // The order must match enum Field, because c.field is used as the index.
        PPtr<Object>* fields[] = { &component->m_Plain, &component->m_Kept, &component->m_Cleared, &component->m_InsideOnly };
        fields[c.field]->SetInstanceID(idOf(c.initial));
        // Remaps the whole component, so the other three fields go through it with whatever
        // earlier cases left in them; only the field under test is set and checked.
        RemapObjectReferences(*component, table, c.functorFlags);
        EXPECT_EQ(fields[c.field]->GetInstanceID(), idOf(c.expected)) << c.name;
    }
}

TEST_F(RemapTest, CollectReferencesFollowsMarkedReferencesOnce)
{
    // source and clone refer to each other, so collecting must notice objects it already has or it
    // would never end.
    source->m_Target.SetInstanceID(clone->GetInstanceID());
    clone->m_Target.SetInstanceID(source->GetInstanceID());
    // No object here has the ID -99998, and it must not appear in the result.
    clone->m_References = { PPtr<Object>::FromInstanceID(asset->GetInstanceID()), PPtr<Object>::FromInstanceID(-99998) };
    // The events' references carry no collection flag.
    source->m_Events.resize(1);
    source->m_Events[0].objectReferenceParameter.SetInstanceID(outside->GetInstanceID());

    std::set<int> ids;
    CollectReferences(*source, ids);
    // The starting object is part of its own result. outside is missing because it is reached only
    // through the event.
    const std::set<int> expected = { source->GetInstanceID(), clone->GetInstanceID(), asset->GetInstanceID() };
    EXPECT_EQ(ids, expected);
}
}
