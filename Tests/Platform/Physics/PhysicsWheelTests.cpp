// The kit's ray-cast wheels on their own: suspension, tyre curves, motor,
// brake, steering, grip across a side slope, stability on a light body, the air
// and contact data.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Platform/Physics/PhysicsKit.h"
#include "Platform/Physics/PhysicsWheels.h"

namespace
{
// Seconds of simulated time per step, so 50 steps make one second; the counts passed to Step below
// are chosen on that footing.
const float kStep = 0.02f;

// Only the translation is set; the rotation stays as the NxMat34 constructor leaves it.
NxMat34 At(float x, float y, float z)
{
    NxMat34 m;
    m.t = NxVec3(x, y, z);
    return m;
}

// Gives each test its own SDK and scene with a static floor whose top lies at y = 0. A test builds
// a car with Car, advances time with Step and reads the results from the car and from wheels,
// which Car fills.
class PhysicsWheelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, nullptr, nullptr, NxPhysicsSDKDesc(), nullptr);
        NxSceneDesc desc;
        desc.gravity = NxVec3(0, -9.81f, 0);
        scene = sdk->createScene(desc);
        // Box dimensions are half extents: 0.5 high and centred at y = -0.5, the slab reaches from
        // -1 to 0.
        NxBoxShapeDesc box;
        box.dimensions = NxVec3(100, 0.5f, 100);
        NxActorDesc ground;
        // The descriptions hold the addresses of local shapes and bodies, so those must live until
        // createActor returns.
        ground.shapes.push_back(&box);
        ground.globalPose = At(0, -0.5f, 0);
        floor = scene->createActor(ground);
    }
    void TearDown() override
    {
        // The scene goes before the SDK that made it and takes its actors and their wheels along,
        // so tests need not release their cars.
        sdk->releaseScene(*scene);
        sdk->release();
    }

    // A chassis of the mass on four wheels at (+-0.6, 0, +-1) under its centre.
    NxActor* Car(float mass, float spring = 200, float damper = 20, float y = 0.5f)
    {
        NxBoxShapeDesc box;
        box.dimensions = NxVec3(0.6f, 0.2f, 1.2f);
        NxBodyDesc body;
        body.mass = mass;
        // The inertia is given outright and scales with the mass, so a light car turns under
        // proportionally smaller torques.
        body.massSpaceInertia = NxVec3(mass * 0.5f, mass * 0.6f, mass * 0.2f);
        // Without angular damping, turning is slowed by the wheels and not by the body itself.
        body.angularDamping = 0;
        NxActorDesc actor;
        actor.shapes.push_back(&box);
        actor.body = &body;
        actor.globalPose = At(0, y, 0);
        NxActor* car = scene->createActor(actor);
        for (float x : { -0.6f, 0.6f })
            for (float z : { -1.0f, 1.0f })
            {
                NxWheelShapeDesc wheel;
                wheel.localPose = At(x, 0, z);
                wheel.radius = 0.3f;
                wheel.suspensionTravel = 0.3f;
                wheel.suspension.spring = spring;
                wheel.suspension.damper = damper;
                wheel.inverseWheelMass = 1.0f;
                // With these flags the tyre curves take the slip as a velocity in m/s instead of a
                // ratio or an angle, so the extremum below lies at 1 m/s.
                wheel.wheelFlags = NX_WF_INPUT_LAT_SLIPVELOCITY | NX_WF_INPUT_LNG_SLIPVELOCITY;
                wheel.longitudalTireForceFunction = { 1, 20000, 2, 10000, 1 };
                wheel.lateralTireForceFunction = { 1, 20000, 2, 10000, 1 };
                wheels.push_back(static_cast<NxWheelShape*>(car->createShape(wheel)));
            }
        return car;
    }

    // The blocking fetchResults ends each step before the next begins, so a test can read and
    // change the actors as soon as this returns.
    void Step(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            scene->simulate(kStep);
            scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
        }
    }

    NxPhysicsSDK* sdk = nullptr;
    NxScene* scene = nullptr;
    NxActor* floor = nullptr;
    std::vector<NxWheelShape*> wheels;
};

