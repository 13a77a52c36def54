/*
 * Drives location managers through a simulated hardware and checks what their delegates hear. A
 * test pushes fixes or failures, or switches the location services, and the recording delegate
 * turns each callback into a line of text, so one comparison covers content, order and count. The
 * hardware is static state shared by the managers, so the fixture resets it after each test. A
 * denied start is queued and reaches the delegate only when the test delivers it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Platform/Sensors/LocationManager.h"

namespace
{
// Writes what the delegate is told: "fix <lat> <lon> after <lat>|first" or "error <code>".
class RecordingLocationDelegate : public LocationManagerDelegate
{
public:
    // previous is null for the first fix a manager delivers. %g prints six significant digits,
    // enough to keep 50.002 whole in the expected lines.
    void DidUpdateToLocation(LocationManager&, const LocationFix& fix, const LocationFix* previous) override
    {
        char line[128];
        if (previous != nullptr)
            std::snprintf(line, sizeof(line), "fix %g %g after %g", fix.latitude, fix.longitude, previous->latitude);
        else
            std::snprintf(line, sizeof(line), "fix %g %g first", fix.latitude, fix.longitude);
        trace.push_back(line);
    }
    void DidFailWithError(LocationManager&, LocationError error) override
    {
        // The code is written as its number: the tests below see 0 for a pushed failure and 1 for
        // services that are switched off.
        trace.push_back("error " + std::to_string(error));
    }
    std::vector<std::string> trace;
};

LocationFix Fix(double latitude, double longitude, double timestamp = 0)
{
    // Fields that are not given stay zero.
    LocationFix fix = {};
    fix.latitude = latitude;
    fix.longitude = longitude;
    fix.timestamp = timestamp;
    return fix;
}

class LocationManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { manager.SetDelegate(&delegate); }
    void TearDown() override { SimulatedLocationHardware::Reset(); }

    // The delegate is declared before the manager and so outlives it, as members are destroyed in
    // reverse order.
    RecordingLocationDelegate delegate;
    LocationManager manager;
};

TEST_F(LocationManagerTest, OnlyAnUpdatingManagerHearsFixesAndFailures)
{
    EXPECT_EQ(1000.0, manager.GetDesiredAccuracy());
    // A fix or failure pushed before the start is lost, not kept: the first one heard afterwards
    // is 3 4, with no previous fix.
    SimulatedLocationHardware::PushFix(Fix(1, 2));
    SimulatedLocationHardware::PushFailure();
    manager.StartUpdatingLocation();
    SimulatedLocationHardware::PushFix(Fix(3, 4));
    SimulatedLocationHardware::PushFix(Fix(5, 6));
    SimulatedLocationHardware::PushFailure();
    manager.StopUpdatingLocation();
    SimulatedLocationHardware::PushFix(Fix(7, 8));
    EXPECT_EQ((std::vector<std::string>{"fix 3 4 first", "fix 5 6 after 3", "error 0"}), delegate.trace);
}

TEST_F(LocationManagerTest, TheDistanceFilterDropsFixesCloserThanItToTheLastDelivered)
{
    // One thousandth of a degree of latitude is about 111 m.
    manager.SetDistanceFilter(200);
    manager.StartUpdatingLocation();
    SimulatedLocationHardware::PushFix(Fix(50, 10));
    SimulatedLocationHardware::PushFix(Fix(50.001, 10));
    SimulatedLocationHardware::PushFix(Fix(50.002, 10));
    SimulatedLocationHardware::PushFix(Fix(50.0035, 10));
    EXPECT_EQ((std::vector<std::string>{"fix 50 10 first", "fix 50.002 10 after 50"}), delegate.trace);
}

TEST(LocationDistanceTest, GreatCircleDistancesOfKnownPairs)
{
    const struct
    {
        LocationFix a, b;
        double metres;
        double tolerance;
    } cases[] = {
        { Fix(0, 0), Fix(0, 0), 0, 1e-9 },
        // A quarter of the equator, and pole to pole: pi/2 and pi earth radii.
        { Fix(0, 0), Fix(0, 90), 10007557.2, 0.5 },
        { Fix(90, 0), Fix(-90, 0), 20015114.4, 0.5 },
        // Across the antimeridian, one degree of longitude on the equator.
        { Fix(0, 179.5), Fix(0, -179.5), 111195.1, 0.5 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.metres));
        EXPECT_NEAR(c.metres, LocationDistance(c.a, c.b), c.tolerance);
        // The distance must not depend on the order of the two points.
        EXPECT_NEAR(c.metres, LocationDistance(c.b, c.a), c.tolerance);
    }
}

TEST_F(LocationManagerTest, AStartTheUserDoesNotAllowIsDeniedAtTheNextDeliveryNotInsideTheCall)
{
    SimulatedLocationHardware::SetServicesEnabled(false);
    EXPECT_FALSE(LocationManager::LocationServicesEnabled());
    manager.StartUpdatingLocation();
    // A second start must not queue a second denial: the first delivery below returns true, the
    // next finds nothing.
    manager.StartUpdatingLocation();
    EXPECT_TRUE(delegate.trace.empty());
    EXPECT_TRUE(SimulatedLocationHardware::HasPending());
    // With services off this fix is dropped and not remembered either, so 2 2 later counts as the
    // first.
    SimulatedLocationHardware::PushFix(Fix(1, 1));
    EXPECT_TRUE(SimulatedLocationHardware::DeliverPending());
    EXPECT_FALSE(SimulatedLocationHardware::DeliverPending());
    EXPECT_EQ((std::vector<std::string>{"error 1"}), delegate.trace);

    // Allowed again, the manager that still updates hears fixes.
    SimulatedLocationHardware::SetServicesEnabled(true);
    SimulatedLocationHardware::PushFix(Fix(2, 2));
    EXPECT_EQ((std::vector<std::string>{"error 1", "fix 2 2 first"}), delegate.trace);
}

TEST_F(LocationManagerTest, ADeniedStartStoppedOrDeletedBeforeTheDeliveryIsNeverTold)
{
    SimulatedLocationHardware::SetServicesEnabled(false);
    manager.StartUpdatingLocation();
    manager.StopUpdatingLocation();
    {
        RecordingLocationDelegate other;
        // Declared after its delegate, this manager is destroyed first, with its denial still
        // queued. Its destructor has to withdraw that entry, or the delivery would reach a dead
        // object.
        LocationManager gone;
        gone.SetDelegate(&other);
        gone.StartUpdatingLocation();
    }
    EXPECT_FALSE(SimulatedLocationHardware::HasPending());
    EXPECT_FALSE(SimulatedLocationHardware::DeliverPending());
    EXPECT_TRUE(delegate.trace.empty());
}

TEST_F(LocationManagerTest, TurningServicesOffTellsEveryUpdatingManagerAtOnce)
{
    RecordingLocationDelegate otherDelegate;
    // Has a delegate but is never started, so the switch must pass it by.
    LocationManager stopped;
    stopped.SetDelegate(&otherDelegate);
    manager.StartUpdatingLocation();
    SimulatedLocationHardware::SetServicesEnabled(false);
    // Switching off what is already off tells nobody again, so a single error is expected. No
    // delivery call is needed here, unlike for a denied start.
    SimulatedLocationHardware::SetServicesEnabled(false);
    EXPECT_EQ((std::vector<std::string>{"error 1"}), delegate.trace);
    EXPECT_TRUE(otherDelegate.trace.empty());
}
}
