/*
 * Feeds simulated readings to the shared accelerometer and to motion managers and checks who
 * receives them. The accelerometer pushes each sample to its one delegate, while a motion manager
 * keeps its latest reading for the caller to fetch, with gyro and device motion switched on
 * separately. Both simulations are global state, so each fixture undoes its changes in TearDown.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Platform/Sensors/Accelerometer.h"
#include "Platform/Sensors/MotionManager.h"

namespace
{
class RecordingDelegate : public AccelerometerDelegate
{
public:
    // The sample is copied, so it can be checked after the push has returned; the callback must
    // also name the shared instance as its sender.
    void DidAccelerate(Accelerometer& accelerometer, const Acceleration& acceleration) override
    {
        EXPECT_EQ(&Accelerometer::Shared(), &accelerometer);
        samples.push_back(acceleration);
    }
    std::vector<Acceleration> samples;
};

class AccelerometerTest : public ::testing::Test
{
protected:
    // The shared accelerometer outlives the test, whose delegate is a local variable; a pointer
    // left behind would be called by the next push.
    void TearDown() override
    {
        Accelerometer::Shared().SetDelegate(nullptr);
    }
};

TEST_F(AccelerometerTest, SamplesReachTheDelegateWhileOneIsSet)
{
    RecordingDelegate delegate;
    // Pushed with no delegate set, this sample is lost and not replayed when one is set. The same
    // goes for the last push, so two of the four arrive.
    SimulatedAccelerometer::Push(1, 2, 3, 0.5);
    Accelerometer::Shared().SetDelegate(&delegate);
    EXPECT_EQ(&delegate, Accelerometer::Shared().GetDelegate());
    SimulatedAccelerometer::Push(0.25, -1, 0, 1.0);
    SimulatedAccelerometer::Push(0, 0, -1, 1.5);
    Accelerometer::Shared().SetDelegate(nullptr);
    SimulatedAccelerometer::Push(4, 5, 6, 2.0);

    ASSERT_EQ(2u, delegate.samples.size());
    EXPECT_EQ(0.25, delegate.samples[0].x);
    EXPECT_EQ(-1, delegate.samples[0].y);
    EXPECT_EQ(0, delegate.samples[0].z);
    EXPECT_EQ(1.0, delegate.samples[0].timestamp);
    EXPECT_EQ(-1, delegate.samples[1].z);
    EXPECT_EQ(1.5, delegate.samples[1].timestamp);
}

class MotionManagerTest : public ::testing::Test
{
protected:
    void TearDown() override { SimulatedMotionSensors::Reset(); }

    // Builds a reading whose fields can be told apart: seed 3 gives a rotation rate of (3, 6, 9),
    // so a stale reading or a mixed-up axis shows in the checks. The values are markers and need
    // not describe a real movement.
    static DeviceMotion Motion(double seed, double timestamp)
    {
        DeviceMotion motion = {};
        motion.attitude = { seed, 0, 0, 1 };
        motion.rotationRate = { seed, seed * 2, seed * 3 };
        motion.gravity = { 0, -1, 0 };
        motion.userAcceleration = { seed, 0, 0 };
        motion.timestamp = timestamp;
        return motion;
    }
};

TEST_F(MotionManagerTest, NoManagerWithoutTheMotionKit)
{
    SimulatedMotionSensors::SetClassAvailable(false);
    EXPECT_FALSE(MotionManager::IsClassAvailable());
    // Create reports a missing kit by returning null, so callers have to check the result before
    // using it.
    EXPECT_EQ(nullptr, MotionManager::Create());
    // Makes the kit available again within the test. The caller owns the manager that Create then
    // returns.
    SimulatedMotionSensors::Reset();
    std::unique_ptr<MotionManager> manager(MotionManager::Create());
    ASSERT_NE(nullptr, manager);
    EXPECT_TRUE(manager->IsGyroAvailable());
    EXPECT_EQ(1, SimulatedMotionSensors::GetManagerCount());
    // Destroying the manager must take it off the simulation's count, or later pushes would still
    // go to it.
    manager.reset();
    EXPECT_EQ(0, SimulatedMotionSensors::GetManagerCount());
}

TEST_F(MotionManagerTest, ReadingsArriveOnlyWhileTheirUpdatesAreOn)
{
    std::unique_ptr<MotionManager> manager(MotionManager::Create());
    SimulatedMotionSensors::PushGyro(1, 2, 3, 0.5);
    SimulatedMotionSensors::PushDeviceMotion(Motion(1, 0.5));
    // Null means that no reading has arrived yet; readings pushed before the start are not kept
    // for later.
    EXPECT_EQ(nullptr, manager->GetGyroData());
    EXPECT_EQ(nullptr, manager->GetDeviceMotion());

    manager->StartGyroUpdates();
    SimulatedMotionSensors::PushGyro(0.5, -0.5, 0.25, 1.0);
    SimulatedMotionSensors::PushDeviceMotion(Motion(2, 1.0));
    ASSERT_NE(nullptr, manager->GetGyroData());
    EXPECT_EQ(0.5, manager->GetGyroData()->rotationRate.x);
    EXPECT_EQ(-0.5, manager->GetGyroData()->rotationRate.y);
    EXPECT_EQ(0.25, manager->GetGyroData()->rotationRate.z);
    EXPECT_EQ(1.0, manager->GetGyroData()->timestamp);
    // Only the gyro was started, so the device motion pushed alongside it must not show up.
    EXPECT_EQ(nullptr, manager->GetDeviceMotion());

    manager->StartDeviceMotionUpdates();
    SimulatedMotionSensors::PushDeviceMotion(Motion(3, 1.5));
    ASSERT_NE(nullptr, manager->GetDeviceMotion());
    EXPECT_EQ(3, manager->GetDeviceMotion()->attitude.x);
    EXPECT_EQ(9, manager->GetDeviceMotion()->rotationRate.z);
    EXPECT_EQ(-1, manager->GetDeviceMotion()->gravity.y);
    EXPECT_EQ(1.5, manager->GetDeviceMotion()->timestamp);

    // Stopped: the last readings stay, later ones do not arrive.
    manager->StopGyroUpdates();
    manager->StopDeviceMotionUpdates();
    SimulatedMotionSensors::PushGyro(9, 9, 9, 2.0);
    SimulatedMotionSensors::PushDeviceMotion(Motion(4, 2.0));
    // Still the readings from before the stop, 0.5 and 3, and not the 9 and 4 pushed after it.
    // Stopping does not clear them, so a reading that is not null is no sign that updates are
    // running.
    EXPECT_EQ(0.5, manager->GetGyroData()->rotationRate.x);
    EXPECT_EQ(3, manager->GetDeviceMotion()->attitude.x);
}

TEST_F(MotionManagerTest, EveryRunningManagerGetsTheReading)
{
    std::unique_ptr<MotionManager> first(MotionManager::Create());
    std::unique_ptr<MotionManager> second(MotionManager::Create());
    // Never started: it counts as one of the three managers but gets no reading.
    std::unique_ptr<MotionManager> idle(MotionManager::Create());
    first->StartGyroUpdates();
    second->StartGyroUpdates();
    SimulatedMotionSensors::PushGyro(1, 0, 0, 1.0);
    EXPECT_EQ(1, first->GetGyroData()->rotationRate.x);
    EXPECT_EQ(1, second->GetGyroData()->rotationRate.x);
    EXPECT_EQ(nullptr, idle->GetGyroData());
    EXPECT_EQ(3, SimulatedMotionSensors::GetManagerCount());
}

TEST_F(MotionManagerTest, WithoutAGyroscopeNothingStarts)
{
    SimulatedMotionSensors::SetGyroAvailable(false);
    std::unique_ptr<MotionManager> manager(MotionManager::Create());
    // A missing gyroscope, unlike a missing kit, does not prevent creation.
    ASSERT_NE(nullptr, manager);
    EXPECT_FALSE(manager->IsGyroAvailable());
    manager->StartGyroUpdates();
    // Device motion depends on the gyroscope too, so both starts do nothing. They report no error;
    // a caller learns of it from the active flags or from readings that stay null.
    manager->StartDeviceMotionUpdates();
    EXPECT_FALSE(manager->IsGyroActive());
    EXPECT_FALSE(manager->IsDeviceMotionActive());
    SimulatedMotionSensors::PushGyro(1, 0, 0, 1.0);
    SimulatedMotionSensors::PushDeviceMotion(Motion(1, 1.0));
    EXPECT_EQ(nullptr, manager->GetGyroData());
    EXPECT_EQ(nullptr, manager->GetDeviceMotion());
}
}