TEST_F(PhysicsWheelTest, TheTyreCurveRisesToItsExtremumAndSettlesOnItsAsymptote)
{
    // The fields are extremum slip, extremum value, asymptote slip, asymptote value and stiffness
    // factor.
    const NxTireFunctionDesc curve = { 1, 20000, 2, 10000, 1 };
    const struct
    {
        // At 0.5 the curve gives 13750, above the 10000 of a straight line, since it climbs
        // steeply first and flattens at the peak. At 1.5 it is halfway between 20000 and 10000.
        // Past the asymptote slip the value stays put, and a negative slip mirrors the sign.
        float slip, value;
    } table[] = { { 0, 0 }, { 0.5f, 13750 }, { 1, 20000 }, { 1.5f, 15000 }, { 2, 10000 }, { 5, 10000 }, { -1, -20000 },
                  { -0.5f, -13750 } };
    for (const auto& row : table)
        EXPECT_NEAR(row.value, curve.hermiteEval(row.slip), 0.01f) << row.slip;
    EXPECT_TRUE(curve.isValid());
    EXPECT_FALSE((NxTireFunctionDesc{ 2, 1, 1, 1, 1 }).isValid()) << "asymptote before the extremum";
    EXPECT_FALSE((NxTireFunctionDesc{ 1, std::nanf(""), 2, 1, 1 }).isValid());
}

TEST_F(PhysicsWheelTest, ARestingCarCompressesItsSuspensionByItsWeightAndTheWheelsAddNoMass)
{
    NxActor* car = Car(8);
    // The mass stays at the body's 8 although four wheels of mass 1 hang on it; they do count as
    // shapes, so the box and the wheels make five.
    EXPECT_EQ(8.0f, car->getMass());
    EXPECT_EQ(5u, car->getNbShapes());
    Step(300);
    // Each wheel carries a quarter: 2 x 9.81 on 200 N/m (the car comes to
    // rest, and may sleep, a little off the exact balance).
    float total = 0;
    for (NxWheelShape* w : wheels)
    {
        NxWheelContactData contact;
        // getContact returns the shape the wheel stands on and fills in the contact data; it
        // returns null when the wheel touches nothing.
        ASSERT_EQ(floor->getShapes()[0], w->getContact(contact));
        // contactPosition is how far the wheel hangs out along its travel, so the rest of the
        // travel is the compression: about 0.098 here, which leaves a contactPosition near 0.202.
        const float compression = w->getSuspensionTravel() - contact.contactPosition;
        EXPECT_NEAR(2 * 9.81f / 200, compression, 0.01f);
        total += contact.contactForce;
        EXPECT_NEAR(1.0f, contact.contactNormal.y, 1e-3f);
        EXPECT_NEAR(0.0f, contact.contactPoint.y, 0.005f);
        EXPECT_NEAR(1.0f, contact.longitudalDirection.z, 2e-3f);
        EXPECT_NEAR(1.0f, contact.lateralDirection.x, 2e-3f);
        EXPECT_NEAR(contact.contactPoint.x, w->getGlobalPose().t.x, 0.01f);
    }
    // The four contact forces together must carry the whole weight, 78.48 N, within 6 percent.
    EXPECT_NEAR(8 * 9.81f, total, 8 * 9.81f * 0.06f);
    EXPECT_NEAR(0.0f, car->getLinearVelocity().y, 1e-3f);
}

