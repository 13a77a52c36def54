/*
 * Checks the parser that turns a timed text script into a list of device events, and the loader
 * that reads such a script from disk. Accepted scripts mostly go through Parse, which expects
 * success and an empty error, and the tests then compare kinds, fields, line numbers and the end
 * time. Refused scripts sit in a table of texts with their exact messages, so wording, file name
 * and line number are all under test. The remaining tests use real files to check loading and the
 * byte limit, and measure heap growth to check how compact parsed events stay.
 */
#include "Platform/Shell/DeviceScript.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <string>
#include <unistd.h>

namespace
{
// A refused script records a failure here but does not stop the test, because EXPECT macros carry
// on and the script is returned either way. Tests that index into the events therefore ASSERT the
// count first.
DeviceScript Parse(const std::string& text)
{
    DeviceScript script;
    std::string error;
    EXPECT_TRUE(ParseDeviceScript(text, "demo.txt", &script, &error)) << error;
    EXPECT_EQ("", error);
    return script;
}

TEST(DeviceScript, ReadsEveryVerbWithItsFields)
{
    // The separators vary on purpose: one line uses a tab after the time, and the last ends in a
    // carriage return and newline. Times may repeat but never go back, and the lifecycle verbs
    // come in an order the parser accepts.
    const DeviceScript script = Parse(
        "# a tap and a drag\n"
        "\n"
        "0.5 touch began 1 160 240\n"
        "0.5\ttouch began 2 10.5 -3 2\n"
        "0.6 touch moved 1 170 250\n"
        "0.6 touch stationary 2\n"
        "0.7 touch ended 1\n"
        "0.7 touch cancelled 2\n"
        "1 accel 0 -1 0.25\n"
        "1 gyro 1e-3 -2 3\n"
        "1 motion 0 0 0 1 0.1 0.2 0.3 0 -1 0 0.01 0.02 0.03\n"
        "1.5 location 52.5 -13.25 30 5\n"
        "1.5 text hello  world\\n\\t\\\\\n"
        "2 orientation 3\n"
        "2.00 resign\n"
        "2.5 background\n"
        "3 foreground\n"
        "3 memory\n"
        "3.5 become\n"
        "4 terminate\r\n");
    // The text has 20 lines. The comment and the blank line give no event, which leaves 18, so the
    // event at index i comes from line i + 3. The ASSERT protects the indexing below.
    ASSERT_EQ(18u, script.events.size());
    EXPECT_FALSE(script.hasEndTime);

    const DeviceEvent& began = script.events[0];
    EXPECT_EQ(kDeviceEventTouch, began.kind);
    EXPECT_EQ(3, began.line);
    EXPECT_EQ(0.5, began.time);
    EXPECT_EQ(kTouchPhaseBegan, began.touch.phase);
    EXPECT_EQ(1, began.touch.finger);
    EXPECT_EQ(160.0f, began.touch.location.x);
    EXPECT_EQ(240.0f, began.touch.location.y);
    // The tap count is optional: the first touch leaves it out and gets 1, while the second gives
    // 2 as its last field.
    EXPECT_EQ(1, began.touch.tapCount);
    EXPECT_EQ(2, script.events[1].touch.tapCount);
    EXPECT_EQ(-3.0f, script.events[1].touch.location.y);
    EXPECT_EQ(kTouchPhaseMoved, script.events[2].touch.phase);
    EXPECT_EQ(kTouchPhaseStationary, script.events[3].touch.phase);
    EXPECT_EQ(kTouchPhaseEnded, script.events[4].touch.phase);
    EXPECT_EQ(kTouchPhaseCancelled, script.events[5].touch.phase);

    EXPECT_EQ(kDeviceEventAcceleration, script.events[6].kind);
    EXPECT_EQ(-1.0, script.events[6].vector[1]);
    EXPECT_EQ(0.25, script.events[6].vector[2]);
    EXPECT_EQ(kDeviceEventGyro, script.events[7].kind);
    EXPECT_EQ(0.001, script.events[7].vector[0]);

    // The motion sample is reached through the script rather than read from the event itself. Its
    // 13 numbers are, in order, the attitude x, y, z, w, then rotation rate, gravity and user
    // acceleration, and its timestamp is the time of the line.
    const DeviceMotion& motion = script.MotionOf(script.events[8]);
    EXPECT_EQ(1.0, motion.attitude.w);
    EXPECT_EQ(0.3, motion.rotationRate.z);
    EXPECT_EQ(-1.0, motion.gravity.y);
    EXPECT_EQ(0.01, motion.userAcceleration.x);
    EXPECT_EQ(1.0, motion.timestamp);

    const LocationFix& fix = script.LocationOf(script.events[9]);
    EXPECT_EQ(52.5, fix.latitude);
    EXPECT_EQ(-13.25, fix.longitude);
    EXPECT_EQ(30.0, fix.altitude);
    EXPECT_EQ(5.0, fix.horizontalAccuracy);
    // The line stops after the horizontal accuracy, so the omitted vertical accuracy reads as 0.
    EXPECT_EQ(0.0, fix.verticalAccuracy);
    EXPECT_EQ(1.5, fix.timestamp);

    // The C++ literal doubles each backslash, so the parser sees the escapes for newline, tab and
    // backslash and has to decode them. Both spaces between the words survive, so the text cannot
    // be handled as fields split at blanks.
    EXPECT_EQ("hello  world\n\t\\", script.TextOf(script.events[10]));
    EXPECT_EQ(3, script.events[11].orientation);

    // Events 12 to 17 in script order. The order also has to satisfy the parser's state rules:
    // background needs a resign before it, foreground needs the background, and become needs the
    // inactive state that foreground leaves.
    const DeviceEventKind lifecycle[] = {kDeviceEventResignActive, kDeviceEventEnterBackground,
        kDeviceEventEnterForeground, kDeviceEventMemoryWarning, kDeviceEventBecomeActive, kDeviceEventTerminate};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(lifecycle[i], script.events[12 + i].kind) << i;
    // The terminate line ends in "\r\n", and the carriage return neither spoils the verb nor
    // counts as a control character.
    EXPECT_EQ(20, script.events[17].line);
}

TEST(DeviceScript, ReadsTheLocationKeyboardAndMovieVerbs)
{
    const DeviceScript script = Parse(
        "0 location off\n"
        "0.5 location on\n"
        "1 location fail\n"
        "1 done\n"
        "1.5 movie length 0.75\n"
        "2 movie length 3600\n");
    // Switching location off and on gives one kind of event, told apart by its enabled flag, while
    // a location failure has a kind of its own.
    const struct
    {
        DeviceEventKind kind;
        double time;
    } expected[] = {
        { kDeviceEventLocationServices, 0 },
        { kDeviceEventLocationServices, 0.5 },
        { kDeviceEventLocationFailure, 1 },
        { kDeviceEventDone, 1 },
        { kDeviceEventMovieLength, 1.5 },
        { kDeviceEventMovieLength, 2 },
    };
    ASSERT_EQ(6u, script.events.size());
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(expected[i].kind, script.events[i].kind) << i;
        EXPECT_EQ(expected[i].time, script.events[i].time) << i;
    }
    EXPECT_FALSE(script.events[0].enabled);
    EXPECT_TRUE(script.events[1].enabled);
    // A movie length is kept in the first component of the event's vector. The longest accepted
    // value is 3600 itself; the refusal table has 3600.5 just past it.
    EXPECT_EQ(0.75, script.events[4].vector[0]);
    EXPECT_EQ(3600.0, script.events[5].vector[0]);
}

