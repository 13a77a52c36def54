// Animation clips in bundles: the text form, the generated clips, clip
// objects written by the builder and read back, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Utilities/File.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Tools/DataBuilder/DataBuilderTestSupport.h"
#include "Tools/DataBuilder/ClipSources.h"

namespace
{
// Every statement of the text form but the generated curves.
const std::string kWalkPath = std::string(ZORVA_FIXTURES_DIR) + "/DataBuilder/walk.clip.txt";

// Uses EXPECT because ASSERT needs a function that returns void. If the read fails, the failure is
// recorded and the caller goes on with whatever the string holds.
std::string WalkText()
{
    std::string text;
    EXPECT_TRUE(ReadFileToString(text, kWalkPath)) << kWalkPath;
    return text;
}

// Works for any curve type with GetKeyCount and GetKey(i).time, whatever the type of its values.
template<class Curve>
std::vector<float> Times(const Curve& curve)
{
    std::vector<float> times;
    for (int i = 0; i < curve.GetKeyCount(); ++i)
        times.push_back(curve.GetKey(i).time);
    return times;
}

// Returns the path it wrote to. The stream is closed as the function returns, so the caller can
// read the complete file at once. An existing file of that name is replaced, which the refusal
// test below uses to put one text after another under the same name.
std::string WriteText(const TemporaryFolder& folder, const std::string& name, const std::string& text)
{
    const std::string path = folder.Path() + "/" + name;
    std::ofstream out(path);
    out << text;
    return path;
}
} // namespace

// Checks the two stages separately. Parsing keeps the text as it stands, with curves and events in
// file order and a flag on each key that tells whether slopes were given. Filling a clip then
// sorts the curves by kind, works out the slopes that were left open and orders the events.
TEST(ClipSource, TextFormReadsEveryStatement)
{
    ClipSource source;
    std::string error;
    ASSERT_TRUE(ReadClipSourceFile(kWalkPath, source, &error)) << error;
    EXPECT_EQ(30.0f, source.sampleRate);
    EXPECT_EQ(2, source.wrapMode);
    EXPECT_EQ(Vector3f(1, 2, 3), source.bounds.GetExtent());
    EXPECT_FALSE(source.compressed);
    ASSERT_EQ(4u, source.curves.size());
    EXPECT_EQ(ClipSourceCurve::kRotation, source.curves[0].kind);
    EXPECT_EQ("Hips", source.curves[0].path);
    EXPECT_EQ(6, source.curves[0].line);
    ASSERT_EQ(3u, source.curves[0].keys.size());
    EXPECT_FALSE(source.curves[0].keys[0].hasSlopes);
    EXPECT_TRUE(source.curves[0].keys[2].hasSlopes);
    EXPECT_EQ(-0.5f, source.curves[0].keys[2].outSlope[3]);
    EXPECT_EQ("", source.curves[1].path);
    EXPECT_EQ(23, source.curves[3].classID);
    EXPECT_EQ("material._Color.a", source.curves[3].attribute);
    // A slope may be infinite, which marks a stepped key, while the refusals below show that "inf"
    // is not accepted as a key's value.
    EXPECT_EQ(std::numeric_limits<float>::infinity(), source.curves[3].keys[1].inSlope[0]);
    ASSERT_EQ(2u, source.events.size());
    EXPECT_EQ("left foot", source.events[0].data);
    EXPECT_EQ(1.5f, source.events[0].floatParameter);
    EXPECT_EQ(3, source.events[0].intParameter);
    EXPECT_EQ(1, source.events[0].messageOptions);

    // Into a clip: the transform curves merged per component, keys without
    // slopes smoothed, events in time order.
    AnimationClip* clip = Object::Produce<AnimationClip>();
    clip->Reset();
    ASSERT_TRUE(FillClipFromSource(source, *clip, &error)) << error;
    ASSERT_EQ(1u, clip->GetRotationCurves().size());
    const AnimationCurveQuat& hips = clip->GetRotationCurves()[0].curve;
    // The even gaps of 0.5 matter to the slope check that follows. The mean of (y1 - y0) / 0.5 and
    // (y2 - y1) / 0.5 is (y2 - y0) / 1, so the middle value drops out and 0.7071 remains.
    EXPECT_EQ((std::vector<float>{ 0, 0.5f, 1 }), Times(hips));
    // Key 1's y slope: the mean of the secants around it.
    EXPECT_NEAR((0.70710678f - 0.0f) / 1.0f, hips.GetKey(1).inSlope.y, 1e-5f);
    // Key 2 came with its own slopes, so the given 1 is kept and no smoothing is applied.
    EXPECT_EQ(1.0f, hips.GetKey(2).inSlope.y);
    EXPECT_EQ(Vector3f(0, 0, 2), clip->GetPositionCurves()[0].curve.GetKey(1).value);
    EXPECT_EQ("Hips/Leg", clip->GetScaleCurves()[0].path);
    ASSERT_EQ(1u, clip->GetFloatCurves().size());
    EXPECT_EQ(23, clip->GetFloatCurves()[0].classID);
    // The source listed "left foot" first; in the clip OnLift comes first because it has the
    // earlier time.
    EXPECT_EQ(std::string("OnLift"), clip->GetEvents()[0].functionName);
    EXPECT_EQ(30.0f, clip->GetSampleRate());
    EXPECT_EQ(2, clip->GetWrapMode());
    DestroySingleObject(clip);
}

