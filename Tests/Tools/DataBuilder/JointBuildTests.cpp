// The joints, the character controller and the wheel collider built by
// field name with the kit off, and their refused values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tests/Tools/DataBuilder/DataBuilderTestSupport.h"

namespace
{
// Shared prefix of every description built here: a body whose GameObject, Transform and Rigidbody
// refer to each other by name. Each test appends one object to it and compares the string
// BuildText returns, empty for a build without error. The text must end in a newline, as the
// appended object starts its own line.
const char kBody[] = "file \"level0\"\n"
                     "object GameObject name=Body\n  m_Component = [(4, @Body.Transform), (54, @Body.Rigidbody)]\n"
                     "object Transform name=Body.Transform\n  m_GameObject = @Body\n"
                     "object Rigidbody name=Body.Rigidbody\n  m_GameObject = @Body\n";

TEST(JointBuild, EachClassIsWrittenByFieldNameWithTheKitOff)
{
    // Nested fields are set by dotted path, and fields left out are accepted: only the first two
    // joints name a connected body.
    const char* const objects[] = {
        "object HingeJoint\n  m_ConnectedBody = @Body.Rigidbody\n  m_Anchor = (0, 1, 0)\n  m_UseLimits = true\n"
        "  m_Limits.min = -30\n  m_Limits.max = 60\n  m_Motor.freeSpin = 1\n  m_BreakForce = 100\n",
        "object FixedJoint\n  m_ConnectedBody = @Body.Rigidbody\n  m_BreakTorque = 5\n",
        "object SpringJoint\n  m_Spring = 3\n  m_MinDistance = 0.5\n  m_MaxDistance = 2\n",
        "object CharacterJoint\n  m_SwingAxis = (0, 0, 1)\n  m_Swing1Limit.limit = 30\n  m_LowTwistLimit.bounciness = 0.5\n",
        "object ConfigurableJoint\n  m_XMotion = 0\n  m_SlerpDrive.mode = 3\n  m_ProjectionMode = 1\n"
        "  m_ConfiguredInWorldSpace = true\n",
        "object CharacterController\n  m_Height = 1.8\n  m_Radius = 0.4\n  m_SlopeLimit = 50\n  m_Center = (0, 0.9, 0)\n",
        "object WheelCollider\n  m_Radius = 0.35\n  m_SuspensionSpring.spring = 2000\n  m_Mass = 20\n"
        "  m_ForwardFriction.stiffnessFactor = 2\n",
    };
    // Each object gets its own build, so a refusal is reported with its text and the rest still
    // run.
    for (const char* object : objects)
        EXPECT_EQ("", BuildText(std::string(kBody) + object)) << object;
}

TEST(JointBuild, AConnectedBodyThatIsNoRigidbodyIsRefused)
{
    EXPECT_EQ("test.txt:9: 'Body.Transform' is a Transform, but 'm_ConnectedBody' takes a Rigidbody",
              BuildText(std::string(kBody) + "object HingeJoint\n  m_ConnectedBody = @Body.Transform\n"));
}
}
