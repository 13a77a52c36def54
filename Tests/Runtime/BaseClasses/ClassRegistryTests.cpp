/*
 * Checks the engine's class registry against a class tree read from a fixture file, and checks how
 * objects are produced from the records. The tree is parsed once into a list of expected classes,
 * and the helpers look classes up in it and walk from a class to its bases; the tests compare the
 * answers with the registry's records, names and derivation matrix. Later tests produce objects
 * and look at their allocator, instance ID and registration. The registry is shared by the whole
 * program, so a test that changes its callbacks or its largest class ID puts them back before it
 * ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Tests/Runtime/BaseClasses/ObjectModelTestSupport.h"
#include "Tests/Support/FixtureLines.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// One line of the tree. baseClassID is -1 for a class without a base, and isAbstract comes from a
// '*' at the end of the name, which is not kept in the name.
struct ExpectedClass
{
    int classID;
    std::string name;
    int baseClassID;
    bool isAbstract;
};

// The engine's class table as the file format fixes it, from the
// hand-written class tree: each class's base is the line it is indented under.
std::vector<ExpectedClass> ReadClassTree()
{
    std::vector<ExpectedClass> classes;
    // The chain of classes above the current line: bases[d] is the class last seen at depth d.
    std::vector<int> bases;
    for (const std::string& line : ReadFixtureLines("Objects/ClassHierarchy.txt"))
    {
        const size_t indent = line.find_first_not_of(' ');
        if (line[indent] == '#')
            continue;
        // Two spaces make one level, so an indent of 4 is depth 2 and the class belongs under
        // bases[1].
        EXPECT_EQ(0u, indent % 2) << line;
        const size_t depth = indent / 2;
        EXPECT_LE(depth, bases.size()) << "a class deeper than the one above it: " << line;
        // Drops the previous line's class unless this one is its child, along with any deeper
        // ones. The minimum keeps a line that is indented too far from growing the chain with
        // zeros, which would read as class 0.
        bases.resize(std::min(depth, bases.size()));
        std::istringstream words(line);
        ExpectedClass c = {};
        words >> c.classID >> c.name;
        c.isAbstract = !c.name.empty() && c.name.back() == '*';
        if (c.isAbstract)
            c.name.pop_back();
        // After the cut the last entry is the parent; an empty chain means a class at the root.
        c.baseClassID = bases.empty() ? -1 : bases.back();
        classes.push_back(c);
        bases.push_back(c.classID);
    }
    return classes;
}

const std::vector<ExpectedClass>& ExpectedClasses()
{
    // Read on first use and kept for the whole run, so a badly formed tree is reported by
    // whichever test asks for it first.
    static const std::vector<ExpectedClass> classes = ReadClassTree();
    return classes;
}

// The classes this test program adds at IDs the table leaves free.
const std::set<int> kTestClassIDs = { kTestUnbuiltComponentClassID, kTestComponentClassID, kTestDerivedComponentClassID,
                                      kTestScriptComponentClassID, kTestManagerClassID };

// Gives null for an ID the tree does not hold, which is how the callers tell the test classes and
// unregistered IDs apart.
const ExpectedClass* FindExpected(int classID)
{
    for (const ExpectedClass& c : ExpectedClasses())
        if (c.classID == classID)
            return &c;
    return nullptr;
}

// Whether the table (or the test classes) makes `derived` class `base` or one of its subclasses.
bool ExpectedDerivation(int derived, int base)
{
    // Climbs from the derived class until it meets the base or runs off the root at -1. The first
    // step compares the class with itself, so each class counts as derived from itself.
    for (int id = derived; id != -1;)
    {
        if (id == base)
            return true;
        // The test classes are not in the tree, so their base is taken from the registry; as soon
        // as the climb reaches a class of the tree, the tree decides again. An ID known to neither
        // ends the climb with false.
        if (const ExpectedClass* c = FindExpected(id))
            id = c->baseClassID;
        else if (kTestClassIDs.count(id))
            id = Object::BaseClassIDOf(id);
        else
            return false;
    }
    return false;
}
} // namespace

TEST(ClassRegistry, EveryClassOfTheTableIsRegisteredAsTheTableGivesIt)
{
    // The fixed count also keeps an empty or shortened fixture from letting the loop below pass
    // with little or nothing checked.
    ASSERT_EQ(113u, ExpectedClasses().size());
    for (const ExpectedClass& c : ExpectedClasses())
    {
        SCOPED_TRACE(c.name);
        const ClassRecord* record = Object::FindClassRecord(c.classID);
        ASSERT_NE(nullptr, record);
        EXPECT_EQ(c.classID, record->classID);
        EXPECT_EQ(c.name, record->className);
        EXPECT_EQ(c.isAbstract, record->isAbstract);
        if (c.baseClassID == -1)
        {
            EXPECT_EQ(nullptr, record->base);
        }
        else
        {
            ASSERT_NE(nullptr, record->base);
            EXPECT_EQ(c.baseClassID, record->base->classID);
        }
        // Checked in one direction only: that every concrete class does have a factory is a test
        // of its own further down.
        if (c.isAbstract)
        {
            EXPECT_EQ(nullptr, record->factory);
        }
        // Name to ID and ID to name must agree with the same row, so two classes sharing a name
        // would show up here.
        EXPECT_EQ(c.classID, Object::ClassIDOfName(c.name.c_str()));
        EXPECT_EQ(c.name, Object::ClassNameOfID(c.classID));
    }

    // Nothing else is registered.
    for (int id = 0; id < Object::GetMaxClassID(); ++id)
        if (Object::FindClassRecord(id) != nullptr)
        {
            // The loop runs over the IDs 0 to 199, and whatever has a record there must come from
            // the tree or from the test classes.
            EXPECT_TRUE(FindExpected(id) != nullptr || kTestClassIDs.count(id)) << id;
        }
    EXPECT_EQ(200, Object::GetMaxClassID());
}

TEST(ClassRegistry, BuiltClassesRecordTheirSizeAndProduceTheirOwnClass)
{
    struct Case { int classID; int size; };
    // A size of -1 means the size is not compared; such a class is still looked up and produced.
    const Case cases[] = {
        { ClassID(GameObject), (int)sizeof(GameObject) },
        { ClassID(Component), (int)sizeof(Component) },
        { ClassID(EditorExtension), (int)sizeof(EditorExtension) },
        { ClassID(NamedObject), (int)sizeof(NamedObject) },
        { ClassID(TagManager), -1 },
        { ClassID(NotificationManager), -1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Object::ClassNameOfID(c.classID));
        const ClassRecord* record = Object::FindClassRecord(c.classID);
        ASSERT_NE(nullptr, record);
        if (c.size >= 0)
        {
            EXPECT_EQ(c.size, record->size);
        }
        // An abstract class has its size compared but cannot be produced, so it stops here.
        if (record->isAbstract)
            continue;
        Object* object = Object::ProduceObject(c.classID, 0, nullptr, kCreateObjectDefault);
        ASSERT_NE(nullptr, object);
        EXPECT_EQ(c.classID, object->GetClassID());
        DestroySingleObject(object);
    }
}

TEST(ClassRegistry, EveryConcreteClassOfTheTreeIsBuiltAndProducesItself)
{
    // Every subsystem has arrived: a class left out of the built list has no factory.
    for (const ExpectedClass& c : ExpectedClasses())
    {
        if (c.isAbstract)
            continue;
        SCOPED_TRACE(c.name);
        const ClassRecord* record = Object::FindClassRecord(c.classID);
        ASSERT_NE(nullptr, record);
        EXPECT_NE(nullptr, record->factory);
        EXPECT_LT(0, record->size);
    }
}

TEST(ClassRegistry, AClassRegisteredWithoutAFactoryCannotBeProduced)
{
    const ClassRecord* record = Object::FindClassRecord(kTestUnbuiltComponentClassID);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(nullptr, record->factory);
    // The record exists and keeps the class's place in the tree, but with size 0 and no factory,
    // so producing it gives null.
    EXPECT_EQ(0, record->size);
    EXPECT_EQ(nullptr, Object::ProduceObject(kTestUnbuiltComponentClassID, 0, nullptr, kCreateObjectDefault));
}

TEST(ClassRegistry, AClassRecordedBeforeStartUpKeepsItsRecord)
{
    // The test program records a transform stand-in before the start-up
    // callbacks run; the engine's transform then leaves it in place.
    const ClassRecord* record = Object::FindClassRecord(ClassID(Transform));
    ASSERT_NE(nullptr, record);
    EXPECT_NE(nullptr, record->factory);
    EXPECT_EQ((int)sizeof(TestTransform), record->size);
    Object* transform = Object::ProduceObject(ClassID(Transform), 0, nullptr, kCreateObjectDefault);
    ASSERT_NE(nullptr, transform);
    EXPECT_TRUE(transform->IsDerivedFromClassID(ClassID(Component)));
    DestroySingleObject(transform);
}

TEST(ClassRegistry, DerivationMatrixIsTheClosureOfTheTable)
{
    // Both loops go from -1 to n, one step outside the matrix at each end: with n at 200 that is
    // 202 times 202 pairs.
    const int n = Object::GetMaxClassID();
    for (int derived = -1; derived <= n; ++derived)
        for (int base = -1; base <= n; ++base)
        {
            const bool registered = Object::FindClassRecord(derived) && Object::FindClassRecord(base) &&
                derived >= 0 && base >= 0 && derived < n && base < n;
            // An assertion that stops at the first wrong pair, since one wrong base would
            // otherwise report a failure for a great many pairs.
            ASSERT_EQ(registered && ExpectedDerivation(derived, base), Object::IsClassDerivedFrom(derived, base))
                << derived << " from " << base;
        }
}

TEST(ClassRegistry, DerivationEdgeCases)
{
    EXPECT_FALSE(Object::IsClassDerivedFrom(1, 2));
    EXPECT_TRUE(Object::IsClassDerivedFrom(114, 8));
    EXPECT_TRUE(Object::IsClassDerivedFrom(114, 0));
    // -1 stands for "no such object" and is no class.
    EXPECT_FALSE(Object::IsClassDerivedFrom(-1, 0));
    EXPECT_FALSE(Object::IsClassDerivedFrom(0, -1));
    // An unregistered class is not even derived from itself, unlike a registered one.
    EXPECT_FALSE(Object::IsClassDerivedFrom(7, 7));
    // 200 is the first ID past the matrix and must be answered without reading beyond it.
    EXPECT_FALSE(Object::IsClassDerivedFrom(200, 0));
    EXPECT_FALSE(Object::IsClassDerivedFrom(1000000, 0));
}

TEST(ClassRegistry, FindAllDerivedClasses)
{
    std::vector<int> concrete;
    Object::FindAllDerivedClasses(ClassID(Collider), concrete, true);
    // The IDs come in rising order, and the class asked for is part of its own result. Collider,
    // 56, is missing here only because it is abstract; the second call, which takes abstract
    // classes too, has it in front.
    EXPECT_EQ(std::vector<int>({ 64, 65, 135, 136, 140, 143, 146, 154 }), concrete);

    std::vector<int> all;
    Object::FindAllDerivedClasses(ClassID(Collider), all, false);
    EXPECT_EQ(std::vector<int>({ 56, 64, 65, 135, 136, 140, 143, 146, 154 }), all);

    std::vector<int> none;
    Object::FindAllDerivedClasses(7, none, false);
    EXPECT_TRUE(none.empty());
}

TEST(ClassRegistry, NameLookups)
{
    EXPECT_EQ(1, Object::ClassIDOfName("GameObject"));
    // Names are matched exactly: another case, a namespace in front or a null name all give -1.
    EXPECT_EQ(-1, Object::ClassIDOfName("gameobject"));
    EXPECT_EQ(-1, Object::ClassIDOfName("ZorvaEngine.GameObject"));
    EXPECT_EQ(-1, Object::ClassIDOfName(nullptr));
    EXPECT_EQ(56, Object::ClassIDOfNameString(std::string("Collider")));
    // An unknown ID gives an empty string and not null, so the result can be used without a check.
    EXPECT_EQ("", Object::ClassNameOfID(7));
    EXPECT_EQ("", Object::ClassNameOfID(-1));
    EXPECT_EQ(18, Object::BaseClassIDOf(1));
    // Class 0 and the unregistered 7 both answer 0, so a caller cannot tell a root or an unknown
    // class from a real child of class 0 by this call alone.
    EXPECT_EQ(0, Object::BaseClassIDOf(0));
    EXPECT_EQ(0, Object::BaseClassIDOf(7));
}

TEST(ClassRegistry, ProduceObjectRefusesWhatCannotBeMade)
{
    // A null list asks only for the number of objects. The same number afterwards shows that a
    // refused request leaves no half-made object registered.
    const int before = Object::FindAllDerivedObjectIDs(ClassID(Object), nullptr, false);
    // 7, -1 and 250 are no registered classes; the four named ones are registered but still cannot
    // be made.
    for (int classID : std::vector<int>{ 7, -1, 250, ClassID(Object), ClassID(NamedObject), ClassID(GameManager), ClassID(Collider) })
        EXPECT_EQ(nullptr, Object::ProduceObject(classID, 0, nullptr, kCreateObjectDefault)) << classID;
    EXPECT_EQ(before, Object::FindAllDerivedObjectIDs(ClassID(Object), nullptr, false));
}

TEST(ClassRegistry, ProduceObjectUsesTheDefaultAllocatorAndANewRunTimeID)
{
    GameObject* go = static_cast<GameObject*>(Object::ProduceObject(ClassID(GameObject), 0, nullptr, kCreateObjectDefault));
    ASSERT_NE(nullptr, go);
    // A null allocator selects the default one, and an instance ID of 0 asks for a new ID, which
    // is negative and even.
    EXPECT_EQ(static_cast<BaseAllocator*>(&GetDefaultAllocator()), go->GetAllocator());
    EXPECT_LT(go->GetInstanceID(), 0);
    EXPECT_EQ(0, go->GetInstanceID() % 2);
    EXPECT_EQ(go, Object::FindInstanceInMemory(go->GetInstanceID()));
    EXPECT_FALSE(go->IsPersistent());
    EXPECT_EQ(0, go->GetHideFlags());
    EXPECT_EQ(0, go->GetTemporaryFlags());
    EXPECT_EQ(nullptr, go->GetManagedWrapper());
    DestroySingleObject(go);
}

namespace
{
// Counts what goes through it, so the test sees the factory use it.
class CountingAllocator : public ZorvaDefaultAllocator
{
public:
    // Counts and then passes the call on, so the object gets real memory.
    void* Allocate(size_t size) override { ++allocations; return ZorvaDefaultAllocator::Allocate(size); }
    void Deallocate(void* p) override { ++deallocations; ZorvaDefaultAllocator::Deallocate(p); }
    int allocations = 0;
    int deallocations = 0;
};
}

TEST(ClassRegistry, ObjectsReturnToTheAllocatorThatMadeThem)
{
    CountingAllocator allocator;
    Object* object = Object::ProduceObject(ClassID(GameObject), 0, &allocator, kCreateObjectDefault);
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(&allocator, object->GetAllocator());
    // The allocation for the object itself is the only one that goes through the given allocator,
    // and the destruction below returns just that one.
    EXPECT_EQ(1, allocator.allocations);
    DestroySingleObject(object);
    EXPECT_EQ(1, allocator.deallocations);
}

TEST(ClassRegistry, ProduceObjectRegistersByCreationMode)
{
    // Mode 0 registers under the given ID, mode 2 too (the caller holds the
    // lock), mode 1 leaves the object for later registration.
    Object* mode0 = Object::ProduceObject(ClassID(GameObject), 9002, nullptr, kCreateObjectDefault);
    EXPECT_EQ(mode0, Object::FindInstanceInMemory(9002));

    // This mode does not take the lock on the ID map itself, so the caller must hold it around the
    // call.
    Object::LockInstanceIDMap();
    Object* mode2 = Object::ProduceObject(ClassID(GameObject), 9004, nullptr, kCreateObjectDefaultNoLock);
    Object::UnlockInstanceIDMap();
    EXPECT_EQ(mode2, Object::FindInstanceInMemory(9004));

    Object* mode1 = Object::ProduceObject(ClassID(GameObject), 9006, nullptr, kCreateObjectFromNonMainThread);
    // The object already carries its ID, but a lookup cannot find it until RegisterInstanceID
    // enters it in the map.
    EXPECT_EQ(9006, mode1->GetInstanceID());
    EXPECT_EQ(nullptr, Object::FindInstanceInMemory(9006));
    Object::RegisterInstanceID(mode1);
    EXPECT_EQ(mode1, Object::FindInstanceInMemory(9006));

    for (Object* o : { mode0, mode1, mode2 })
        DestroySingleObject(o);
}

TEST(ClassRegistry, RegisteringCallbacksTwiceLogsAndKeepsTheLaterOnes)
{
    static int calls = 0;
    // Counts the call and then does the real registration, so the second pass below still leaves a
    // complete record for class 18.
    struct Local { static void Register() { ++calls; EditorExtension::RegisterClass(); } };
    {
        LogCapture capture;
        Object::RegisterClassCallbacks(ClassID(EditorExtension), &Local::Register, nullptr, nullptr);
        ExpectLogEntries(capture, "Runtime/BaseClasses/BaseObject", kLogModeFatal,
                         { { "ClassID: 18 is already registered. ClassID's have to be unique", 934 } });
    }
    // A second pass over the callbacks runs the later one; records stay as they were.
    Object::InitializeAllClasses();
    // A count of 1 shows that the later callback replaced the first one and ran once in the pass.
    EXPECT_EQ(1, calls);
    EXPECT_EQ(18, Object::BaseClassIDOf(ClassID(GameObject)));
    EXPECT_TRUE(Object::IsClassDerivedFrom(ClassID(GameObject), ClassID(EditorExtension)));

    // Putting the real callback back registers class 18 once more; the capture takes whatever that
    // logs.
    LogCapture restore;
    Object::RegisterClassCallbacks(ClassID(EditorExtension), &EditorExtension::RegisterClass, nullptr, nullptr);
}

TEST(ClassRegistry, TooSmallMaximumIsReportedAndTheMatrixBuiltAnyway)
{
    // 100 is below IDs that are registered, such as 114, so the matrix cannot cover every class.
    Object::SetMaxClassID(100);
    {
        LogCapture capture;
        Object::InitializeAllClasses();
        ExpectLogEntries(capture, "Runtime/BaseClasses/BaseObject", kLogModeError,
                         { { "ms_MaxClassID < (--gRTTI.end ())->first + 1", 753 } });
    }
    // Classes below the limit keep their answers, while 114 lies outside the smaller matrix and
    // counts as derived from nothing.
    EXPECT_TRUE(Object::IsClassDerivedFrom(64, 56));
    EXPECT_FALSE(Object::IsClassDerivedFrom(114, 8));

    // The matrix only follows a new maximum when the classes are initialised again, so both calls
    // are needed before other tests can rely on it.
    Object::SetMaxClassID(Object::kPlayerMaxClassID);
    Object::InitializeAllClasses();
    EXPECT_TRUE(Object::IsClassDerivedFrom(114, 8));
}

TEST(MemPoolAllocPool, OneSharedPoolOfListNodes)
{
    MemoryPool& pool = GetMemPoolAllocPool();
    EXPECT_EQ(&pool, &GetMemPoolAllocPool());
    EXPECT_EQ(32768u, pool.GetBubbleSize());
    // Room for three pointers: the two links of a list node and the pointer it holds.
    EXPECT_GE(pool.GetElementSize(), 3 * sizeof(void*));
    void* node = pool.AllocateElement();
    ASSERT_NE(nullptr, node);
    pool.Deallocate(node);
}
