/*
 * Exercises the cloning of objects and of game object hierarchies, along with the block cache that
 * holds written bytes in memory. The fixture builds a root and a child whose component fields
 * point inside and outside the hierarchy, so a test can tell from the instance ID in a clone's
 * field which rule was applied. Clones made in fixture tests go through Keep, which hands them to
 * TearDown for destruction. Tests that pass their own remap table call PostLoadClonedObjects
 * themselves, after the copying step.
 */
#include "Runtime/Misc/CloneObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/BlockMemoryCacher.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// 600 bytes do not fill a whole number of blocks: 256 + 256 leaves 88, so the write must end in a
// third, partly used block.
TEST(BlockMemoryCacher, StoresWritesIn256ByteBlocks)
{
    ZorvaDefaultAllocator allocator;
    BlockMemoryCacher cacher(&allocator);
    std::vector<uint8_t> bytes(600);
    // The cast keeps the low eight bits, so index 86 stores 258 as 2.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 3);
    CachedBlockWriter writer;
    writer.Init(cacher);
    writer.Write(bytes.data(), bytes.size());
    EXPECT_TRUE(writer.CompleteWriting());
    EXPECT_EQ(cacher.GetFileLength(), 600u);
    EXPECT_EQ(cacher.GetBlockCount(), 3u);
    // A count above zero here would mean the writer still held a block after completing.
    EXPECT_EQ(cacher.GetLockCount(), 0);

    // The last entry asks for block 3, one past the final block, which must lock as an empty
    // range.
    const size_t lengths[] = { 256, 256, 88, 0 };
    for (size_t block = 0; block < 4; ++block)
    {
        uint8_t* begin = nullptr;
        uint8_t* end = nullptr;
        cacher.LockCacheBlock(block, &begin, &end);
        EXPECT_EQ(size_t(end - begin), lengths[block]) << block;
        cacher.UnlockCacheBlock(block);
    }

    std::vector<uint8_t> back(600);
    cacher.DirectRead(back.data(), 0, back.size());
    EXPECT_EQ(back, bytes);
    uint8_t tail[8];
    // The read covers offsets 596 to 603: four written bytes land in tail[0] to tail[3], and the
    // other four lie past the length of 600.
    cacher.DirectRead(tail, 596, 8);
    EXPECT_EQ(tail[3], bytes[599]);
    EXPECT_EQ(tail[4], 0) << "past the length reads zeros";
    EXPECT_EQ(cacher.GetPathName(), "MemoryStream");
}

// The game object is not activated here, so it stays inactive, which the first clone test relies
// on.
GameObject* NewGameObjectWithTransform(const char* name)
{
    GameObject* go = Object::Produce<GameObject>();
    go->SetName(name);
    go->AddComponentInternal(Object::Produce<Transform>());
    return go;
}

// Anything whose class ID is not exactly GameObject is cast to Component unchecked, so pass only
// game objects or components.
Transform* TransformOf(Object* object)
{
    GameObject* go = object->GetClassID() == ClassID(GameObject) ? static_cast<GameObject*>(object)
                                                                   : static_cast<Component*>(object)->GetGameObjectPtr();
    return go->QueryComponent<Transform>();
}