TEST(DeviceScript, EndGivesTheEndTimeAndAnEmptyScriptIsFine)
{
    // The end verb sets the end time without adding an event, so only the touch is counted.
    // Comments and blank lines may still follow it, though another verb or a second end may not.
    const DeviceScript ended = Parse("0 touch began 0 1 1\n5.00 end\n# after the end\n\n");
    EXPECT_TRUE(ended.hasEndTime);
    EXPECT_EQ(5.0, ended.endTime);
    EXPECT_EQ(1u, ended.events.size());

    EXPECT_TRUE(Parse("").events.empty());
    EXPECT_TRUE(Parse("\n  # only a comment\n").events.empty());
}

TEST(DeviceScript, EqualTimesKeepFileOrderAndAFingerMayComeBack)
{
    // All four lines share time 1, so only file order can tell them apart: a sort that did not
    // keep ties in order could put the second began ahead of the ended. Lifting finger 3 frees its
    // number, so it can go down again at the same instant.
    const DeviceScript script = Parse(
        "1 touch began 3 0 0\n"
        "1 accel 0 0 1\n"
        "1 touch ended 3\n"
        "1 touch began 3 5 5\n");
    ASSERT_EQ(4u, script.events.size());
    EXPECT_EQ(kDeviceEventTouch, script.events[0].kind);
    EXPECT_EQ(kDeviceEventAcceleration, script.events[1].kind);
    EXPECT_EQ(kTouchPhaseEnded, script.events[2].touch.phase);
    EXPECT_EQ(kTouchPhaseBegan, script.events[3].touch.phase);
}