// Some of the expected lines and counts are less obvious than others. A curve without keys is
// reported at its own line, not where the next curve begins. Two keys at the same time count as
// out of order, hence "0 after 0". The numbers of a key are counted without its time, so the row
// "0 0 0 1" in a rotation curve is a time and 3 numbers.
TEST(ClipSource, TextFormRefusals)
{
    const RefusalCase cases[] = {
        { "spline \"A\"\n", "c.txt:1: 'spline' is no curve kind (rotation, position, scale or float) nor a statement "
                            "(samplerate, wrapmode, bounds, compressed, event, turn, bob or pulse)" },
        { "float \"A\"\n  0 1\n", "c.txt:1: a float curve names its class ID and attribute after its path" },
        { "float \"A\" 23\n  0 1\n", "c.txt:1: a float curve names its attribute after its class ID" },
        { "float \"A\" 23 \"\"\n  0 1\n", "c.txt:1: a float curve's attribute is not empty" },
        { "position \"A\"\n  0 0 0 0\n  1 0 0 0\n  0.5 0 0 0\n", "c.txt:4: keys out of time order: 0.5 after 1" },
        { "position \"A\"\n  0 0 0 0\n  0 1 1 1\n", "c.txt:3: keys out of time order: 0 after 0" },
        { "  0 0 0 0\n", "c.txt:1: a key row comes after its curve's line" },
        { "rotation \"A\"\n  0 0 0 1\n", "c.txt:2: a key of a rotation curve is a time and 4 numbers, or 12 with its slopes, "
                                          "not 3 numbers" },
        { "position \"A\"\n  0 0 x 0\n", "c.txt:2: 'x' is not a number" },
        { "position \"A\"\n  0 0 inf 0\n", "c.txt:2: 'inf' is not a number" },
        { "position \"A\"\nscale \"B\"\n  0 1 1 1\n", "c.txt:1: the curve has no key rows" },
        { "position A\n", "c.txt:1: the line names the curve's path in double quotes" },
        { "samplerate 0\n", "c.txt:1: a sample rate is above 0" },
        { "wrapmode 3.5\n", "c.txt:1: a wrap mode is 0, 1, 2, 4 or 8" },
        { "event 1 \"F\" colour=2\n", "c.txt:1: 'colour=2' is no event parameter (string=\"...\", float=, int= or options=)" },
        { "event 1 \"F\" string=2\n", "c.txt:1: 'string=2' is no event parameter (string=\"...\", float=, int= or options=)" },
        { "turn \"A\" 0 0 0 1\n", "c.txt:1: a turn's axis has a length" },
        { "bob \"A\" 0 0 0 1 0\n", "c.txt:1: a generated curve lasts more than 0 seconds" },
        { "compressed 1\n", "c.txt:1: unexpected '1'" },
        { "position \"A\n", "c.txt:1: a string runs to the end of the line" },
    };
    for (const RefusalCase& test : cases)
    {
        ClipSource source;
        std::string error;
        // The name "c.txt" serves as the prefix of the messages; the text comes straight from the
        // table.
        EXPECT_FALSE(ParseClipSource(test.text, "c.txt", source, &error)) << test.text;
        EXPECT_EQ(test.message, error) << test.text;
    }
}