TEST_F(PhysicsWheelTest, TheDamperSettlesABounceAndTheSpringNeverPulls)
{
    // From 0.8 the wheels start 0.2 above the floor, since they reach only 0.6 down, so the car
    // drops and bounces.
    NxActor* car = Car(8, 200, 0, 0.8f);
    // Undamped it keeps bouncing; with a damper it comes to rest.
    Step(150);
    // The speed is a single sample taken after 3 seconds, so another mass, spring or step length
    // catches the bounce at a different phase.
    const float undamped = std::fabs(car->getLinearVelocity().y);
    scene->releaseActor(*car);
    // Releasing the car destroyed its wheels, so their pointers must go before the next car adds
    // its own.
    wheels.clear();
    NxActor* damped = Car(8, 200, 30, 0.8f);
    Step(150);
    EXPECT_LT(std::fabs(damped->getLinearVelocity().y), 0.02f);
    EXPECT_GT(undamped, 0.05f);
    // Lifted high, the wheels hang in the air and pull nothing.
    damped->setGlobalPosition(NxVec3(0, 5, 0));
    // Zeroing the speed leaves gravity as the one source of motion in the next step, which should
    // give about -0.2 m/s.
    damped->setLinearVelocity(NxVec3(0, 0, 0));
    Step();
    NxWheelContactData contact;
    EXPECT_EQ(nullptr, wheels[0]->getContact(contact));
    EXPECT_LT(damped->getLinearVelocity().y, 0.0f);
}

TEST_F(PhysicsWheelTest, MotorTorqueDrivesTheCarAndALockingBrakeStopsTheWheelsWithoutTurningThemBack)
{
    NxActor* car = Car(8);
    Step(50);
    for (NxWheelShape* w : wheels)
        w->setMotorTorque(4);
    // The settled car may be asleep, and a sleeping body is not simulated; waking it for 0.4 s, or
    // 20 steps, lets the new torque take hold.
    car->wakeUp(0.4f);
    Step(50);
    const float speed = car->getLinearVelocity().z;
    EXPECT_GT(speed, 0.5f);
    EXPECT_GT(wheels[0]->getAxleSpeed(), 0.0f);
    // A driven wheel turns at least as fast as it rolls, slipping a little.
    const float rim = wheels[0]->getAxleSpeed() * wheels[0]->getRadius();
    EXPECT_GE(rim, speed);
    EXPECT_LT(rim, 1.4f * speed);
    for (NxWheelShape* w : wheels)
    {
        w->setMotorTorque(0);
        // On an inertia of 0.045 this brake could change the axle speed by 1000 x 0.02 / 0.045,
        // about 444 rad/s, in one step. It therefore has to stop at zero instead of subtracting
        // blindly, which is why the check below asks for exactly 0.
        w->setBrakeTorque(1000);
    }
    car->wakeUp(0.4f);
    Step(100);
    EXPECT_NEAR(0.0f, car->getLinearVelocity().z, 0.01f);
    for (NxWheelShape* w : wheels)
        EXPECT_EQ(0.0f, w->getAxleSpeed());
}

TEST_F(PhysicsWheelTest, SteeringTurnsTheCar)
{
    NxActor* car = Car(8);
    Step(50);
    for (NxWheelShape* w : wheels)
        w->setMotorTorque(3);
    // Only the two wheels at +z are steered, while all four are driven.
    wheels[1]->setSteerAngle(0.4f);
    wheels[3]->setSteerAngle(0.4f);
    car->wakeUp(0.4f);
    EXPECT_EQ(0.4f, wheels[1]->getSteerAngle());
    Step(150);
    const NxVec3 p = car->getGlobalPosition();
    EXPECT_GT(std::sqrt(p.x * p.x + p.z * p.z), 0.25f);
    EXPECT_GT(p.x, 0.2f) << "a turn about +y takes the front to +x";
    EXPECT_GT(car->getAngularVelocity().y, 0.05f);
}