struct BadScript
{
    // The text becomes a std::string when it is passed to the parser, and that conversion stops at
    // the first NUL. A script containing a NUL therefore cannot be a row here and has its own test
    // below.
    const char* text;
    const char* error;
};

class DeviceScriptRefusal : public ::testing::TestWithParam<BadScript>
{
};

TEST_P(DeviceScriptRefusal, NamesTheLineAndTheReason)
{
    DeviceScript script;
    // Starts with one stale event so that the emptiness check below proves a refusal clears what
    // the caller passed in. Rows that fail after valid lines also show that no partial result is
    // left behind.
    script.events.resize(1);
    std::string error;
    EXPECT_FALSE(ParseDeviceScript(GetParam().text, "demo.txt", &script, &error));
    // The whole message is compared, so changing the wording, the quoting or the line count in the
    // parser means changing the rows too.
    EXPECT_EQ(GetParam().error, error);
    EXPECT_TRUE(script.events.empty());
    EXPECT_FALSE(script.hasEndTime);
}

// Rows with several lines fail because of state left by earlier ones, such as a finger that is
// down, the time reached or the application's state, which begins as active. A value like 1e39 is
// a valid number but exceeds the largest float, about 3.4e38, hence "out of range" instead of "not
// a number". "location off now" has two fields and is read as coordinates, while the single word
// "fails" gets the usage message. In C++ a hex escape takes every hex digit that follows, so \x7f
// must stay last or be split from the next characters.
const BadScript kBadScripts[] = {
    {"touch began 1 2 3", "demo.txt:1: expected a time in seconds, got 'touch'"},
    {"-1 accel 0 0 0", "demo.txt:1: expected a time in seconds, got '-1'"},
    {"nan accel 0 0 0", "demo.txt:1: expected a time in seconds, got 'nan'"},
    {"0x10 accel 0 0 0", "demo.txt:1: expected a time in seconds, got '0x10'"},
    {"1000001 end", "demo.txt:1: time 1000001 is beyond 1000000 seconds"},
    {"1 accel 0 0 0\n\n0.5 accel 0 0 0", "demo.txt:3: time 0.5 is before the time of the line before (1)"},
    {"1", "demo.txt:1: expected a verb after the time"},
    {"1 jump", "demo.txt:1: unknown verb 'jump'"},
    {"1 Touch began 1 2 3", "demo.txt:1: unknown verb 'Touch'"},
    {"1 touch", "demo.txt:1: expected <time> touch <phase> <finger> ..."},
    {"1 touch pressed 1 2 3", "demo.txt:1: unknown touch phase 'pressed' (began, moved, stationary, ended or cancelled)"},
    {"1 touch began 1 2", "demo.txt:1: expected <time> touch began <finger> <x> <y> [<taps>]"},
    {"1 touch began 1 2 3 4 5", "demo.txt:1: expected <time> touch began <finger> <x> <y> [<taps>]"},
    {"1 touch began 1 2 3\n2 touch moved 1 2", "demo.txt:2: expected <time> touch moved <finger> <x> <y>"},
    {"1 touch began 1 2 3\n2 touch ended 1 2 3", "demo.txt:2: expected <time> touch ended <finger>"},
    {"1 touch began 100 2 3", "demo.txt:1: finger must be a whole number from 0 to 99, got '100'"},
    {"1 touch began -1 2 3", "demo.txt:1: finger must be a whole number from 0 to 99, got '-1'"},
    {"1 touch began 1.5 2 3", "demo.txt:1: finger must be a whole number from 0 to 99, got '1.5'"},
    {"1 touch began 1 2 3\n1 touch began 1 4 5", "demo.txt:2: finger 1 is already down"},
    {"1 touch moved 4 2 3", "demo.txt:1: finger 4 is not down"},
    {"1 touch began 1 2 3\n2 touch ended 1\n3 touch stationary 1", "demo.txt:3: finger 1 is not down"},
    {"1 touch began 1 2 3\n2 touch cancelled 1\n3 touch cancelled 1", "demo.txt:3: finger 1 is not down"},
    {"1 touch began 1 abc 3", "demo.txt:1: x is not a number: 'abc'"},
    {"1 touch began 1 2 inf", "demo.txt:1: y is not a number: 'inf'"},
    {"1 touch began 1 2 1e39", "demo.txt:1: y is out of range: '1e39'"},
    {"1 touch began 1 2 3 0", "demo.txt:1: taps must be a whole number from 1 to 99, got '0'"},
    {"1 accel 0 0", "demo.txt:1: expected <time> accel <x> <y> <z>"},
    {"1 accel 0 0 z", "demo.txt:1: z is not a number: 'z'"},
    {"1 gyro 0 0 0 0", "demo.txt:1: expected <time> gyro <x> <y> <z>"},
    {"1 motion 0 0 0 1", "demo.txt:1: expected <time> motion <qx> <qy> <qz> <qw> <rx> <ry> <rz> <gx> <gy> <gz> <ux> <uy> <uz>"},
    {"1 motion 0 0 0 1 0 0 0 0 -1 0 0 0 -", "demo.txt:1: uz is not a number: '-'"},
    {"1 location 91 0", "demo.txt:1: latitude must lie between -90 and 90, got '91'"},
    {"1 location 0 -180.5", "demo.txt:1: longitude must lie between -180 and 180, got '-180.5'"},
    {"1 location 0", "demo.txt:1: expected <time> location <latitude> <longitude> [<altitude> [<horizontal accuracy> [<vertical accuracy>]]], or <time> location fail, on or off"},
    {"1 location off now", "demo.txt:1: latitude is not a number: 'off'"},
    {"1 location fails", "demo.txt:1: expected <time> location <latitude> <longitude> [<altitude> [<horizontal accuracy> [<vertical accuracy>]]], or <time> location fail, on or off"},
    {"1 done now", "demo.txt:1: expected nothing after 'done'"},
    {"1 movie 3", "demo.txt:1: expected <time> movie length <seconds>"},
    {"1 movie length", "demo.txt:1: expected <time> movie length <seconds>"},
    {"1 movie size 3", "demo.txt:1: expected <time> movie length <seconds>"},
    {"1 movie length 0", "demo.txt:1: movie length must be more than 0 and at most 3600 seconds, got '0'"},
    {"1 movie length 3600.5", "demo.txt:1: movie length must be more than 0 and at most 3600 seconds, got '3600.5'"},
    {"1 movie length -1", "demo.txt:1: movie length must be more than 0 and at most 3600 seconds, got '-1'"},
    {"1 movie length long", "demo.txt:1: movie length is not a number: 'long'"},
    {"1 text", "demo.txt:1: expected <time> text <characters>"},
    {"1 text ", "demo.txt:1: expected <time> text <characters>"},
    {"1 text a\\qb", "demo.txt:1: unknown escape '\\q' in text"},
    {"1 text ends\\", "demo.txt:1: a backslash ends the text"},
    {"1 orientation 7", "demo.txt:1: orientation must be a whole number from 1 to 6, got '7'"},
    {"1 orientation", "demo.txt:1: expected <time> orientation <1-6>"},
    {"1 become", "demo.txt:1: 'become' needs the application inactive (after resign or foreground)"},
    {"1 background", "demo.txt:1: 'background' needs the application inactive (after resign)"},
    {"1 foreground", "demo.txt:1: 'foreground' needs the application in the background"},
    {"1 resign\n2 resign", "demo.txt:2: 'resign' needs the application active"},
    {"1 resign\n2 background\n3 become", "demo.txt:3: 'become' needs the application inactive (after resign or foreground)"},
    {"1 resign now", "demo.txt:1: expected nothing after 'resign'"},
    {"1 end 2", "demo.txt:1: expected nothing after 'end'"},
    {"1 end\n2 accel 0 0 0", "demo.txt:2: nothing may follow 'end' (line 1)"},
    {"1 terminate\n\n1 memory", "demo.txt:3: nothing may follow 'terminate' (line 1)"},
    {"1 terminate\n2 end", "demo.txt:2: nothing may follow 'terminate' (line 1)"},
    {"1 accel 0 0 0\n2 text a\001b", "demo.txt:2: control character 0x01"},
    {"1 accel 0 0 0\x7f", "demo.txt:1: control character 0x7F"},
};