TEST(ClipSource, GeneratedClipsFollowTheirCycles)
{
    struct Case
    {
        const char* name;
        size_t rotations, positions, scales;
    };
    // Each generated name yields exactly one curve, of the kind that its row marks with 1.
    const Case cases[] = { { "turn", 1, 0, 0 }, { "bob", 0, 1, 0 }, { "pulse", 0, 0, 1 } };
    for (const Case& test : cases)
    {
        ClipSource source;
        ASSERT_TRUE(MakeGeneratedClip(test.name, source)) << test.name;
        EXPECT_EQ(2, source.wrapMode) << test.name;
        AnimationClip* clip = Object::Produce<AnimationClip>();
        clip->Reset();
        std::string error;
        ASSERT_TRUE(FillClipFromSource(source, *clip, &error)) << error;
        EXPECT_EQ(test.rotations, clip->GetRotationCurves().size()) << test.name;
        EXPECT_EQ(test.positions, clip->GetPositionCurves().size()) << test.name;
        EXPECT_EQ(test.scales, clip->GetScaleCurves().size()) << test.name;
        DestroySingleObject(clip);
    }
    ClipSource none;
    EXPECT_FALSE(MakeGeneratedClip("spin", none));

    // A quarter of the turn, between keys, is a quarter turn about y.
    ClipSource turn;
    std::string error;
    // The numbers are an axis and the seconds for a full turn. The axis has length 2, so the sine
    // check below also shows that it is brought to unit length; otherwise the y component would be
    // out of proportion to w.
    ASSERT_TRUE(ParseClipSource("turn \"Top\" 0 2 0 4\n", "t.txt", turn, &error)) << error;
    AnimationClip* clip = Object::Produce<AnimationClip>();
    ASSERT_TRUE(FillClipFromSource(turn, *clip, &error)) << error;
    const AnimationCurveQuat& curve = clip->GetRotationCurves()[0].curve;
    EXPECT_EQ(9, curve.GetKeyCount());
    for (float t : { 0.7f, 1.0f, 2.3f })
    {
        const Quaternionf q = curve.EvaluateClamp(t);
        // A unit quaternion about y holds the sine of half the angle turned. At 1 s of 4 the angle
        // is a quarter turn, half of it is 0.785, and y should be about 0.707.
        const float half = 3.14159265f * t / 4.0f;
        // Interpolated values need not have unit length between keys, so y is divided by the
        // magnitude before it is compared.
        EXPECT_NEAR(std::sin(half), q.y / Magnitude(q), 1e-3f) << t;
        EXPECT_NEAR(0.0f, q.x, 1e-6f) << t;
    }
    DestroySingleObject(clip);
    ClipSource bob;
    ASSERT_TRUE(ParseClipSource("bob \"\" 1 2 3 0.5 2\n", "b.txt", bob, &error)) << error;
    clip = Object::Produce<AnimationClip>();
    ASSERT_TRUE(FillClipFromSource(bob, *clip, &error)) << error;
    // The description gives a centre of (1, 2, 3), a height of 0.5 and a cycle of 2 seconds.
    // Halfway through, at 1 s, y is at its top of 2 + 0.5 = 2.5; at 0.5 s it has covered half the
    // height, 2.25. The x value stays at its centre throughout.
    EXPECT_NEAR(2.5f, clip->GetPositionCurves()[0].curve.EvaluateClamp(1.0f).y, 1e-5f);
    EXPECT_NEAR(2.25f, clip->GetPositionCurves()[0].curve.EvaluateClamp(0.5f).y, 1e-3f);
    EXPECT_EQ(1.0f, clip->GetPositionCurves()[0].curve.EvaluateClamp(0.7f).x);
    DestroySingleObject(clip);
}

