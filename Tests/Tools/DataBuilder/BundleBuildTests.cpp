/*
 * Feeds short bundle descriptions, written as string literals, to the bundle builder and checks
 * either the refusal message or the objects that come out. BuildText parses and builds in one call
 * and returns the error text, so an empty string means the bundle was accepted. In a description a
 * file line opens a file, an object line adds an object to it, and the indented lines set fields
 * of that object. The refusals sit in one table that a single test walks; the tests after it cover
 * numbering, element order and errors across two descriptions.
 */
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameManager.h"
#include "Tests/Tools/DataBuilder/DataBuilderTestSupport.h"

namespace
{
// Each text is one small bundle; the message names the line of the fault.
const RefusalCase kBuildErrors[] = {
    // Classes.
    { "file \"a\"\nobject Frobnicator\n", "test.txt:2: unknown class 'Frobnicator'" },
    { "file \"a\"\nobject Behaviour\n", "test.txt:2: class 'Behaviour' is abstract" },
    // Fields.
    { "file \"a\"\nobject GameObject\n  m_Colour = 1\n", "test.txt:3: GameObject has no field 'm_Colour'" },
    { "file \"a\"\nobject Transform\n  m_LocalPosition.w = 1\n", "test.txt:3: 'm_LocalPosition' has no field 'w'" },
    { "file \"a\"\nobject GameObject\n  m_Layer[0] = 1\n", "test.txt:3: 'm_Layer' is not an array" },
    { "file \"a\"\nobject GameObject\n  m_Component[0].first = 4\n",
      "test.txt:3: 'm_Component' has 0 elements; index 0 is out of range" },
    // Value kinds.
    { "file \"a\"\nobject GameObject\n  m_Name = 3\n", "test.txt:3: 'm_Name' takes a string, not a number" },
    { "file \"a\"\nobject GameObject\n  m_Layer = \"x\"\n", "test.txt:3: 'm_Layer' takes an integer, not a string" },
    { "file \"a\"\nobject GameObject\n  m_Layer = 1.5\n", "test.txt:3: 'm_Layer' takes an integer, not 1.5" },
    { "file \"a\"\nobject PlayerSettings\n  runInBackground = 1\n",
      "test.txt:3: 'runInBackground' takes true or false, not a number" },
    { "file \"a\"\nobject Transform\n  m_LocalPosition = (true, 0, 0)\n",
      "test.txt:3: 'm_LocalPosition.x' takes a number, not a boolean" },
    { "file \"a\"\nobject Transform\n  m_LocalPosition = (0, 0x10, 0)\n", "test.txt:3: '0x10' is not a number" },
    { "file \"a\"\nobject Transform\n  m_LocalPosition = (0, 1e39, 0)\n",
      "test.txt:3: 1e39 is out of range for 'm_LocalPosition.y' (float)" },
    { "file \"a\"\nobject Transform\n  m_LocalPosition = 1\n",
      "test.txt:3: 'm_LocalPosition' takes a tuple of 3 values, not a number" },
    { "file \"a\"\nobject GameObject\n  m_Component = (1, 2)\n",
      "test.txt:3: 'm_Component' takes an array [...], not a tuple" },
    { "file \"a\"\nobject GameObject\n  m_Component = [ (4, 5) ]\n",
      "test.txt:3: 'm_Component[0].second' takes a reference (@name or null), not a number" },
    { "file \"a\"\nobject Transform\n  m_Father = \"Camera\"\n",
      "test.txt:3: 'm_Father' takes a reference (@name or null), not a string" },
    // Counts and ranges.
    { "file \"a\"\nobject Transform\n  m_LocalPosition = (1, 2)\n", "test.txt:3: 'm_LocalPosition' takes 3 values, not 2" },
    { "file \"a\"\nobject GameObject\n  m_Component = [ (4) ]\n", "test.txt:3: 'm_Component[0]' takes 2 values, not 1" },
    { "file \"a\"\nobject GameObject\n  m_Tag = 65536\n", "test.txt:3: 65536 is out of range for 'm_Tag' (UInt16)" },
    { "file \"a\"\nobject GameObject\n  m_Layer = -1\n", "test.txt:3: -1 is out of range for 'm_Layer' (UInt32)" },
    { "file \"a\"\nobject TimeManager\n  m_TimeScale = 1.5.2\n", "test.txt:3: '1.5.2' is not a number" },
    // References.
    { "file \"a\"\nobject Transform\n  m_GameObject = @Nobody\n", "test.txt:3: no object is named 'Nobody'" },
    { "file \"a\"\nobject GameObject name=Go\nobject Transform\n  m_Father = @Go\n",
      "test.txt:4: 'Go' is a GameObject, but 'm_Father' takes a Transform" },
    { "file \"a\"\nobject GameObject name=Go\nfile \"b\"\nobject GameObject name=Go\n",
      "test.txt:4: the name 'Go' is already used at test.txt:2" },
    // Values the engine's reader does not keep.
    { "file \"a\"\nobject QualitySettings\n  m_EditorQuality = 1\n",
      "test.txt:3: the engine reads 'm_EditorQuality' back as another value" },
    { "file \"a\"\nobject GameObject\n  m_IsActive = 7\n", "test.txt:3: the engine reads 'm_IsActive' back as another value" },
    // A layer matrix is read as 32 entries whatever its count.
    { "file \"a\"\nobject PhysicsManager\n  m_LayerCollisionMatrix = [1, 2]\n",
      "test.txt:3: the engine reads 'm_LayerCollisionMatrix' back as another value" },
    { "file \"a\"\nobject InputManager\n  m_Axes[0].positiveButton = \"no such key\"\n",
      "test.txt:3: the engine reads 'm_Axes[0].positiveButton' back as another value" },
    { "file \"a\"\nobject MonoScript name=S\nobject MonoManager\n  m_Scripts = [@S, @S]\n",
      "test.txt:4: the engine reads 'm_Scripts' back as another value" },
    // Local IDs.
    { "file \"level0\"\nobject GameObject id=5\nobject Transform id=5\n",
      "test.txt:3: local ID 5 of 'level0' is already taken by GameObject at test.txt:2" },
    { "file \"mainData\"\nobject PlayerSettings\nobject PlayerSettings\n",
      "test.txt:3: local ID 1 of 'mainData' is already taken by PlayerSettings at test.txt:2" },
    { "file \"mainData\"\nobject GameObject id=2\nobject InputManager\n",
      "test.txt:3: local ID 2 of 'mainData' is already taken by GameObject at test.txt:2" },
    { "file \"level0\"\nobject GameObject\nobject Scene\n",
      "test.txt:3: the level manager Scene (local ID 2) must come before the scene object GameObject (local ID 1)" },
};

TEST(BundleBuild, RefusesFaultyDescriptionsWithFileLineAndReason)
{
    for (const RefusalCase& c : kBuildErrors)
    {
        // One element is there before the build and the count must still be 1 after a refusal: a
        // builder that cleared the vector would leave 0, and one that appended a finished file
        // would leave 2.
        std::vector<BuiltFile> files(1);
        EXPECT_EQ(c.message, BuildText(c.text, &files)) << c.text;
        EXPECT_EQ(1u, files.size()) << "a refused bundle hands back no files: " << c.text;
    }
}

// An empty result says more than that the text parsed. The table above shows a build refused when
// the engine reads a field back as another value, so the four numbers given here must survive that
// reading too.
TEST(BundleBuild, APhysicsManagerKeepsTheSettingsItIsGivenWithoutAKit)
{
    // The settings that live as kit parameters are written as given, not
    // as the answers of a kit the builder does not make.
    EXPECT_EQ("", BuildText("file \"mainData\"\nobject PhysicsManager\n  m_MinPenetrationForPenalty = 0.02\n"
                            "  m_SleepVelocity = 0.3\n  m_BounceThreshold = 1.5\n  m_SolverIterationCount = 9\n"));
}

// The class has an ID and a name but cannot be instantiated. That is a third outcome beside the
// unknown and abstract classes of the table, with a message of its own.
TEST(BundleBuild, RefusesAClassThatCannotBeProducedYet)
{
    const std::string name = Object::ClassNameOfID(kBuilderUnbuiltClassID);
    ASSERT_EQ("BuilderUnbuiltObject", name);
    EXPECT_EQ("test.txt:2: class '" + name + "' cannot be produced yet (it has no factory)",
              BuildText("file \"a\"\nobject " + name + "\n"));
}

TEST(BundleBuild, AnErrorNamesTheDescriptionTheObjectCameFrom)
{
    // One bundle takes both descriptions, and both add to the same file "a". An object has to
    // carry its own description name and line for a later error to point at the right text.
    BundleDescription bundle;
    std::string error;
    ASSERT_TRUE(ParseBundleDescription("file \"a\"\nobject GameObject name=Go\n", "first.txt", bundle, &error));
    ASSERT_TRUE(ParseBundleDescription("file \"a\"\n\nobject Transform\n  m_GameObject = @Gone\n", "second.txt", bundle,
                                       &error));
    std::vector<BuiltFile> files;
    EXPECT_FALSE(BuildBundleFiles(bundle, files, &error));
    EXPECT_EQ("second.txt:4: no object is named 'Gone'", error);
}

// In mainData a global manager gets its slot plus 1 wherever its line stands: Player is described
// fifth and still takes kPlayerSettings + 1. Objects without a slot are numbered as described,
// here 18, 19 and 20, and a given id= is kept. In level0 the ID 2 belongs to Taken, so A gets 1, B
// steps over 2 to 3, and the TimeManager, which is numbered like any other object there, gets 4.
TEST(BundleBuild, PlacesGlobalManagersAtTheirSlotsAndNumbersTheRestInOrder)
{
    std::vector<BuiltFile> files;
    ASSERT_EQ("", BuildText("file \"mainData\"\n"
                            "object QualitySettings name=Quality\n"
                            "object Scene name=LevelScene\n"
                            "object GameObject name=First\n"
                            "object Transform name=Second\n"
                            "object PlayerSettings name=Player\n"
                            "object GameObject name=Pinned id=40\n"
                            "file \"level0\"\n"
                            "object GameObject name=Taken id=2\n"
                            "object Transform name=A\n"
                            "object Transform name=B\n"
                            "object TimeManager name=NotInMainData\n",
                            &files));
    ASSERT_EQ(2u, files.size());
    const struct
    {
        size_t file;
        const char* name;
        int localID;
    } expected[] = {
        { 0, "Player", ManagerContext::kPlayerSettings + 1 },
        { 0, "Quality", ManagerContext::kQualitySettings + 1 },
        { 0, "LevelScene", 18 },
        { 0, "First", 19 },
        { 0, "Second", 20 },
        { 0, "Pinned", 40 },
        { 1, "Taken", 2 },
        { 1, "A", 1 },
        { 1, "B", 3 },
        { 1, "NotInMainData", 4 },
    };
    for (const auto& e : expected)
    {
        const BuiltObject* object = FindBuiltObject(files[e.file], e.name);
        // Stops before the next line would use a null pointer.
        ASSERT_NE(nullptr, object) << e.name;
        EXPECT_EQ(e.localID, object->localID) << e.name;
    }
}

// Order is free, but repeats depend on the field. m_Container may hold the key "a" twice, once
// with null, while the table above has m_Scripts refused for listing one script twice, because
// that does not read back as given.
TEST(BundleBuild, MapsAndSetsMayListTheirElementsInAnyOrder)
{
    // The reader keeps them in its own order; what they hold is what counts.
    EXPECT_EQ("", BuildText("file \"a\"\nobject MonoScript name=S1\nobject MonoScript name=S2\n"
                            "object MonoManager\n  m_Scripts = [@S2, @S1]\n"
                            "object ResourceManager\n  m_Container = [(\"b\", @S1), (\"a\", @S2), (\"a\", null)]\n"));
}

// These are the accepted counterparts of the table's last case, where the GameObject took ID 1 and
// the Scene was left with 2. Numbering follows the order of the lines, so listing Scene first
// gives it the lower ID.
TEST(BundleBuild, LevelManagersBeforeTheSceneAreAccepted)
{
    EXPECT_EQ("", BuildText("file \"mainData\"\nobject PlayerSettings\nobject Scene\nobject GameObject\n"));
    EXPECT_EQ("", BuildText("file \"level1\"\nobject Scene\nobject GameObject\nobject Transform\n"));
}
}