// GoogleTest numbers these cases by their row index, so inserting a row in the middle renumbers
// the ones after it. Adding rows at the end keeps existing test filters valid.
INSTANTIATE_TEST_SUITE_P(Table, DeviceScriptRefusal, ::testing::ValuesIn(kBadScripts));

TEST(DeviceScript, ANulByteIsRefusedNotCut)
{
    DeviceScript script;
    std::string error;
    // The length is passed explicitly because the constructor without it would stop at the NUL. If
    // the parser itself stopped there, it would see the verb "acc" and report it as unknown
    // instead of naming the control character.
    EXPECT_FALSE(ParseDeviceScript(std::string("1 accel 0 0 0\n2 acc\0el 0 0 0", 27), "demo.txt", &script, &error));
    EXPECT_EQ("demo.txt:2: control character 0x00", error);
}

TEST(DeviceScript, LoadsAFileAndNamesItInErrors)
{
    DeviceScript script;
    std::string error;
    // The two literals are joined at compile time, so the macro must expand to a quoted string.
    const std::string fixtures = ZORVA_FIXTURES_DIR "/DeviceScripts/";
    EXPECT_TRUE(LoadDeviceScript(fixtures + "tap-and-pause.txt", &script, &error)) << error;
    EXPECT_FALSE(script.events.empty());
    EXPECT_TRUE(script.hasEndTime);

    // The script and error objects are reused from the successful load, so each call has to
    // replace the previous outcome. The message begins with the path exactly as it was passed, not
    // just the file name.
    EXPECT_FALSE(LoadDeviceScript(fixtures + "finger-lifted-twice.txt", &script, &error));
    EXPECT_EQ(fixtures + "finger-lifted-twice.txt:5: finger 2 is not down", error);

    EXPECT_FALSE(LoadDeviceScript(fixtures + "no-such-script.txt", &script, &error));
    EXPECT_EQ(fixtures + "no-such-script.txt: cannot be read", error);
    // The folder itself is passed as the file. Some systems let a directory be opened and fail
    // only on reading, and the test wants the same message as for a missing file.
    EXPECT_FALSE(LoadDeviceScript(fixtures, &script, &error));
    EXPECT_EQ(fixtures + ": cannot be read", error);
}

