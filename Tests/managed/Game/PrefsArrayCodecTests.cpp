// The preference array codec, from the C# table of
// Tests/Managed/Game/PrefsArrayCodecTests.cs, run in the invariant culture,
// one with a decimal comma and a dot for groups, and de-DE.
#include <gtest/gtest.h>

#include "Tests/Support/SimulatedDeviceTestSupport.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
const bool gEnvironment = AddGameScriptTestEnvironment();

TEST(PrefsArrayCodecTest, EveryOperationStoresAndReadsTheExactTextWhateverTheCurrentCulture)
{
    ScopedDeviceHome home;
    EXPECT_EQ("", CallGameScript("PrefsArrayCodecTests", "EveryOperationStoresAndReadsTheExactTextInEveryCulture"));
}
}