// Owns the source hierarchy, two loose objects outside it and the clones. Each test gets a fresh
// set, because the members are filled in SetUp and released in TearDown.
class CloneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        asset = NewTestObject<SerializeTestObject>("Asset");
        asset->SetIsPersistent(true);
        outside = NewTestObject<SerializeTestObject>("Outside");

        root = NewGameObjectWithTransform("Root");
        child = NewGameObjectWithTransform("Child");
        TransformOf(child)->SetParent(TransformOf(root), false);
        // Local positions are set after parenting, so the child ends up at (10, 0, 0) + (0, 5, 0)
        // = (10, 5, 0) in the world.
        TransformOf(root)->SetLocalPosition(Vector3f(10, 0, 0));
        TransformOf(child)->SetLocalPosition(Vector3f(0, 5, 0));

        rootComponent = Object::Produce<SerializeTestComponent>();
        root->AddComponentInternal(rootComponent);
        childComponent = Object::Produce<SerializeTestComponent>();
        child->AddComponentInternal(childComponent);

        rootComponent->m_Plain = PPtr<Object>(child);
        rootComponent->m_InsideOnly = PPtr<Object>(TransformOf(root));
        // The target is itself part of the copied set, so a clone that still refers to this child
        // shows the field was left alone and not remapped.
        rootComponent->m_Kept = PPtr<Object>(child);
        rootComponent->m_Cleared = PPtr<Object>(asset);
        rootComponent->m_Value = 41;
        // All three targets of the child's component lie outside the hierarchy, so none of them
        // has a copy to be redirected to.
        childComponent->m_Plain = PPtr<Object>(outside);
        childComponent->m_InsideOnly = PPtr<Object>(outside);
        childComponent->m_Kept = PPtr<Object>(asset);
        // A nonzero value, so that finding 0 on the clone proves the flags were reset and not
        // copied.
        root->SetHideFlags(2);
        // Emptied so that later entries can come only from the cloning under test.
        rootComponent->postLoadModes.clear();
        childComponent->postLoadModes.clear();
    }

    void TearDown() override
    {
        for (GameObject* go : clones)
            DestroyGameObjectHierarchy(*go);
        // Destroying the root takes the child and the components of both with it, so none of them
        // is released separately.
        DestroyGameObjectHierarchy(*root);
        asset->SetIsPersistent(false);
        DestroySingleObject(asset);
        DestroySingleObject(outside);
    }

    // Registers the clone's game object for destruction and returns it. The argument must be a
    // non-null game object or component, since it is dereferenced at once.
    GameObject* Keep(Object* clone)
    {
        GameObject* go = clone->GetClassID() == ClassID(GameObject) ? static_cast<GameObject*>(clone)
                                                                      : static_cast<Component*>(clone)->GetGameObjectPtr();
        clones.push_back(go);
        return go;
    }

    SerializeTestObject* asset = nullptr;
    SerializeTestObject* outside = nullptr;
    GameObject* root = nullptr;
    GameObject* child = nullptr;
    SerializeTestComponent* rootComponent = nullptr;
    SerializeTestComponent* childComponent = nullptr;
    // Holds one root per cloned hierarchy. Adding a second object of the same hierarchy would have
    // TearDown destroy it twice.
    std::vector<GameObject*> clones;
};

TEST_F(CloneTest, CloningAComponentCopiesTheWholeHierarchy)
{
    // Without an inactive source, the later check that the clone is active would prove nothing.
    ASSERT_FALSE(root->IsActive());
    Object* clone = CloneObject(*rootComponent);
    ASSERT_NE(clone, nullptr);
    ASSERT_NE(clone, rootComponent);
    ASSERT_EQ(clone->GetClassID(), kSerializeTestComponentClassID);
    SerializeTestComponent* componentClone = static_cast<SerializeTestComponent*>(clone);
    // Registered before the remaining checks, so a failing ASSERT that leaves the test early still
    // gets the clone destroyed.
    GameObject* rootClone = Keep(clone);

    EXPECT_STREQ(rootClone->GetName(), "Root(Clone)");
    EXPECT_STREQ(root->GetName(), "Root");
    EXPECT_TRUE(rootClone->IsActive()) << "clones are active whatever their source was";
    EXPECT_EQ(rootClone->GetHideFlags(), 0);
    EXPECT_EQ(componentClone->m_Value, 41);
    // Exactly one entry: the clone was woken once, with mode 4.
    EXPECT_EQ(componentClone->postLoadModes, std::vector<int>{ 4 });
    EXPECT_TRUE(rootComponent->postLoadModes.empty());

    Transform* rootTransform = rootClone->QueryComponent<Transform>();
    ASSERT_NE(rootTransform, nullptr);
    EXPECT_NE(rootTransform, TransformOf(root));
    EXPECT_EQ(rootTransform->GetParent(), nullptr);
    ASSERT_EQ(rootTransform->GetChildrenCount(), 1);
    Transform* childTransform = rootTransform->GetChild(0);
    ASSERT_NE(childTransform, TransformOf(child));
    EXPECT_EQ(childTransform->GetParent(), rootTransform);
    GameObject* childClone = childTransform->GetGameObjectPtr();
    ASSERT_NE(childClone, child);
    EXPECT_STREQ(childClone->GetName(), "Child") << "only the returned object's game object gets the suffix";
    EXPECT_TRUE(childClone->IsActive());
    // The world position matches the source's, which shows that both local positions were copied
    // and the cloned child hangs under the cloned root.
    EXPECT_EQ(childTransform->GetPosition(), Vector3f(10, 5, 0));

    // References inside the hierarchy lead to the copies; the rest follow the field flags.
    EXPECT_EQ(componentClone->GetGameObjectPtr(), rootClone);
    EXPECT_EQ(componentClone->m_Plain.GetInstanceID(), childClone->GetInstanceID());
    EXPECT_EQ(componentClone->m_InsideOnly.GetInstanceID(), rootTransform->GetInstanceID());
    EXPECT_EQ(componentClone->m_Kept.GetInstanceID(), child->GetInstanceID()) << "0x2 keeps the source";
    EXPECT_EQ(componentClone->m_Cleared.GetInstanceID(), 0) << "0x4 is cleared";
    SerializeTestComponent* childComponentClone = childClone->QueryComponentByClassID(kSerializeTestComponentClassID)
                                                      ? static_cast<SerializeTestComponent*>(childClone->QueryComponentByClassID(kSerializeTestComponentClassID))
                                                      : nullptr;
    ASSERT_NE(childComponentClone, nullptr);
    ASSERT_NE(childComponentClone, childComponent);
    // The same field was redirected in the root's component; here its target has no copy, so the
    // reference stays as it was.
    EXPECT_EQ(childComponentClone->m_Plain.GetInstanceID(), outside->GetInstanceID()) << "outside objects stay referenced";
    EXPECT_EQ(childComponentClone->m_Kept.GetInstanceID(), asset->GetInstanceID());
    EXPECT_EQ(childComponentClone->m_InsideOnly.GetInstanceID(), 0) << "0x80 outside the copied set is cleared";

    // The source is untouched.
    EXPECT_EQ(rootComponent->m_Plain.GetInstanceID(), child->GetInstanceID());
    // Catches a clone that attached itself to, or replaced, the source's own child.
    EXPECT_EQ(TransformOf(root)->GetChild(0), TransformOf(child));
}

