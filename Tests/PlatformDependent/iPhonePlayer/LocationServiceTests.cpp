/*
 * Drives the location service with simulated hardware and checks its status, its last location and
 * its stored settings. Fixes, failures and changes of the device setting are pushed by hand, so
 * each test decides their order. The status reads 0 when stopped, 1 after a start, 2 once a fix
 * arrives and 3 after a failure or denial. Service and hardware keep global state, which the
 * fixture resets after each test.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "Platform/Sensors/LocationManager.h"
#include "PlatformDependent/iPhonePlayer/LocationService.h"

namespace
{
class LocationServiceTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        ResetLocationService();
        SimulatedLocationHardware::Reset();
    }
};

// One step of a case: what happens, then the status it leaves.
enum Step
{
    kStart,
    kStop,
    kFix,
    kFailure,
    kServicesOff,
    kServicesOn,
    kDeliver,
};

// Counts fixes through the reference so that each one differs: the first is at latitude 51 and
// longitude 9, the second at 52 and 10. Such steps are many kilometres long, so the 10 m distance
// filter set by kStart never swallows one.
void Perform(Step step, int& fixes)
{
    switch (step)
    {
        case kStart: StartLocationUpdates(10, 10); break;
        case kStop: StopLocationUpdates(); break;
        case kFix:
        {
            ++fixes;
            const LocationFix fix = { 50.0 + fixes, 8.0 + fixes, 100.0 * fixes, 5, 7, 0.5 * fixes };
            SimulatedLocationHardware::PushFix(fix);
            break;
        }
        case kFailure: SimulatedLocationHardware::PushFailure(); break;
        case kServicesOff: SimulatedLocationHardware::SetServicesEnabled(false); break;
        case kServicesOn: SimulatedLocationHardware::SetServicesEnabled(true); break;
        case kDeliver: SimulatedLocationHardware::DeliverPending(); break;
    }
}

// Each row pairs a list of steps with the status expected after each of them, so the two lists
// must be equally long. A stop acts only on a running service: it leaves 1 and 3 as they are. A
// new start leads from 3 back to 1, and a fix alone is enough once services are allowed again.
TEST_F(LocationServiceTest, TheStatusFollowsStartsStopsFixesAndFailures)
{
    const struct
    {
        const char* what;
        std::vector<Step> steps;
        std::vector<int> statuses;
    } cases[] = {
        { "start, fix, stop", { kStart, kFix, kStop }, { 1, 2, 0 } },
        { "a fix before any start is not heard", { kFix, kStart }, { 0, 1 } },
        { "a stop before the first fix does nothing; updates go on",
          { kStart, kStop, kFix, kStop }, { 1, 1, 2, 0 } },
        { "a failure after running, then a new start", { kStart, kFix, kFailure, kStop, kStart, kFix },
          { 1, 2, 3, 3, 1, 2 } },
        { "a start while running changes nothing", { kStart, kFix, kStart }, { 1, 2, 2 } },
        { "services off before the start: denied at the next delivery",
          { kServicesOff, kStart, kFix, kDeliver }, { 0, 1, 1, 3 } },
        { "services turned off while running", { kStart, kFix, kServicesOff }, { 1, 2, 3 } },
        { "allowed again, the manager that still updates runs", { kStart, kServicesOff, kServicesOn, kFix },
          { 1, 3, 3, 2 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.steps.size(), c.statuses.size());
        int fixes = 0;
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            Perform(c.steps[i], fixes);
            EXPECT_EQ(c.statuses[i], GetLocationServiceStatus()) << "after step " << i;
        }
        // Called by hand so that every row starts from a stopped service with services enabled.
        // The framework calls it once more after the test, so it has to bear being run twice.
        TearDown();
    }
}

TEST_F(LocationServiceTest, TheLastLocationIsZeroBeforeAnyFixAndKeptThroughAFailure)
{
    const LocationInfo none = GetLastLocation();
    EXPECT_EQ(0.0f, none.latitude);
    EXPECT_EQ(0.0f, none.verticalAccuracy);
    EXPECT_EQ(0.0, double(none.timestamp));  // a copy: the packed field is not aligned

    StartLocationUpdates(10, 0);
    // The members are latitude, longitude, altitude, horizontal and vertical accuracy, and
    // timestamp. All but the timestamp are kept as float, hence the f on the expected values; the
    // timestamp stays a double.
    const LocationFix fix = { 52.52, 13.405, 34.5, 5.25, 7.5, 12.25 };
    SimulatedLocationHardware::PushFix(fix);
    SimulatedLocationHardware::PushFailure();
    const LocationInfo last = GetLastLocation();
    EXPECT_EQ(3, GetLocationServiceStatus());
    EXPECT_EQ(52.52f, last.latitude);
    EXPECT_EQ(13.405f, last.longitude);
    EXPECT_EQ(34.5f, last.altitude);
    EXPECT_EQ(5.25f, last.horizontalAccuracy);
    EXPECT_EQ(7.5f, last.verticalAccuracy);
    EXPECT_EQ(12.25, double(last.timestamp));
}

// The getters return the values of the latest call, even when the service is already running and
// the manager keeps its old ones. Before any start they read 1000 and 500.
TEST_F(LocationServiceTest, EveryStartStoresItsValuesAndOnlyOneThatStartsAppliesThem)
{
    EXPECT_EQ(1000.0f, GetLocationDesiredAccuracy());
    EXPECT_EQ(500.0f, GetLocationDistanceFilter());
    StartLocationUpdates(10, 200);
    const LocationFix near = { 50, 10, 0, 0, 0, 0 };
    // About 111 m north: inside the 200 m filter.
    const LocationFix close = { 50.001, 10, 0, 0, 0, 1 };
    SimulatedLocationHardware::PushFix(near);
    // The step north is 0.001 degrees, about 111 m. Had this call's 1 m filter reached the
    // manager, the next fix would pass and the latitude would read 50.001 instead of 50.
    StartLocationUpdates(5, 1);
    EXPECT_EQ(5.0f, GetLocationDesiredAccuracy());
    EXPECT_EQ(1.0f, GetLocationDistanceFilter());
    SimulatedLocationHardware::PushFix(close);
    EXPECT_EQ(50.0f, GetLastLocation().latitude) << "the running manager keeps its 200 m filter";
}

// The answer comes without any start, so the service's own status plays no part in it.
TEST_F(LocationServiceTest, WhetherTheUserAllowsLocationServicesIsTheDevicesSetting)
{
    EXPECT_TRUE(IsLocationServiceEnabledByUser());
    SimulatedLocationHardware::SetServicesEnabled(false);
    EXPECT_FALSE(IsLocationServiceEnabledByUser());
}
}
