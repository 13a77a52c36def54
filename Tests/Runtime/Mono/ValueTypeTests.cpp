/*
 * Checks that the script side's math structs have the byte sizes expected here and that their
 * operators and helpers give the expected numbers as text. Each arithmetic test adds the MathProbe
 * script to a game object made anew for that test, calls one method on it by name and compares the
 * trace it leaves with a fixed string. Reading the trace also empties it, so the text of one call
 * does not run into the next comparison.
 */
#include <gtest/gtest.h>

#include "Runtime/Mono/MonoIncludes.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const bool gEnvironment = AddMonoTestEnvironment();

class ValueTypeTest : public ::testing::Test
{
protected:
    void SetUp() override { m_GameObject = NewActiveGameObject("Math"); }
    void TearDown() override
    {
        DestroyTestGameObject(m_GameObject);
        // A test that stops at a failed ASSERT can leave its trace unread; emptying it here keeps
        // that text out of the next test's string.
        TakeTrace();
    }
    GameObject* m_GameObject = nullptr;
};

TEST_F(ValueTypeTest, TheValueTypesHaveTheEnginesLayouts)
{
    const struct
    {
        const char* name;
        // Bytes of the bare value without an object header: three four-byte floats make 12 for
        // Vector3.
        int size;
    } expected[] = { { "Vector2", 8 }, { "Vector3", 12 }, { "Vector4", 16 }, { "Quaternion", 16 }, { "Color", 16 }, { "Touch", 32 } };
    for (const auto& type : expected)
    {
        SCOPED_TRACE(type.name);
        MonoClass* klass = GetMonoManager().FindClassInAssemblies("ZorvaEngine", type.name);
        ASSERT_NE(nullptr, klass);
        // Receives the alignment the call writes out; only the returned size is compared.
        uint32_t alignment = 0;
        EXPECT_EQ(type.size, mono_class_value_size(klass, &alignment));
    }
}

TEST_F(ValueTypeTest, VectorArithmetic)
{
    MonoBehaviour* probe = AddTestScript(*m_GameObject, "MathProbe");
    CallScript(*probe, "Vectors");
    EXPECT_EQ("add:4.0000,2.0000,7.0000|4.0000,2.0000,7.0000|sub:2.0000,-2.0000,1.0000|2.0000,-2.0000,1.0000|"
              "scale:2.0000,4.0000,6.0000|normalized:0.6000,0.0000,0.8000|0.0000,0.0000,0.0000|"
              "axes:1.0000,0.0000,0.0000|0.0000,1.0000,0.0000|0.0000,0.0000,1.0000|"
              "v2:1.5000,-2.0000|color:0.1000,0.2000,0.3000,0.4000|white:1.0000,1.0000,1.0000,1.0000",
              TakeTrace());
}

TEST_F(ValueTypeTest, FourComponentVectorsCompareExactlyByEqualsAndApproximatelyByTheOperators)
{
    MonoBehaviour* probe = AddTestScript(*m_GameObject, "MathProbe");
    CallScript(*probe, "FourComponents");
    EXPECT_EQ("equals:True,False,False,False,True|approximately:True,False,False,False,False|"
              "fromVector3:5.0000,6.0000,7.0000,0.0000|color:1.0000,2.0000,3.0000,4.0000|hash:True",
              TakeTrace());
}

TEST_F(ValueTypeTest, RotationsBuiltByTheEngineTurnVectorsAsExpected)
{
    MonoBehaviour* probe = AddTestScript(*m_GameObject, "MathProbe");
    LogCapture log;
    CallScript(*probe, "Rotations");
    EXPECT_EQ("yaw:1.0000,0.0000,0.0000|1.0000,0.0000,0.0000|euler:10.0000,350.0000,20.0000|"
              "angleAxis:0.0000,0.0000,0.7071,0.7071|0.0000,0.0000,0.0000,1.0000|inverse:-1.0000,-2.0000,-3.0000,4.0000|"
              "fromTo:0.0000,1.0000,0.0000|look:1.0000,0.0000,0.0000|0.0000,1.0000,0.0000|0.0000,0.0000,0.0000,1.0000|"
              "identity:True|0.0000,0.0000,0.0000,1.0000",
              TakeTrace());
    // Only the zero viewing vector is reported.
    std::vector<CapturedLogEntry> entries = log.Entries();
    // Stops the test on a wrong count, since entries[0] is read next and must exist.
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("Look rotation viewing vector is zero", entries[0].message);
    EXPECT_EQ("Runtime/ExportGenerated/iPhonePlayer-armv7/Math", entries[0].file);
    EXPECT_EQ(38, entries[0].line);
    EXPECT_EQ(kLogModeLog, entries[0].mode);
}
}