TEST_F(CloneTest, TableHoldsEveryPairSortedBySource)
{
    CloneRemapTable table = MakeCloneRemapTable();
    // Calls the inner step directly, so the test can inspect the table before it is passed on to
    // wake the copies.
    Object* clone = CloneObjectImpl(*root, table);
    ASSERT_NE(clone, nullptr);
    Keep(clone);
    ASSERT_EQ(table.size(), 6u) << "two game objects, two transforms, two components";
    EXPECT_TRUE(std::is_sorted(table.begin(), table.end()));
    PostLoadClonedObjects(table);
    EXPECT_STREQ(clone->GetName(), "Root") << "the implementation alone adds no suffix";
}

TEST_F(CloneTest, CloningACloneAddsASecondSuffix)
{
    // The suffix is appended to whatever name the source has, even one that already ends in it.
    GameObject* first = Keep(CloneObject(*root));
    GameObject* second = Keep(CloneObject(*first));
    EXPECT_STREQ(second->GetName(), "Root(Clone)(Clone)");
}

// The source child sits under a parent at (10, 0, 0). Its clone must have no parent, so the
// requested position is also its local position.
TEST_F(CloneTest, InstantiatingAChildGivesAPlacedRoot)
{
    const Vector3f position(1, 2, 3);
    // A quarter turn about the y axis: sine and cosine of the half angle, 45 degrees, are both
    // about 0.7071.
    const Quaternionf rotation(0, 0.70710677f, 0, 0.70710677f);
    Object* clone = InstantiateObject(*child, position, rotation);
    ASSERT_NE(clone, nullptr);
    GameObject* go = Keep(clone);
    EXPECT_STREQ(go->GetName(), "Child(Clone)");
    Transform* transform = go->QueryComponent<Transform>();
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->GetParent(), nullptr);
    EXPECT_EQ(transform->GetLocalPosition(), position);
    EXPECT_NEAR(transform->GetLocalRotation().y, rotation.y, 1e-6f);
    EXPECT_NEAR(transform->GetLocalRotation().w, rotation.w, 1e-6f);
}

// An object that is neither a game object nor a component has no hierarchy to follow, so the table
// holds a single pair. This test runs outside the fixture and destroys both objects itself.
TEST(CloneObject, CloningAnAssetCopiesOneObject)
{
    SerializeTestObject* source = NewTestObject<SerializeTestObject>("Texture");
    source->m_Int = 12;
    source->m_Names = { "a", "b" };
    CloneRemapTable table = MakeCloneRemapTable();
    Object* clone = InstantiateObjectNoPostLoad(*source, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), table);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(table.size(), 1u);
    SerializeTestObject* copy = static_cast<SerializeTestObject*>(clone);
    EXPECT_STREQ(copy->GetName(), "Texture(Clone)");
    EXPECT_EQ(copy->m_Int, 12);
    EXPECT_EQ(copy->m_Names, source->m_Names);
    EXPECT_LT(copy->GetInstanceID(), 0) << "a run-time object";
    // Still empty because waking is left to the caller; the PostLoadClonedObjects call below adds
    // the one entry.
    EXPECT_TRUE(copy->postLoadModes.empty());
    PostLoadClonedObjects(table);
    EXPECT_EQ(copy->postLoadModes, std::vector<int>{ 4 });
    DestroySingleObject(copy);
    DestroySingleObject(source);
}
}