// Takes clips through the whole path, from text file to bundle on disk to loaded object. A quoted
// clip= names a file, looked up beside the description, which is why the texts are written into
// the same folder; a bare word such as turn names a generated clip.
TEST(ClipSource, BundlesCarryClipsThatReadBackAsDescribed)
{
    TemporaryFolder folder;
    WriteText(folder, "walk.clip.txt", WalkText());
    std::string packed = WalkText();
    // Keeps the walk text up to its first "float" and puts the compressed statement in front. This
    // drops the float curve with its infinite slope, along with anything after it. The cut goes by
    // the bare word, so in the fixture the rotation and position curves must come before the first
    // place where "float" appears.
    packed = "compressed\n" + packed.substr(0, packed.find("float"));
    WriteText(folder, "packed.clip.txt", packed);
    const std::string description = WriteText(folder, "clips.bundle.txt",
                                              "file \"sharedassets0.assets\"\n"
                                              "object AnimationClip name=Walk clip=\"walk.clip.txt\"\n"
                                              "  m_Name = \"Walk\"\n"
                                              "object AnimationClip name=Packed clip=\"packed.clip.txt\"\n"
                                              "object AnimationClip name=Spin clip=turn\n"
                                              "  m_WrapMode = 4\n");
    BundleDescription bundle;
    std::string error;
    ASSERT_TRUE(ParseBundleDescriptionFile(description, bundle, &error)) << error;
    ASSERT_TRUE(BuildBundle(bundle, folder.Path() + "/out", &error)) << error;
    LoadedBundle loaded(folder.Path() + "/out/Data", { "sharedassets0.assets" });
    ASSERT_TRUE(loaded.IsOpen());
    // The descriptions give no id=, so the three clips are numbered 1 to 3 in the order of their
    // lines.
    AnimationClip* walk = loaded.Get<AnimationClip>("sharedassets0.assets", 1);
    AnimationClip* compressed = loaded.Get<AnimationClip>("sharedassets0.assets", 2);
    AnimationClip* spin = loaded.Get<AnimationClip>("sharedassets0.assets", 3);
    ASSERT_NE(nullptr, walk);
    ASSERT_NE(nullptr, compressed);
    ASSERT_NE(nullptr, spin);

    // The plain clip is its source, key for key.
    ClipSource source;
    ASSERT_TRUE(ReadClipSourceFile(kWalkPath, source, &error)) << error;
    EXPECT_STREQ("Walk", walk->GetName());
    EXPECT_EQ(30.0f, walk->GetSampleRate());
    EXPECT_EQ(Vector3f(0, 1, 0), walk->GetBounds().GetCenter());
    ASSERT_EQ(1u, walk->GetRotationCurves().size());
    const AnimationCurveQuat& hips = walk->GetRotationCurves()[0].curve;
    ASSERT_EQ(3, hips.GetKeyCount());
    // Exact equality holds because an uncompressed clip stores the same floats that were parsed
    // from the text.
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(source.curves[0].keys[k].value[c], hips.GetKey(k).value[c]);
    EXPECT_EQ(0.5f, walk->GetFloatCurves()[0].curve.GetKey(1).value);
    EXPECT_EQ(std::numeric_limits<float>::infinity(), walk->GetFloatCurves()[0].curve.GetKey(1).inSlope);
    ASSERT_EQ(2u, walk->GetEvents().size());
    // Index 1 here but 0 in the source: the bundle holds the events in time order.
    EXPECT_EQ("left foot", walk->GetEvents()[1].data);

    // The compressed one within the quantisation bounds.
    EXPECT_TRUE(compressed->GetCompressed());
    const AnimationCurveQuat& packedHips = compressed->GetRotationCurves()[0].curve;
    ASSERT_EQ(3, packedHips.GetKeyCount());
    for (int k = 0; k < 3; ++k)
    {
        // Key times are compared with a tolerance as well as the values, since compression may
        // shift both slightly. The number of keys must stay the same.
        EXPECT_NEAR(hips.GetKey(k).time, packedHips.GetKey(k).time, 0.01f);
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(hips.GetKey(k).value[c], packedHips.GetKey(k).value[c], 0.01f);
    }
    EXPECT_EQ(1u, compressed->GetPositionCurves().size());
    EXPECT_EQ(hips.GetKey(1).value.y, walk->GetRotationCurves()[0].curve.GetKey(1).value.y);

    // The generated turn, its wrap mode set as a field.
    EXPECT_EQ(4, spin->GetWrapMode());
    // Setting m_WrapMode replaces the generated clip's own wrap mode of 2 and leaves its 9 keys as
    // they were.
    EXPECT_EQ(9, spin->GetRotationCurves()[0].curve.GetKeyCount());
}