TEST_F(PhysicsWheelTest, StiffCurvesOnALightBodyCancelTheSlipWithoutOvershoot)
{
    // At 0.5 kg a plain 20000 N from one tyre would change the speed by 800 m/s in a step. The
    // tyre force must therefore be limited to what cancels the slip, or the car would be thrown
    // back and forth.
    NxActor* car = Car(0.5f, 20, 2);
    Step(100);
    car->setLinearVelocity(NxVec3(1, 0, 0));
    // Starts at the speed just given and keeps the minimum over the steps, so a brief reversal is
    // caught even if the car recovers by the end.
    float lowest = 1;
    for (int i = 0; i < 20; ++i)
    {
        Step();
        lowest = std::min(lowest, car->getLinearVelocity().x);
    }
    // The slip dies away; what stays is the roll it set off.
    EXPECT_LT(std::fabs(car->getLinearVelocity().x), 0.1f);
    EXPECT_GT(lowest, -0.01f) << "the sideways speed never turns round";
}

TEST_F(PhysicsWheelTest, AnAirborneWheelTouchesNothingWhileItsMotorSpinsIt)
{
    // Starting at 20, the car falls only a few centimetres in the five steps and stays clear of
    // the floor.
    NxActor* car = Car(8, 200, 20, 20);
    wheels[0]->setMotorTorque(1);
    Step(5);
    NxWheelContactData contact;
    EXPECT_EQ(nullptr, wheels[0]->getContact(contact));
    // Inertia 0.5 x 1 x 0.3^2: 1 N m for 0.1 s.
    EXPECT_NEAR(1.0f / 0.045f * 0.1f, wheels[0]->getAxleSpeed(), 1e-2f);
    EXPECT_EQ(0.0f, wheels[1]->getAxleSpeed());
    (void)car;
}

TEST_F(PhysicsWheelTest, WheelDescriptionsAreCheckedAndWheelsNeedADynamicActor)
{
    NxActor* car = Car(8);
    struct Case
    {
        const char* name;
        // Each case spoils one value and keeps the others valid, so a refusal can come from that
        // value alone.
        float radius, travel, inverseMass, spring;
    } cases[] = {
        { "zero radius", 0, 0.3f, 1, 1 }, { "NaN radius", std::nanf(""), 0.3f, 1, 1 },
        { "zero travel", 0.3f, 0, 1, 1 }, { "NaN inverse mass", 0.3f, 0.3f, std::nanf(""), 1 },
        { "negative spring", 0.3f, 0.3f, 1, -1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NxWheelShapeDesc d;
        d.radius = c.radius;
        d.suspensionTravel = c.travel;
        d.inverseWheelMass = c.inverseMass;
        d.suspension.spring = c.spring;
        EXPECT_FALSE(d.isValid());
        // createShape must refuse what isValid refuses, and the car must keep its five shapes,
        // which the counts further down rely on.
        EXPECT_EQ(nullptr, car->createShape(d));
    }
    NxWheelShapeDesc good;
    EXPECT_EQ(nullptr, floor->createShape(good)) << "a static actor has no wheels";
    NxShape* extra = car->createShape(good);
    ASSERT_NE(nullptr, extra);
    EXPECT_EQ(NX_SHAPE_WHEEL, extra->getType());
    EXPECT_EQ(6u, car->getNbShapes());
    car->releaseShape(*extra);
    EXPECT_EQ(5u, car->getNbShapes());
    // Setters keep the old value for one that is not valid.
    wheels[0]->setRadius(-1);
    wheels[0]->setInverseWheelMass(0);
    wheels[0]->setBrakeTorque(-5);
    EXPECT_EQ(0.3f, wheels[0]->getRadius());
    EXPECT_EQ(1.0f, wheels[0]->getInverseWheelMass());
    EXPECT_EQ(0.0f, wheels[0]->getBrakeTorque());
}

TEST_F(PhysicsWheelTest, TwoRunsGiveTheSameBits)
{
    std::vector<float> runs[2];
    for (int run = 0; run < 2; ++run)
    {
        // The previous run's wheels died with their car at the end of the loop body.
        wheels.clear();
        NxActor* car = Car(8);
        for (NxWheelShape* w : wheels)
            w->setMotorTorque(3);
        wheels[1]->setSteerAngle(0.3f);
        Step(60);
        const NxVec3 p = car->getGlobalPosition();
        const NxQuat q = car->getGlobalOrientationQuat();
        // Pose and axle speed are compared with exact float equality, not a tolerance, so a result
        // that depends on leftover state in the shared scene fails the test.
        runs[run] = { p.x, p.y, p.z, q.x, q.y, q.z, q.w, wheels[0]->getAxleSpeed() };
        // Both cars start at the same spot, so the first must be gone before the second is
        // created.
        scene->releaseActor(*car);
    }
    EXPECT_EQ(runs[0], runs[1]);
}
}

