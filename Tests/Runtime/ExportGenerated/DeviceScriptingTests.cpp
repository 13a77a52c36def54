#include "Runtime/ExportGenerated/DeviceScripting.h"

#include <gtest/gtest.h>

namespace
{
// A device that has a keyboard area and nothing else.
class KeyboardAreaOnly : public DeviceScripting
{
public:
    Rectf GetKeyboardArea() override { return Rectf(0.0f, 0.0f, 320.0f, 216.0f); }
};

// Each test starts with the answers of a device without any part; what was
// installed before (the test environment's device) comes back after it.
class DeviceScriptingTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Installed = SetDeviceScripting(nullptr); }
    void TearDown() override { SetDeviceScripting(m_Installed); }

private:
    DeviceScripting* m_Installed = nullptr;
};
}

TEST_F(DeviceScriptingTest, WithoutADeviceNothingIsThereAndRequestsDoNothing)
{
    DeviceScripting& device = GetDeviceScripting();
    // Requests first: none of them makes a part appear.
    device.SetMultiTouchEnabled(true);
    device.SetGyroEnabled(true);
    device.StartLocationUpdates(10.0f, 5.0f);
    device.SetKeyboardHideInput(true);
    device.SetKeyboardAutorotateFlag(1, true);
    device.PlayFullScreenMovie("intro.mp4", ColorRGBA32(0, 0, 0, 255), 0, 1, false);

    EXPECT_EQ(0, device.GetAccelerationEventCount());
    const AccelerationEvent sample = device.GetAccelerationEvent(0);
    EXPECT_EQ(0.0f, sample.x + sample.y + sample.z + sample.deltaTime);
    EXPECT_FALSE(device.IsMultiTouchEnabled());
    EXPECT_FALSE(device.IsGyroAvailable());
    EXPECT_FALSE(device.IsGyroEnabled());
    const Quaternionf attitude = device.GetGyroAttitude();
    EXPECT_EQ(1.0f, attitude.w) << "no rotation";
    EXPECT_EQ(kLocationServiceStopped, device.GetLocationServiceStatus());
    EXPECT_FALSE(device.IsLocationServiceEnabledByUser());
    EXPECT_EQ(0.0, double(device.GetLastLocation().timestamp));  // a copy: the packed field is not aligned
    EXPECT_EQ(nullptr, device.CreateKeyboardRecord("text", 0, true, false, false, false, ""));
    EXPECT_FALSE(device.IsKeyboardActive());
    EXPECT_FALSE(device.IsKeyboardVisible());
    EXPECT_FALSE(device.GetKeyboardHideInput());
    EXPECT_FALSE(device.GetKeyboardAutorotateFlag(1));
    EXPECT_EQ(0.0f, device.GetKeyboardArea().width);
    // Preferences keep nothing, and say so.
    EXPECT_FALSE(device.SetPreferenceInt("level", 3));
    EXPECT_EQ(7, device.GetPreferenceInt("level", 7));
    EXPECT_FALSE(device.HasPreference("level"));
    EXPECT_EQ("", device.GetDeviceModel());
    EXPECT_EQ(0, device.GetDeviceGeneration());
}

TEST_F(DeviceScriptingTest, InstalledAnswersReplaceTheDefaultsUntilNullPutsThemBack)
{
    DeviceScripting& without = GetDeviceScripting();
    KeyboardAreaOnly device;
    EXPECT_EQ(&without, SetDeviceScripting(&device));
    EXPECT_EQ(&device, &GetDeviceScripting());
    EXPECT_EQ(216.0f, GetDeviceScripting().GetKeyboardArea().height);
    // What the installed device does not answer keeps the default.
    EXPECT_FALSE(GetDeviceScripting().IsKeyboardVisible());

    EXPECT_EQ(&device, SetDeviceScripting(nullptr));
    EXPECT_EQ(&without, &GetDeviceScripting());
    EXPECT_EQ(0.0f, GetDeviceScripting().GetKeyboardArea().height);
}