// A folder under /tmp, removed with what it holds.
class ScriptFolder
{
public:
    ScriptFolder()
    {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/device-script-XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            m_Path = pattern;
    }
    ~ScriptFolder() { std::system(("rm -rf '" + m_Path + "'").c_str()); }
    std::string File(const std::string& name, const std::string& text) const
    {
        const std::string path = m_Path + "/" + name;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is returned. Binary mode keeps the size equal to the text's
        // length, which the exact limit cases depend on.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Holes only: as large as asked, without the disk space.
    std::string Sparse(const std::string& name, off_t size) const
    {
        const std::string path = File(name, "");
        EXPECT_EQ(0, truncate(path.c_str(), size));
        return path;
    }

private:
    std::string m_Path;
};

TEST(DeviceScript, AFileLargerThanTheLimitIsRefusedWithoutReadingItAll)
{
    ScriptFolder folder;
    // A valid script of 40 bytes: 22 in the first line and 18 in the second. With the limit at 40
    // it loads. The next case only adds a newline, which the parser would accept, so its refusal
    // at 41 bytes can come only from the size.
    const std::string tap = "0 touch began 0 10 10\n0.1 touch ended 0\n";
    const struct
    {
        const char* name;
        std::string path;
        size_t mostBytes;
        bool accepted;
    } cases[] = {
        { "at the limit", folder.File("exact.txt", tap), tap.size(), true },
        { "one byte over", folder.File("over.txt", tap + "\n"), tap.size(), false },
        { "a sparse file over the real limit", folder.Sparse("huge.txt", kMostDeviceScriptBytes + 1), kMostDeviceScriptBytes, false },
        // Endless: no size to go by, only what is read.
        { "an endless device", "/dev/zero", 1 << 20, false },
        { "an endless device at the real limit", "/dev/zero", kMostDeviceScriptBytes, false },
    };
    for (const auto& c : cases)
    {
        DeviceScript script;
        std::string error;
        // The limit is passed explicitly, so the boundary can be tested with a tiny file as well
        // as at the real constant.
        EXPECT_EQ(c.accepted, LoadDeviceScript(c.path, &script, &error, c.mostBytes)) << c.name << ": " << error;
        if (c.accepted)
            continue;
        // The message quotes the limit passed in, 40 in the second case, rather than the default
        // constant.
        EXPECT_EQ(c.path + ": larger than the " + std::to_string(c.mostBytes) + " bytes a device script may have", error)
            << c.name;
        EXPECT_TRUE(script.events.empty()) << c.name;
    }
    // 64 × 1024 × 1024 is 67108864 bytes. Pinning the value makes a change of the limit a
    // deliberate one.
    EXPECT_EQ(64u * 1024 * 1024, kMostDeviceScriptBytes);
}

// The heap the process holds, in bytes.
size_t HeapInUse()
{
    // Both fields are needed because glibc serves large blocks by mapping memory directly and
    // counts them in hblkhd, apart from the uordblks total of ordinary blocks. A long event array
    // would otherwise go unseen.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

TEST(DeviceScript, AParsedEventKeepsAFewDozenBytes)
{
    // Taps, tilts and a few of every other kind, as a long soak script has.
    std::string text;
    const int kTaps = 20000;
    for (int i = 0; i < kTaps; ++i)
    {
        // The string ends in a dot and the digit is appended below, giving i.0, i.1, i.2 and i.3.
        // Times thus never go back, and finger 0 is lifted before its next tap.
        const std::string time = std::to_string(i) + ".";
        text += time + "0 touch began 0 100 200\n" + time + "1 touch ended 0\n" + time + "2 accel 0 -1 0\n";
        if (i % 100 == 0)
            text += time + "3 motion 0 0 0 1 0 0 0 0 -1 0 0 0 0\n" + time + "3 location 1 2\n" + time + "3 text hello\n";
    }
    // Taken after the text is built, so the text's own memory is on both sides of the difference
    // and cancels out.
    const size_t before = HeapInUse();
    DeviceScript script;
    std::string error;
    ASSERT_TRUE(ParseDeviceScript(text, "soak.txt", &script, &error)) << error;
    const size_t held = HeapInUse() - before;
    const size_t events = script.events.size();
    // 20000 taps give 60000 events, and the 200 rounds where i is a multiple of 100 add three
    // each, 60600 in all.
    ASSERT_EQ(static_cast<size_t>(kTaps * 3 + kTaps / 100 * 3), events);
    // An average over the whole script, including any spare capacity its containers hold. A motion
    // sample has 13 numbers, 52 bytes even as 4-byte floats, so events cannot each carry one
    // inline and stay within 48.
    EXPECT_LE(held / events, 48u) << held << " bytes for " << events << " events";
}
}