namespace
{
TEST_F(PhysicsWheelTest, TheLateralCurveHoldsACarAcrossASideSlopeAndWithoutStiffnessItSlidesDown)
{
    // A plane rolled 15 degrees about z: downhill is -x along its surface, across
    // the car, whose wheels roll along z.
    const float angle = 15.0f * 3.14159265f / 180.0f;
    const NxVec3 normal(-std::sin(angle), std::cos(angle), 0);
    // A quaternion for a turn about z holds the sine and cosine of half the angle.
    const NxQuat roll(0, 0, std::sin(angle / 2), std::cos(angle / 2));
    // High enough that the slope's lower end, 20 x sin 15 or about 5.2 below its middle, stays
    // well clear of the floor.
    const float height = 10;
    struct Case
    {
        const char* name;
        float lateralStiffness;
        float least, most;  // metres slid down the slope in two seconds
    } cases[] = {
        { "the stiff curve grips", 1, -0.02f, 0.05f },
        { "no stiffness, no grip", 0, 2.0f, 100.0f },
    };
    float z = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NxBoxShapeDesc box;
        box.dimensions = NxVec3(20, 0.5f, 4);
        NxActorDesc slope;
        slope.shapes.push_back(&box);
        slope.globalPose.M = NxMat33FromQuat(roll);
        // The centre lies half a thickness below the surface along the normal, so the top face
        // passes through (0, height, z).
        slope.globalPose.t = NxVec3(-0.5f * normal.x, height - 0.5f * normal.y, z);
        ASSERT_NE(nullptr, scene->createActor(slope));

        wheels.clear();
        NxActor* car = Car(8);
        NxMat34 pose;
        pose.M = NxMat33FromQuat(roll);
        pose.t = NxVec3(0.5f * normal.x, height + 0.5f * normal.y, z);
        // Car builds on the flat floor; the pose is replaced before any step runs, so the car
        // never settles there.
        car->setGlobalPose(pose);
        // The first slope and car stay in the scene. Each slope is 8 wide along z, so a shift of
        // 10 leaves a gap of 2.
        z += 10;
        // Starting from the wheel's own curve changes the stiffness factor alone; it scales the
        // curve's force, so 0 removes the side grip.
        NxTireFunctionDesc lateral = wheels[0]->getLateralTireForceFunction();
        lateral.stiffnessFactor = c.lateralStiffness;
        for (NxWheelShape* w : wheels)
        {
            w->setLateralTireForceFunction(lateral);
            // Brakes on, so the rolling direction holds too.
            w->setBrakeTorque(50);
        }
        Step(10);
        for (NxWheelShape* w : wheels)
        {
            NxWheelContactData contact;
            EXPECT_NE(nullptr, w->getContact(contact)) << "every wheel stands on the slope";
        }
        const NxVec3 start = car->getGlobalPosition();
        Step(100);
        const NxVec3 end = car->getGlobalPosition();
        // Downhill along the surface: (-cos, -sin, 0).
        const float slid = -(end.x - start.x) * std::cos(angle) - (end.y - start.y) * std::sin(angle);
        EXPECT_GE(slid, c.least);
        EXPECT_LE(slid, c.most);
        EXPECT_LT(std::fabs(end.z - start.z), 0.05f) << "braked wheels do not roll";
    }
}
}
