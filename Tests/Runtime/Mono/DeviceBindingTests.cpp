/*
 * Checks the managed device classes for input, sensors, keyboard, location and movies against a
 * simulated device. A typical test picks a probe script, pushes hardware or engine state in from
 * the native side, and has the probe describe what it reads as one string. Frame reads as part of
 * a frame, so marks that last a single frame can be followed from one call to the next, while Call
 * asks at once. Work that the system does later, such as showing a keyboard, is seen only after
 * the main loop has been drained. Two tests look at the managed types' metadata instead of running
 * a probe.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Platform/Foundation/SimulatedDevice.h"
#include "Platform/Sensors/LocationManager.h"
#include "Platform/Sensors/MotionManager.h"
#include "Platform/Shell/Device.h"
#include "Platform/Shell/DeviceClock.h"
#include "Platform/Shell/SharedApplication.h"
#include "Platform/Shell/SystemSound.h"
#include "Platform/Shell/TextInput.h"
#include "PlatformDependent/iPhonePlayer/DeviceQueries.h"
#include "PlatformDependent/iPhonePlayer/Keyboard.h"
#include "PlatformDependent/iPhonePlayer/LocationService.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "PlatformDependent/iPhonePlayer/iPhoneVideo.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Tests/Runtime/Mono/DeviceInputFixture.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RunLoopTestSupport.h"
#include "Tests/Support/SimulatedDeviceTestSupport.h"

namespace
{
// Evaluated before main, so that the Mono environment is in place before the tests begin.
const bool gEnvironment = AddMonoTestEnvironment();

// ---------------------------------------------------------------- keys and axes

TEST_F(DeviceInputTest, KeyCodesZeroAnswersFalseAndCodesOutsideOneTo529Raise)
{
    Probe("InputProbe");
    // Three copies, because each of the three queries raises on its own for a bad code.
    const std::string invalid = "raised Invalid KeyCode enum.,raised Invalid KeyCode enum.,raised Invalid KeyCode enum.";
    m_Input->SetKeyState('a', true);
    // The three answers are held, went down and went up. Key 97 is 'a': it reads True,True,False
    // in the frame of the press, True,False,False in the next, and False,False,True once released.
    // 529 is the last code accepted, so 530 raises, as does -1.
    EXPECT_EQ("0:False,False,False|97:True,True,False|323:False,False,False|529:False,False,False|530:" + invalid +
              "|-1:" + invalid, Frame("ReadKeyCodes"));
    EXPECT_EQ("0:False,False,False|97:True,False,False|323:False,False,False|529:False,False,False|530:" + invalid +
              "|-1:" + invalid, Frame("ReadKeyCodes"));
    m_Input->SetKeyState('a', false);
    EXPECT_EQ("0:False,False,False|97:False,False,True|323:False,False,False|529:False,False,False|530:" + invalid +
              "|-1:" + invalid, Frame("ReadKeyCodes"));
}

TEST_F(DeviceInputTest, KeyNamesGoThroughTheKeyNameTableAndUnknownNamesRaise)
{
    Probe("InputProbe");
    m_Input->SetKeyState(KeyNameToKeyCode("left ctrl"), true);
    // The last entry is the empty name, which raises like any unknown one; its message has two
    // blanks where the name would stand.
    EXPECT_EQ("a:False,False,False|left ctrl:True,True,False|mouse 0:False,False,False|"
              "no such key:raised Input Key named: no such key is unknown,raised Input Key named: no such key is "
              "unknown,raised Input Key named: no such key is unknown|"
              ":raised Input Key named:  is unknown,raised Input Key named:  is unknown,raised Input Key named:  is unknown",
              Frame("ReadKeyNames"));
    // The second answer is already False, because the key went down in the frame before this one.
    EXPECT_EQ("any:True,False|a:False", Frame("ReadAnyKey"));
    m_Input->SetKeyState(KeyNameToKeyCode("left ctrl"), false);
    EXPECT_EQ("any:False,False|a:False", Frame("ReadAnyKey"));
}

// Compares the managed enum with the native name table through reflection, so a code added on one
// side alone fails here.
TEST_F(DeviceInputTest, TheManagedKeyCodesAreTheCodesOfTheKeyNameTable)
{
    MonoClass* keyCode = GetMonoManager().FindClassInAssemblies("ZorvaEngine", "KeyCode");
    ASSERT_NE(nullptr, keyCode);
    MonoVTable* table = mono_class_vtable(mono_domain_get(), keyCode);
    std::vector<int> members;
    // A null iterator makes Mono start at the first field; it keeps its place there between calls.
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(keyCode, &iterator))
    {
        // An enum also has an instance field that holds its value. Only the literal fields are
        // members.
        if ((mono_field_get_flags(field) & MONO_FIELD_ATTR_LITERAL) == 0)
            continue;
        int value = -1;
        mono_field_static_get_value(table, field, &value);
        members.push_back(value);
    }
    // Zero is the member for no key. It has no name to be found by, so it is put in by hand and
    // the loop begins at 1.
    std::vector<int> named = { 0 };
    for (int code = 1; code < kKeyCodeCount; ++code)
        if (!KeyCodeToKeyName(code).empty())
            named.push_back(code);
    // Sorting makes the order of declaration irrelevant but keeps duplicates, so two members with
    // one code would still make the lists differ.
    std::sort(members.begin(), members.end());
    EXPECT_EQ(named, members) << "one member for no key and one for each named code, no code twice";
}

TEST_F(DeviceInputTest, MouseButtonsAreKeyCodes323OnUnderTheKeyCodeRule)
{
    Probe("InputProbe");
    const std::string invalid = "raised Invalid KeyCode enum.,raised Invalid KeyCode enum.,raised Invalid KeyCode enum.";
    Report({ Finger(0, kTouchPhaseBegan) }, 1.0);
    // A button is turned into a key code by adding 323, and the key code rule then applies: 206
    // becomes 529 and answers, 207 becomes 530 and raises, -323 becomes 0 and answers False, -324
    // becomes -1 and raises. The largest and smallest int must raise too.
    EXPECT_EQ("0:True,True,False|2:False,False,False|206:False,False,False|207:" + invalid +
              "|-323:False,False,False|-324:" + invalid + "|2147483647:" + invalid + "|-2147483648:" + invalid,
              Frame("ReadMouseButtons"));
    Report({ Finger(0, kTouchPhaseEnded) }, 1.1);
    const std::string lifted = Frame("ReadMouseButtons");
    // Finding the text at position 0 means the answer begins with it; the rest was checked above.
    EXPECT_EQ(0u, lifted.find("0:False,False,True|")) << lifted;
    // Button 2 is key code 325, as the key query by code tells.
    m_Input->SetKeyState(325, true);
    EXPECT_EQ(0u, Frame("ReadMouseButtons").find("0:False,False,False|2:True,True,False|"));
}

TEST_F(DeviceInputTest, AnAxisDefinedTwiceAnswersItsLargerValueAndButtonsTheirKeys)
{
    Probe("InputProbe");
    // "Horizontal" is a key axis and a joystick axis: the key axis moves a
    // step toward -1 while the joystick stands at 0.9, beyond its dead zone.
    RunFrame();
    // Drops the marks of the warm-up frame.
    TakeTrace();
    m_Input->SetKeyState(KeyNameToKeyCode("left"), true);
    m_Input->SetJoystickAxis(0, 0, 0.9f);
    // The two updates are made by hand instead of through a frame, so that the calls below read
    // the axes while this input is current.
    m_Input->UpdateAxes();
    UpdatePlatformInput();
    // Each axis shows its smoothed value, then its raw one, and the larger magnitude wins for each
    // separately. The joystick gives the 0.8765, as the key axis has made only one step. The key
    // gives the raw -1, which is larger than the joystick's value.
    EXPECT_EQ("Horizontal:0.8765,-1|Vertical:0,0|Fire1:0,0|No Such Axis:0,0", Call("ReadAxes"));
    EXPECT_EQ("reset", Call("ResetAxes"));
    EXPECT_EQ("Horizontal:0.8765,-1|Vertical:0,0|Fire1:0,0|No Such Axis:0,0", Call("ReadAxes"))
        << "resetting the axes changes nothing on this device";
    // Ends the frame that was run by hand, before the whole frames below.
    m_Input->EndFrame();

    m_Input->SetKeyState(KeyNameToKeyCode("left ctrl"), true);
    EXPECT_EQ("Fire1:True,True,False|Jump:False,False,False|No Such Button:False,False,False", Frame("ReadButtons"));
    EXPECT_EQ("Fire1:True,False,False|Jump:False,False,False|No Such Button:False,False,False", Frame("ReadButtons"));
    m_Input->SetKeyState(KeyNameToKeyCode("left ctrl"), false);
    // A touch holds mouse 0, Fire1's other button.
    Report({ Finger(0, kTouchPhaseBegan) }, 1.0);
    // All three are True in one frame: the released left ctrl gives the up mark, while the new
    // touch gives held and down.
    EXPECT_EQ("Fire1:True,True,True|Jump:False,False,False|No Such Button:False,False,False", Frame("ReadButtons"));
}

TEST_F(DeviceInputTest, FixedAnswersAndTextEntryState)
{
    Probe("InputProbe");
    // These answers do not depend on any input, so nothing is pushed first.
    EXPECT_EQ("rotation:0,0,0,0|position:0,0,0|joysticks:0|newArray:True", Call("ReadFixedAnswers"));
    m_Input->SetInputString("typed");
    m_Input->SetCompositionString("comp");
    EXPECT_EQ("ime:On|eat:False|cursor:3.5,-2|typed:'typed'|composition:'comp'", Call("ReadTextEntry"));
    // What the probe set must have reached the native manager, where the managed "On" is 1.
    EXPECT_EQ(1, m_Input->GetIMECompositionMode());
    EXPECT_FALSE(m_Input->GetEatKeyPressOnTextFieldFocus());
}

// ---------------------------------------------------------------- touches and samples

TEST_F(DeviceInputTest, TouchesInSlotsThreeAndSevenAreReadInSlotOrderThroughBothClasses)
{
    Probe("InputProbe");
    // Eight fingers that go down together fill slots 0 to 7 in order, which lets the lifts below
    // leave gaps.
    std::vector<FingerChange> down;
    for (int finger = 0; finger < 8; ++finger)
        down.push_back(Finger(finger, kTouchPhaseBegan, 10.0f + finger, 20));
    Report(down, 1.0);
    const std::string starting = Frame("ReadTouchSlots");
    EXPECT_EQ(0u, starting.find("count:8,8|slots:0=0:Start,1=1:Start,2=2:Start,3=3:Start,4=4:Start,5=5:Start,6=6:Start,"
                                "7=7:Start|newArray:True|-1:raised Index out of bounds.|8:raised Index out of bounds.|"))
        << starting;
    std::vector<FingerChange> up;
    // Fingers 3 and 7 are left out and stay down.
    for (int finger : { 0, 1, 2, 4, 5, 6 })
        up.push_back(Finger(finger, kTouchPhaseEnded));
    Report(up, 1.1);
    const std::string ending = Frame("ReadTouchSlots");
    // Ended touches still count in the frame that reports their end, so there are eight. Slots 3
    // and 7 read Hold although nothing new was reported for them.
    EXPECT_EQ(0u, ending.find("count:8,8|slots:0=0:End,1=1:End,2=2:End,3=3:Hold,4=4:End,5=5:End,6=6:End,7=7:Hold|"))
        << ending;
    // The six ended touches are gone now. The two left keep slots 3 and 7, but the index runs
    // without gaps, so 0 and 1 answer and 2 raises.
    EXPECT_EQ("count:2,2|slots:3=3:Hold,7=7:Hold|newArray:True|-1:raised Index out of bounds.|"
              "2:raised Index out of bounds.|same:True,True|same:True,True",
              Frame("ReadTouchSlots"));
}

TEST_F(DeviceInputTest, TheSamplesOfOneFrameComeOldestFirstAndTheQueueStartsAfreshWithANewFrame)
{
    Probe("InputProbe");
    // Each reading tries -1 and, after it, the index equal to the count; both must raise in both
    // ways of reading.
    const std::string badIndices = "|-1:raised Index out of bounds.,raised Index out of bounds.";
    EXPECT_EQ("count:0,0|last:0,0,0|events:" + badIndices + "|0:raised Index out of bounds.,raised Index out of bounds.",
              Frame("ReadAcceleration"));
    SimulatedAccelerometer::Push(0.25, 0.5, -1, 2.0);
    SimulatedAccelerometer::Push(0.5, 0, -1, 2.02);
    SimulatedAccelerometer::Push(1, 0, 0, 2.05);
    // Each sample carries the time since the one before it: none for the first, then 2.02 - 2.0 =
    // 0.02 and 2.05 - 2.02 = 0.03. The last value is that of the newest sample.
    EXPECT_EQ("count:3,3|last:1,0,0|events:0.25,0.5,-1@0=0;0.5,0,-1@0.02=0.02;1,0,0@0.03=0.03" + badIndices +
              "|3:raised Index out of bounds.,raised Index out of bounds.",
              Frame("ReadAcceleration"));
    SimulatedAccelerometer::Push(0, 1, 0, 2.1);
    // The queue holds only the new sample, yet its time of 0.05 is counted from 2.05, the last
    // sample of the previous frame.
    EXPECT_EQ("count:1,1|last:0,1,0|events:0,1,0@0.05=0.05" + badIndices +
              "|1:raised Index out of bounds.,raised Index out of bounds.",
              Frame("ReadAcceleration"));
    // A frame without samples keeps the latest frame's.
    EXPECT_EQ(0u, Frame("ReadAcceleration").find("count:1,1|last:0,1,0|"));
}

// ---------------------------------------------------------------- gyroscope

TEST_F(DeviceInputTest, TheGyroscopeStartsWhenEnabledClampsItsIntervalAndStopsWhenSwitchedOff)
{
    Probe("InputProbe");
    // The values of a gyroscope at rest; 0,0,0,1 is the quaternion of no rotation.
    const std::string still = "|rate:0,0,0|unbiased:0,0,0|gravity:0,0,0|user:0,0,0|attitude:0,0,0,1";
    EXPECT_EQ("same:True|available:False|enabled:False|interval:0" + still, Frame("ReadGyroscope"));
    EXPECT_EQ("enabled:True", Call("EnableGyroscope", BoxBool(true)));
    // Switching it on sets an interval of a thirtieth of a second, where it read 0 before.
    EXPECT_EQ("same:True|available:True|enabled:True|interval:0.0333333351" + still, Frame("ReadGyroscope"));

    // The interval is kept between a sixtieth of a second and one second: 0.001 and 0 are raised
    // to 0.0167, 0.25 passes unchanged and 5 is cut to 1.
    const struct
    {
        float seconds;
        const char* reads;
    } intervals[] = {
        { 0.001f, "interval:0.0166666675" },
        { 0.0f, "interval:0.0166666675" },
        { 0.25f, "interval:0.25" },
        { 5.0f, "interval:1" },
    };
    for (const auto& interval : intervals)
        EXPECT_EQ(interval.reads, Call("SetGyroscopeInterval", BoxFloat(interval.seconds))) << interval.seconds;

    // Two sources feed one reading: the raw rate comes from this gyroscope sample, the unbiased
    // rate and all the rest from the device motion below.
    SimulatedMotionSensors::PushGyro(0.5, -0.25, 2, 3.0);
    DeviceMotion motion = {};
    motion.attitude = { 0, 0, 0.6, 0.8 };
    motion.rotationRate = { 0.5, 0, 0 };
    motion.gravity = { 0, -1, 0 };
    motion.userAcceleration = { 0.125, 0, 0 };
    SimulatedMotionSensors::PushDeviceMotion(motion);
    // The interval is still 1, left by the last row of the table.
    EXPECT_EQ("same:True|available:True|enabled:True|interval:1|rate:0.5,-0.25,2|unbiased:0.5,0,0|gravity:0,-1,0|"
              "user:0.125,0,0|attitude:0,0,0.6,0.8",
              Frame("ReadGyroscope"));

    EXPECT_EQ("enabled:False", Call("EnableGyroscope", BoxBool(false)));
    // Switching off brings back the resting values and the interval of 0, not the last samples.
    EXPECT_EQ("same:True|available:False|enabled:False|interval:0" + still, Frame("ReadGyroscope"));
}

TEST_F(DeviceInputTest, ADeviceWithoutAGyroscopeStaysOffWithStillValues)
{
    Probe("InputProbe");
    SimulatedMotionSensors::SetGyroAvailable(false);
    // The request itself does not raise on such a device; the setting just reads False afterwards.
    EXPECT_EQ("enabled:False", Call("EnableGyroscope", BoxBool(true)));
    // A sample that arrives anyway must not show in the reading.
    SimulatedMotionSensors::PushGyro(1, 1, 1, 1.0);
    EXPECT_EQ("same:True|available:False|enabled:False|interval:0|rate:0,0,0|unbiased:0,0,0|gravity:0,0,0|"
              "user:0,0,0|attitude:0,0,0,1",
              Frame("ReadGyroscope"));
}

// ---------------------------------------------------------------- settings

TEST_F(DeviceInputTest, OrientationRequestsGoToTheScreenManagerAndTheIdleTimerFollowsScreenCanDarken)
{
    Probe("InputProbe");
    Device& device = Device::Current();
    device.SetPhysicalOrientation(kDeviceOrientationLandscapeLeft);
    EXPECT_FALSE(device.IsGeneratingOrientationNotifications());
    // Turning the device does not turn the screen, which still reads Portrait while the device
    // reads TurnedLeft.
    EXPECT_EQ("device:TurnedLeft|TurnedLeft|screen:Portrait|vertical:True", Call("ReadOrientation"));
    EXPECT_TRUE(device.IsGeneratingOrientationNotifications()) << "the first query turns the notifications on";

    ScreenManager& screen = GetScreenManager();
    // Each request is checked at the screen manager, in the engine's own numbers. Asking for not
    // vertical comes out as landscape left, asking for vertical as portrait.
    const struct
    {
        const char* method;
        MonoObject* argument;
        const char* trace;
        int requested;
    } requests[] = {
        { "RequestScreenOrientation", BoxInt(4), "requested:4", 4 },
        { "RequestScreenOrientation", BoxInt(5), "requested:5", 5 },
        { "RequestVertical", BoxBool(false), "vertical requested:False", kLandscapeLeft },
        { "RequestVertical", BoxBool(true), "vertical requested:True", kPortrait },
    };
    for (const auto& request : requests)
    {
        EXPECT_EQ(request.trace, Call(request.method, request.argument));
        EXPECT_EQ(request.requested, screen.GetRequestedOrientation()) << request.trace;
    }
    // Sets the orientation the screen really has, which the vertical flag follows; the device
    // reading does not change with it.
    screen.SetScreenOrientation(kLandscapeRight);
    EXPECT_EQ("device:TurnedLeft|TurnedLeft|screen:HomeLeft|vertical:False", Call("ReadOrientation"));

    SharedApplication& application = SharedApplication::Get();
    // The two flags are opposites: a screen that may not darken needs the idle timer disabled.
    EXPECT_EQ("screenCanDarken:False", Call("SetScreenCanDarken", BoxBool(false)));
    EXPECT_TRUE(application.IsIdleTimerDisabled());
    EXPECT_EQ("screenCanDarken:True", Call("SetScreenCanDarken", BoxBool(true)));
    EXPECT_FALSE(application.IsIdleTimerDisabled());
}

TEST_F(DeviceInputTest, TheDevicesStringsGenerationReachabilityAndVibration)
{
    Probe("InputProbe");
    // The expected text is built from the native queries themselves, so the test holds for
    // whatever device is simulated.
    EXPECT_EQ(GetDeviceName() + "|" + GetDeviceModel() + "|" + GetSystemName() + "|" + GetSystemVersion() + "|" +
              GetDeviceUniqueIdentifier() + "|generation:" + std::to_string(GetDeviceGeneration()) +
              "|reachability:" + std::to_string(GetInternetReachability()),
              Call("ReadDeviceStrings"));
    // Sounds played earlier in the process would otherwise be in the list compared below.
    ClearPlayedSystemSounds();
    EXPECT_EQ("vibrated", Call("Vibrate"));
    EXPECT_EQ(std::vector<SystemSoundID>{ kSystemSoundID_Vibrate }, GetPlayedSystemSounds());
}

// ---------------------------------------------------------------- keyboard

TEST_F(DeviceInputTest, AKeyboardOpenedWithTextTakesTheTypedLineAndClosesOnItsReturn)
{
    Probe("KeyboardProbe");
    // Only the difference to this count matters, as earlier keyboards may still have records.
    const int records = GetKeyboardRecordCount();
    EXPECT_EQ("opened", Call("OpenWithText", BoxString("hello")));
    EXPECT_EQ(records + 1, GetKeyboardRecordCount());
    // The keyboard counts as active as soon as it is asked for, but it is not on screen before the
    // main loop has run.
    EXPECT_EQ("text:'hello'|active:True|done:False|visible:False|area:0,0,0,0", Call("Read"));
    Drain();
    // The area reaches the bottom of the screen: it starts at 264 and is 216 high, which makes
    // 480.
    EXPECT_EQ("text:'hello'|active:True|done:False|visible:True|area:0,264,320,216", Call("Read"));
    // The newline is not added to the text; in a single-line field it closes the keyboard and
    // marks it done.
    SystemKeyboard::Shared().Type(" world\n");
    EXPECT_EQ("text:'hello world'|active:False|done:True|visible:False|area:0,0,0,0", Call("Read"));

    // The text can still be set after closing, and that does not reopen the keyboard.
    EXPECT_EQ("set", Call("SetText", BoxString("new")));
    EXPECT_EQ("text:'new'|active:False|done:True|visible:False|area:0,0,0,0", Call("Read"));
    EXPECT_EQ("active set:True", Call("SetActive", BoxBool(true)));
    // Activating again clears done. Visible is still False because the main loop has not run
    // since.
    EXPECT_EQ("text:'new'|active:True|done:False|visible:False|area:0,0,0,0", Call("Read"));
    EXPECT_EQ("active set:False", Call("SetActive", BoxBool(false)));
    // Putting it away from the script counts as done as well.
    EXPECT_EQ("text:'new'|active:False|done:True|visible:False|area:0,0,0,0", Call("Read"));
}

TEST_F(DeviceInputTest, ADestroyedKeyboardAnswersTheDefaultsAndIgnoresWhatItIsTold)
{
    Probe("KeyboardProbe");
    const int records = GetKeyboardRecordCount();
    Call("OpenWithText", BoxString("kept"));
    EXPECT_EQ("destroyed", Call("DestroyKeyboard"));
    EXPECT_EQ(records, GetKeyboardRecordCount()) << "a second Destroy frees nothing";
    // Done reads False here, unlike for a keyboard that was closed, because there is no record
    // left to ask.
    EXPECT_EQ("text:''|active:False|done:False|visible:False|area:0,0,0,0", Call("Read"));
    Call("SetText", BoxString("lost"));
    Call("SetActive", BoxBool(false));
    // Destroying the managed keyboard gives up its record only. The system keyboard keeps its own
    // text, so neither setting arrives there.
    EXPECT_EQ("kept", GetKeyboardDelegate()->text);
    EXPECT_TRUE(IsKeyboardActive()) << "the keyboard it opened is still open";
    EXPECT_EQ("null reference", Call("ReadNull"));
}

TEST_F(DeviceInputTest, EachOpenKeyboardFormFillsItsDefaults)
{
    Probe("KeyboardProbe");
    // Each row passes one argument more than the row before and leaves the others to their
    // defaults. Autocorrection, for example, is on for one and two arguments and off from the
    // third on, where it is passed as False.
    const struct
    {
        int arguments;
        int type;
        bool autocorrection;
        bool multiline;
        bool secure;
        bool alert;
        const char* placeholder;
    } forms[] = {
        { 1, kKeyboardTypeDefault, true, false, false, false, "" },
        { 2, kKeyboardTypeEmailAddress, true, false, false, false, "" },
        { 3, kKeyboardTypeEmailAddress, false, false, false, false, "" },
        { 4, kKeyboardTypeEmailAddress, false, true, false, false, "" },
        { 5, kKeyboardTypeEmailAddress, false, true, true, false, "" },
        { 6, kKeyboardTypeEmailAddress, false, true, true, true, "" },
        { 7, kKeyboardTypeEmailAddress, false, true, true, true, "mail" },
    };
    for (const auto& form : forms)
    {
        // Names the argument count in a failure, since all rows share the checks below.
        SCOPED_TRACE(form.arguments);
        EXPECT_EQ("opened " + std::to_string(form.arguments), Call("OpenForm", BoxInt(form.arguments)));
        KeyboardDelegate& delegate = *GetKeyboardDelegate();
        TextEditor* editor = SystemKeyboard::Shared().GetFirstResponder();
        ASSERT_NE(nullptr, editor);
        // A multi-line request edits in the text view, any other in the text field. The cast gives
        // both arms of the conditional one type.
        EXPECT_EQ(form.multiline ? static_cast<TextEditor*>(delegate.textView.get()) : delegate.textField.get(), editor);
        // The probe opens each form with its argument count as the text, which shows that this
        // call's keyboard is the one being looked at.
        EXPECT_EQ(std::to_string(form.arguments), editor->GetText());
        EXPECT_EQ(form.type, editor->GetTraits().keyboardType);
        EXPECT_EQ(form.autocorrection ? kTextAutocorrectionTypeDefault : kTextAutocorrectionTypeNo,
                  editor->GetTraits().autocorrectionType);
        EXPECT_EQ(form.secure, editor->GetTraits().secureTextEntry);
        EXPECT_EQ(form.alert ? kKeyboardAppearanceAlert : kKeyboardAppearanceDefault, editor->GetTraits().keyboardAppearance);
        if (!form.multiline)
        {
            EXPECT_EQ(form.placeholder, delegate.textField->GetPlaceholder());
        }
    }
    EXPECT_EQ("settings:True,True,False,False,True", Call("SetSettings"));
    EXPECT_TRUE(GetKeyboardHideInput());
}

TEST_F(DeviceInputTest, HiddenInputAndASecondOpenThroughTheManagedClass)
{
    Probe("KeyboardProbe");
    EXPECT_EQ("hideInput:True", Call("HideInput", BoxBool(true)));
    // Hiding the input takes effect by kind: the number pad keeps its toolbar and the default
    // return key, while the default keyboard loses the toolbar and gets a Done key.
    const struct
    {
        int kind;
        bool toolbarHidden;
        int returnKey;
    } kinds[] = {
        { kKeyboardTypeNumberPad, false, kReturnKeyDefault },
        { kKeyboardTypeDefault, true, kReturnKeyDone },
    };
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE(kind.kind);
        EXPECT_EQ("opened kind " + std::to_string(kind.kind), Call("OpenKind", BoxInt(kind.kind)));
        // The toolbar and the visible flag are settled only once the keyboard has been shown.
        Drain();
        KeyboardDelegate& delegate = *GetKeyboardDelegate();
        EXPECT_EQ(kind.toolbarHidden, delegate.fieldToolbar->IsHidden());
        EXPECT_EQ(kind.returnKey, delegate.textField->GetTraits().returnKeyType);
        EXPECT_EQ(0u, Call("Read").find("text:''|active:True|done:False|visible:True|"));
    }
    // The setting outlasts a single keyboard, so it is taken back before the forms below are
    // opened.
    Call("HideInput", BoxBool(false));

    // A multi-line request, then a single-line one: the first is put away
    // before the second opens.
    std::vector<std::string> heard;
    SystemKeyboard& keyboard = SystemKeyboard::Shared();
    // Both observers write to a local vector by reference, so they must be removed before the test
    // returns.
    const int hides = keyboard.AddWillHideObserver([&heard](const KeyboardFrame&) { heard.push_back("hide"); });
    const int shows = keyboard.AddDidShowObserver([&heard](const KeyboardFrame&) { heard.push_back("show"); });
    Call("OpenForm", BoxInt(4));
    Drain();
    KeyboardDelegate& delegate = *GetKeyboardDelegate();
    EXPECT_NE(nullptr, delegate.textView->GetSuperview());
    // Forgets what the first opening reported; only the change from one keyboard to the other is
    // of interest.
    heard.clear();
    Call("OpenForm", BoxInt(1));
    // The hide is heard inside the request itself, while the show comes only with the drain
    // further down.
    EXPECT_EQ(std::vector<std::string>{ "hide" }, heard);
    EXPECT_EQ(nullptr, delegate.textView->GetSuperview()) << "the multi-line editor is put away";
    EXPECT_EQ(delegate.textField.get(), keyboard.GetFirstResponder());
    EXPECT_EQ("text:'1'|active:True|done:False|visible:False|area:0,0,0,0", Call("Read"));
    Drain();
    EXPECT_EQ((std::vector<std::string>{ "hide", "show" }), heard);
    // The closing at the end of the test is not heard here.
    keyboard.RemoveWillHideObserver(hides);
    keyboard.RemoveDidShowObserver(shows);
}

TEST_F(DeviceInputTest, ANegativeKeyboardKindRaisesBeforeAnyRecordExists)
{
    Probe("KeyboardProbe");
    const int records = GetKeyboardRecordCount();
    // The failure must come early enough that neither a record nor an open keyboard is left
    // behind.
    EXPECT_EQ("overflow", Call("OpenNegativeKind"));
    EXPECT_EQ(records, GetKeyboardRecordCount());
    EXPECT_FALSE(IsKeyboardActive());
}

TEST_F(DeviceInputTest, AnAbandonedKeyboardsFinalizerLeavesItsRecordToTheMainThread)
{
    Probe("KeyboardProbe");
    // Releases what earlier tests abandoned, since a record freed later on would lower the count
    // and spoil the comparison.
    CollectGarbageAndRunReleases();
    const int records = GetKeyboardRecordCount();
    Call("OpenWithText", BoxString("abandoned"));
    EXPECT_EQ("forgotten", Call("Forget"));
    // The collector scans conservatively: a stale word may keep the keyboard
    // for a collection or two, so collect until its finalizer has run.
    for (int attempt = 0; attempt < 20 && GetKeyboardRecordCount() != records; ++attempt)
    {
        CollectGarbageAndRunFinalizers();
        // Holds on every pass: either the finalizer has not run yet, or it has only queued the
        // release.
        EXPECT_EQ(records + 1, GetKeyboardRecordCount()) << "the collector's thread only queued the release";
        // This is the step that frees the record, on the main thread, and it ends the loop when
        // the count is back.
        RunQueuedFinalizerReleases();
    }
    // Fails if twenty collections were not enough to release the keyboard.
    EXPECT_EQ(records, GetKeyboardRecordCount());
}

// ---------------------------------------------------------------- location

TEST_F(DeviceInputTest, TheLocationServiceThroughTheManagedClasses)
{
    Probe("LocationProbe");
    const char* const kWarning = "Location service updates are not enabled. Check "
                                 "iPhoneSettings.locationServiceStatus before querying last location.\n";
    {
        LogCapture log;
        // A service that was never started answers zeros and writes the warning to the console; it
        // does not raise.
        EXPECT_EQ("status:0|allowed:True|last:0,0,0,0,0,0", Call("Read"));
        EXPECT_NE(std::string::npos, log.ConsoleText().find(kWarning)) << log.ConsoleText();
    }
    // The number passed is how many arguments the probe gives to Start. With none, accuracy and
    // distance filter are both 10; one argument sets the accuracy to 25, and two set 5 and 50. The
    // status goes from 0, stopped, to 1, initializing; the first fix makes it 2, running, and an
    // error 3, failed.
    EXPECT_EQ("status:1", Call("Start", BoxInt(0)));
    EXPECT_EQ(10.0f, GetLocationDesiredAccuracy());
    EXPECT_EQ(10.0f, GetLocationDistanceFilter());
    const LocationFix fix = { 48.25, 16.5, 180, 5, 10, 7.5 };
    SimulatedLocationHardware::PushFix(fix);
    {
        LogCapture log;
        EXPECT_EQ("status:2|allowed:True|last:48.25,16.5,180,5,10,7.5", Call("Read"));
        EXPECT_EQ(std::string::npos, log.ConsoleText().find(kWarning)) << "running, the fix is current";
    }
    EXPECT_EQ("status:2", Call("Start", BoxInt(2)));
    EXPECT_EQ(5.0f, GetLocationDesiredAccuracy());
    EXPECT_EQ(50.0f, GetLocationDistanceFilter());
    EXPECT_EQ("status:0", Call("Stop"));
    // Stopping twice changes nothing.
    EXPECT_EQ("status:0", Call("Stop"));

    EXPECT_EQ("status:1", Call("Start", BoxInt(1)));
    EXPECT_EQ(25.0f, GetLocationDesiredAccuracy());
    EXPECT_EQ(10.0f, GetLocationDistanceFilter());
    SimulatedLocationHardware::PushFailure();
    // A failure does not clear the last fix, which also survived the stop and the new start.
    EXPECT_EQ("status:3|allowed:True|last:48.25,16.5,180,5,10,7.5", Call("Read"));
    SimulatedLocationHardware::SetServicesEnabled(false);
    // Switching the services off on the device changes only the allowed flag; the status stays as
    // it was.
    EXPECT_EQ("status:3|allowed:False|last:48.25,16.5,180,5,10,7.5", Call("Read"));
}

TEST_F(DeviceInputTest, TheLocationServicesEdgesThroughTheManagedClasses)
{
    Probe("LocationProbe");
    // Stopped before the first fix: still initializing, and the fix that
    // comes starts it running; the next stop stops it.
    EXPECT_EQ("status:1", Call("Start", BoxInt(0)));
    EXPECT_EQ("status:1", Call("Stop"));
    const LocationFix first = { 10.0, 20.0, 30, 4, 6, 1.5 };
    SimulatedLocationHardware::PushFix(first);
    EXPECT_EQ("status:2|allowed:True|last:10,20,30,4,6,1.5", Call("Read"));

    // A start while running stores its values and applies none: the 10 m
    // filter lets a fix about 20 m away through, a 50 m one would not.
    EXPECT_EQ("status:2", Call("Start", BoxInt(2)));
    // Reads the stored value, not the one the running service filters by.
    EXPECT_EQ(50.0f, GetLocationDistanceFilter());
    // The latitude differs by 0.00018 degrees, and at about 111 km to a degree that is some 20 m.
    const LocationFix near = { 10.00018, 20.0, 30, 4, 6, 2.5 };
    SimulatedLocationHardware::PushFix(near);
    EXPECT_EQ("status:2|allowed:True|last:10.00018,20,30,4,6,2.5", Call("Read"));

    // An error while running fails the service and keeps the last fix.
    SimulatedLocationHardware::PushFailure();
    EXPECT_EQ("status:3|allowed:True|last:10.00018,20,30,4,6,2.5", Call("Read"));
    // Stop does not leave the failed state; only a new start does.
    EXPECT_EQ("status:3", Call("Stop"));
    EXPECT_EQ("status:1", Call("Start", BoxInt(0))) << "a new start begins again";
}

// The struct is copied between native and managed code as raw bytes, so size and offsets have to
// agree.
TEST_F(DeviceInputTest, LocationInfoKeepsItsPackedLayoutOnBothSides)
{
    MonoClass* klass = GetMonoManager().FindClassInAssemblies("ZorvaEngine", "LocationInfo");
    ASSERT_NE(nullptr, klass);
    uint32_t alignment = 0;
    // The timestamp takes the last 8 of the 28 bytes, starting at 20. Ordinary alignment would
    // move an 8-byte field to 24 and make the struct 32 bytes long, so this fails if the packing
    // is lost on the managed side.
    EXPECT_EQ(28, mono_class_value_size(klass, &alignment));
    MonoClassField* timestamp = mono_class_get_field_from_name(klass, "m_Timestamp");
    ASSERT_NE(nullptr, timestamp);
    // Mono counts field offsets from the start of a boxed object, so the object header is
    // subtracted.
    EXPECT_EQ(offsetof(LocationInfo, timestamp), mono_field_get_offset(timestamp) - sizeof(MonoObject));
    EXPECT_EQ(20u, offsetof(LocationInfo, timestamp));
}

// ---------------------------------------------------------------- movies

// A bundle with Data/Raw/intro.mov, the build settings that let the player
// pause, and the probe script that hears the pauses.
class MovieBindingTest : public DeviceInputTest
{
protected:
    void SetUp() override
    {
        DeviceInputTest::SetUp();
        // The simulated device is shared by the whole process, so what is changed here or in a
        // test is saved for TearDown.
        m_PreviousBundle = SimulatedDevice::Get().GetBundleFolder();
        m_PreviousSystemVersion = SimulatedDevice::Get().GetSystemVersion();
        SimulatedDevice::Get().SetBundleFolder(m_Home.Path());
        SimulatedDevice::Get().SetMovieLength(0.5);
        // mkdir makes one level at a time, so the parent folder comes first.
        mkdir((m_Home.Path() + "/Data").c_str(), 0755);
        mkdir((m_Home.Path() + "/Data/Raw").c_str(), 0755);
        // Empty files are enough, as playback is simulated and its length set above. The second
        // file lies outside Data/Raw, to tell relative paths from absolute ones.
        for (const std::string& path : { m_Home.Path() + "/Data/Raw/intro.mov", m_Home.Path() + "/elsewhere.mov" })
            if (FILE* file = std::fopen(path.c_str(), "wb"))
                std::fclose(file);
        m_Build = Object::Produce<BuildSettings>();
        SetManagerInContext(ManagerContext::kBuildSettings, m_Build);
        ResetPlayerStateForTests();
        Probe("MovieProbe");
    }

    void TearDown() override
    {
        // The movie is ended before the player is set running, so it cannot change the pause state
        // afterwards.
        ResetMoviePlayback();
        SetPlayerPause(kPlayerRunning);
        ResetPlayerStateForTests();
        // The context must let go of the build settings before they are destroyed, or it would
        // keep a dangling pointer.
        SetManagerInContext(ManagerContext::kBuildSettings, nullptr);
        DestroySingleObject(m_Build);
        // The length was not saved in SetUp, so a fixed value is put back.
        SimulatedDevice::Get().SetMovieLength(2.0);
        SimulatedDevice::Get().SetBundleFolder(m_PreviousBundle);
        SimulatedDevice::Get().SetSystemVersion(m_PreviousSystemVersion);
        DeviceInputTest::TearDown();
    }

    ScopedDeviceHome m_Home;
    std::string m_PreviousBundle;
    std::string m_PreviousSystemVersion;
    BuildSettings* m_Build = nullptr;
};

TEST_F(MovieBindingTest, AMoviePausesThePlayerForItsLengthAndASecondRequestIsIgnored)
{
    // The pause is heard before the script's own line, because it is delivered while the request
    // is still being handled.
    EXPECT_EQ("pause:True|play intro.mov", Call("Play", BoxString("intro.mov")));
    EXPECT_EQ(kPlayerPausedFocusLost, GetPlayerPause());
    // No second pause mark: the request is ignored while the first movie plays, although the
    // script's call returns as usual.
    EXPECT_EQ("play intro.mov", Call("Play", BoxString("intro.mov")));
    RunMainLoopUntil(0.4);
    EXPECT_TRUE(IsMoviePlaying());
    // Still playing at 0.4 of its 0.5 seconds, and nothing was heard in between.
    EXPECT_EQ("", TakeTrace());
    RunMainLoopUntil(0.5);
    EXPECT_FALSE(IsMoviePlaying());
    EXPECT_EQ("pause:False", TakeTrace());
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());
}

TEST_F(MovieBindingTest, WhichPathsPlayAndWhatEndsAtOnce)
{
    const std::string elsewhere = m_Home.Path() + "/elsewhere.mov";
    // The pause comes inside the request, before the script's line.
    const struct
    {
        const char* method;
        std::string path;
        std::string heard;
    } cases[] = {
        // Relative paths are in Data/Raw, absolute ones are taken as they are.
        { "Play", "intro.mov", "pause:True|play intro.mov" },
        { "Play", elsewhere, "pause:True|play " + elsewhere },
        // A file that is not there ends the movie before the next frame.
        { "Play", "elsewhere.mov", "pause:True|play elsewhere.mov|pause:False" },
        { "Play", "", "play " },
        { "PlayURL", "http://example.com/intro.mov", "pause:True|play http://example.com/intro.mov" },
        { "PlayCancelOnTouch", "intro.mov", "pause:True|play intro.mov" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        // The trace is taken only after the drain, so that an end that comes at once, as for a
        // missing file, is part of what was heard.
        CallScript(*m_Probe, c.method, BoxString(c.path.c_str()));
        Drain();
        EXPECT_EQ(c.heard, TakeTrace());
        // A movie still playing would make the next case's request a second one, which is ignored.
        ResetMoviePlayback();
        SetPlayerPause(kPlayerRunning);
        // Drops the marks that setting the player running may have left.
        TakeTrace();
    }
}

TEST_F(MovieBindingTest, OnTheOlderControllerAMovieSoonAfterAnotherWaitsForItsGap)
{
    // The system version decides which movie controller is used; this one selects the older kind.
    SimulatedDevice::Get().SetSystemVersion("3.1");
    EXPECT_EQ("pause:True|play intro.mov", Call("Play", BoxString("intro.mov")));
    // Loaded and started at the first refresh, it ends half a second later.
    RunMainLoopUntil(0.5 + 1.0 / 60);
    ASSERT_FALSE(IsMoviePlaying());
    EXPECT_EQ("pause:False", TakeTrace());
    const double finished = DeviceClock::Get().Now();

    // Asked for 0.2 s after the first ended, the second starts 0.85 s after
    // it and so plays on past the time it would end had it started at once.
    RunMainLoopUntil(finished + 0.2);
    // The player pauses at the request, not when the delayed movie starts.
    EXPECT_EQ("pause:True|play intro.mov", Call("Play", BoxString("intro.mov")));
    // This is 1.3 s after the first movie ended. A movie started at once would have ended at 0.7
    // s; one started at 0.85 s ends at 1.35 s and is still playing.
    RunMainLoopUntil(finished + 0.85 + 0.45);
    EXPECT_TRUE(IsMoviePlaying());
    EXPECT_EQ("", TakeTrace());
    // Two refreshes past 1.35 s leave room for the end to be noticed.
    RunMainLoopUntil(finished + 0.85 + 0.5 + 2.0 / 60);
    EXPECT_FALSE(IsMoviePlaying());
    EXPECT_EQ("pause:False", TakeTrace());
}

TEST_F(MovieBindingTest, ATouchAfterHalfASecondEndsAMovieThatIsCancelledOnTouch)
{
    // Longer than the test runs, so that only a touch can end the movie.
    SimulatedDevice::Get().SetMovieLength(2.0);
    EXPECT_EQ("pause:True|play intro.mov", Call("PlayCancelOnTouch", BoxString("intro.mov")));
    RunMainLoopUntil(0.4);
    // A whole tap at 0.4 s comes before the half second is over and must be ignored.
    Report({ Finger(0, kTouchPhaseBegan) }, 0.4);
    Report({ Finger(0, kTouchPhaseEnded) }, 0.4);
    EXPECT_TRUE(IsMoviePlaying()) << "too early";
    RunMainLoopUntil(0.6);
    // The same tap at 0.6 s counts and ends the movie well ahead of its 2 seconds.
    Report({ Finger(1, kTouchPhaseBegan) }, 0.6);
    Report({ Finger(1, kTouchPhaseEnded) }, 0.6);
    EXPECT_FALSE(IsMoviePlaying());
    EXPECT_EQ("pause:False", TakeTrace());
    EXPECT_EQ(0, GetActiveTouchCount()) << "the movie's touches never reached the engine";
}
}