TEST(ClipSource, BuilderRefusals)
{
    TemporaryFolder folder;
    struct Case
    {
        const char* clip;
        // A std::string because the first case joins in the temporary folder's path, which is
        // known only at run time.
        std::string message;
    };
    const std::string file = folder.Path() + "/c.clip.txt";
    const Case cases[] = {
        // A text form refused names the description's line, then its own.
        { "spline \"A\"\n", "d.txt:2: " + file + ":1: 'spline' is no curve kind (rotation, position, scale or float) nor a statement "
                                   "(samplerate, wrapmode, bounds, compressed, event, turn, bob or pulse)" },
        { "float \"A\" 114 \"speed\"\n  0 1\n",
          "d.txt:2: the clip c.clip.txt: the float curve \"A\" speed (line 1) animates a script field, which needs its script "
          "asset; scripts set such curves" },
        { "float \"A\" 1 \"m_Layer\"\n  0 1\n",
          "d.txt:2: the clip c.clip.txt: the float curve \"A\" m_Layer (line 1) names class 1, which is no component class" },
        { "compressed\nrotation \"A\"\n  0 0 0 0 2\n",
          "d.txt:2: the clip c.clip.txt: the rotation curve \"A\" (line 2) has a key of length 2 at 0 s: a compressed clip "
          "holds unit rotations only" },
        { "compressed\nrotation \"A\"\n  0 0 0 0 1  0 0 0 0  inf 0 0 0\n  1 0 0 0 1\n",
          "d.txt:2: the clip c.clip.txt: the rotation curve \"A\" (line 2) has a stepped key at 0 s, which does not survive "
          "compression" },
    };
    for (const Case& test : cases)
    {
        WriteText(folder, "c.clip.txt", test.clip);
        const std::string error =
            BuildText("file \"sharedassets0.assets\"\nobject AnimationClip clip=\"c.clip.txt\"\n", nullptr, folder.Path() + "/d.txt");
        // The builder quotes the description's name as it was passed in, here with the folder in
        // front, so the folder is added to an expected message that starts with "d.txt".
        EXPECT_EQ(test.message.find("d.txt") == 0 ? folder.Path() + "/" + test.message : test.message, error) << test.clip;
    }
    // A generated clip needs no file, so the description's name can do without a folder here.
    EXPECT_EQ("d.txt:2: unknown generated clip 'spin' (turn, bob or pulse)",
              BuildText("file \"a\"\nobject AnimationClip clip=spin\n", nullptr, "d.txt"));
    // Options depend on the class: clip= is accepted for an AnimationClip, while a Mesh refuses it
    // and lists its own.
    EXPECT_EQ("d.txt:2: unknown object option 'clip' (name=, id=, mesh=, compression= or usage=)",
              BuildText("file \"a\"\nobject Mesh clip=turn\n", nullptr, "d.txt"));
}

// Keys at -0.5 and 0.5 are in rising order, so the parser accepts them, and the builder returns no
// error either. The engine's log message is the one sign of the negative time, and it must appear
// exactly once.
TEST(ClipSource, CompressedClipsReportNegativeTimesThroughTheEngine)
{
    TemporaryFolder folder;
    WriteText(folder, "early.clip.txt", "compressed\nrotation \"A\"\n  -0.5 0 0 0 1\n  0.5 0 0 0 1\n");
    // Has to exist before the build starts, or the message would be logged without being captured.
    LogCapture log;
    const std::string error = BuildText("file \"sharedassets0.assets\"\nobject AnimationClip clip=\"early.clip.txt\"\n  m_Name = \"Early\"\n",
                                        nullptr, folder.Path() + "/d.txt");
    EXPECT_EQ("", error);
    EXPECT_EQ(1u, log.CountContaining("Animation Clip Early contains negative time keys."));
}
