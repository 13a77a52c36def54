// Physics messages in the real player (PhysicsMessagesScene.bundle.txt):
// what the two probes on every receiver hear, step by step, on both
// graphics devices and in two runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Tests/Classes/Main/PlayerIMGUITestSupport.h"

namespace
{
// Runs a physics scene in the player and checks the message lines that its probes, A and B, write
// to the log. RunMessageScene plays the scene for a key, keeps the raw lines and has Parse turn
// them into Heard records, in log order, inside one MessageRun. The fixture's Run gives the tests
// that result as a const pointer, which they check for null before reading. The tests pick records
// by receiver, probe or message and compare steps, texts and contacts; some look at the raw lines,
// the player's output or a frame picture instead.
const char kPrefix[] = "PlayerMessage: ";
// The frame test reads the picture of frame 200, so the run must not be made shorter than that.
const int kFrames = 240;

// One logged message: "STEP OBJECT PROBE MESSAGE key=value ...".
struct Heard
{
    int step = 0;
    std::string object;
    std::string probe;
    std::string message;
    // Keyed by the part before the first '='; if a key comes twice in a line, the later value
    // replaces the earlier one.
    std::map<std::string, std::string> fields;
    // The inside of each bracketed group, without its brackets, in the order logged. Two sides of
    // a collision are compared index by index, so this order matters.
    std::vector<std::string> contacts;
    std::string text; // everything after the probe's tag
};

// The two lists can differ in length: logged holds all lines under the prefix, heard just those
// that Parse accepts.
struct MessageRun : IMGUISceneRun
{
    std::vector<std::string> logged;
    std::vector<Heard> heard;
};

// Returns false unless the line starts with a number followed by three words. A line such as
// "doomed kept after DestroyImmediate" is thus turned down and can be found in the raw log alone,
// while a probe's "ray" line passes as a message named "ray" without an "other" field.
bool Parse(const std::string& line, Heard& out)
{
    std::istringstream in(line);
    if (!(in >> out.step >> out.object >> out.probe >> out.message))
        return false;
    std::getline(in, out.text);
    // The message name goes back in front, so that comparing two texts compares the names as well
    // as the details.
    out.text = out.message + out.text;
    std::string rest = out.text.substr(out.message.size());
    size_t open;
    // Bracketed groups come out before the split into words: they hold blanks and key=value parts
    // of their own, which would otherwise land among the message's fields. Only the working copy
    // is cut; out.text keeps the groups.
    while ((open = rest.find('[')) != std::string::npos)
    {
        const size_t close = rest.find(']', open);
        out.contacts.push_back(rest.substr(open + 1, close - open - 1));
        rest.erase(open, close - open + 1);
    }
    std::istringstream words(rest);
    std::string word;
    while (words >> word)
    {
        const size_t equals = word.find('=');
        if (equals != std::string::npos)
            out.fields[word.substr(0, equals)] = word.substr(equals + 1);
    }
    return true;
}

void RunMessageScene(const PlayerTestFolder& folder, const std::string& key, MessageRun& out)
{
    // The key is the device, with a trailing "b" for a second run of it.
    RunPortraitScene(folder, "PhysicsMessagesScene.bundle.txt", key, kFrames, "", out);
    // A fatal assertion inside RunPortraitScene returns from that function alone, so the failure
    // has to be looked for here before the run's log is read.
    if (::testing::Test::HasFatalFailure())
        return;
    out.logged = LoggedAfterPrefix(out.run, kPrefix);
    for (const std::string& line : out.logged)
    {
        Heard h;
        if (Parse(line, h))
            out.heard.push_back(h);
    }
}

class PlayerPhysicsMessageTest : public ::testing::TestWithParam<const char*>
{
protected:
    // The suffix becomes part of the key: on device "2", Run() asks for "2" and Run("b") for "2b",
    // a separate run of the same scene.
    const MessageRun* Run(const std::string& suffix = "")
    {
        return RunOncePerDevice<MessageRun>(GetParam() + suffix, RunMessageScene);
    }
};

// "X,Y,Z" of float bits.
std::vector<float> Vector(const std::string& bits)
{
    std::vector<float> v;
    std::stringstream in(bits);
    std::string part;
    while (std::getline(in, part, ','))
        v.push_back(FloatFromBits(part));
    return v;
}

// The object's name in "Class:Name".
std::string ObjectOf(const std::string& named)
{
    const size_t colon = named.find(':');
    // "Rigidbody:Ball" gives "Ball"; a text without a colon, such as "null", comes back whole.
    return colon == std::string::npos ? named : named.substr(colon + 1);
}

// The objects expected to carry a Rigidbody. The mirror test takes the expected "rb" and "oc"
// values from this set, so it has to change along with the scene.
const std::set<std::string> kBodies = { "Lifter", "Base", "Ball", "Faller", "Doomed" };

bool IsCollision(const Heard& h)
{
    // Eleven characters are the length of "OnCollision", so Enter, Stay and Exit all match.
    return h.message.compare(0, 11, "OnCollision") == 0;
}

bool IsTrigger(const Heard& h)
{
    return h.message.compare(0, 9, "OnTrigger") == 0;
}

// The first probe's messages of one receiver about one other object.
std::vector<const Heard*> Between(const MessageRun& run, const std::string& receiver, const std::string& other)
{
    // The pointers lead into run.heard and hold as long as that run is alive and unchanged; log
    // order is kept. The "other" field is tested for first because at() throws on records without
    // one, such as the ray lines.
    std::vector<const Heard*> found;
    for (const Heard& h : run.heard)
        if (h.object == receiver && h.probe == "A" && h.fields.count("other") &&
            ObjectOf(h.fields.at("other")) == other)
            found.push_back(&h);
    return found;
}

TEST_P(PlayerPhysicsMessageTest, TwoRunsLogTheSameMessages)
{
    const MessageRun* run = Run();
    const MessageRun* again = Run("b");
    ASSERT_NE(nullptr, run);
    ASSERT_NE(nullptr, again);
    // Two empty or cut-off logs would also be equal, so a minimum size is asked for. The raw lines
    // are compared, which covers those that Parse turned down.
    EXPECT_LT(500u, run->logged.size());
    EXPECT_EQ(run->logged, again->logged);
}

TEST_P(PlayerPhysicsMessageTest, ALandingIsEnteredOnceStayedEveryStepAndLeftOnceAtLiftOff)
{
    const MessageRun* run = Run();
    ASSERT_NE(nullptr, run);
    // The same sequence must hold seen from either side, so the whole check runs once with each
    // object as the receiver.
    for (const auto& pair : { std::make_pair("Lifter", "Floor"), std::make_pair("Floor", "Lifter") })
    {
        SCOPED_TRACE(pair.first);
        std::vector<std::pair<int, std::string>> seen;
        for (const Heard* h : Between(*run, pair.first, pair.second))
            seen.push_back({ h->step, h->message });
        ASSERT_FALSE(seen.empty());
        // Enter, a Stay at every step, Exit the step after the lift, then
        // the second landing's Enter and Stays to the end.
        std::vector<std::string> enters, exits;
        int lastStay = 0;
        int firstEnter = -1, exitStep = -1, secondEnter = -1;
        for (const auto& s : seen)
        {
            if (s.second == "OnCollisionEnter")
                (firstEnter < 0 ? firstEnter : secondEnter) = s.first;
            else if (s.second == "OnCollisionExit")
            {
                EXPECT_EQ(-1, exitStep) << "a second Exit at " << s.first;
                exitStep = s.first;
            }
            else
            {
                const bool touching = (s.first >= firstEnter && exitStep < 0) || (secondEnter > 0 && s.first >= secondEnter);
                EXPECT_TRUE(touching) << "Stay at " << s.first;
                // The gap between the landings is excused just for a Stay in the second Enter's
                // own step. With the last Stay at 60 and the second Enter at 90, a Stay at 90
                // passes and the next must be at 91; a first Stay at 91 would be held against 61
                // and fail.
                if (lastStay > 0 && s.first != firstEnter && s.first != secondEnter)
                {
                    EXPECT_EQ(lastStay + 1, s.first) << "a step without Stay";
                }
                lastStay = s.first;
            }
        }
        EXPECT_LT(0, firstEnter);
        EXPECT_LE(60, exitStep);
        EXPECT_GE(62, exitStep);
        EXPECT_LT(exitStep, secondEnter);
        EXPECT_EQ(secondEnter > 0 ? 1 : 0, (int)std::count_if(seen.begin(), seen.end(), [&](const auto& s) {
                      return s.second == "OnCollisionEnter" && s.first == secondEnter;
                  }));
        EXPECT_EQ(2, (int)std::count_if(seen.begin(), seen.end(), [](const auto& s) { return s.second == "OnCollisionEnter"; }));
        // Stays run on to the last step.
        EXPECT_LT(150, lastStay);
    }
}

TEST_P(PlayerPhysicsMessageTest, BothProbesAreToldInOrderOneSideAfterTheOtherWithEqualButDistinctCollisions)
{
    const MessageRun* run = Run();
    ASSERT_NE(nullptr, run);
    // Other records, such as the rays cast inside a handler, are left out, because the checks
    // below rely on neighbouring positions in this list.
    std::vector<const Heard*> messages;
    for (const Heard& h : run->heard)
        if (IsCollision(h) || IsTrigger(h))
            messages.push_back(&h);
    int pairs = 0;
    for (size_t i = 0; i + 1 < messages.size(); ++i)
    {
        const Heard& a = *messages[i];
        if (a.probe != "A")
            continue;
        const Heard& b = *messages[i + 1];
        SCOPED_TRACE(std::to_string(a.step) + " " + a.object + " " + a.text);
        ASSERT_EQ(a.object, b.object);
        ASSERT_EQ("B", b.probe);
        ASSERT_EQ(a.step, b.step);
        std::string bText = b.text;
        if (IsCollision(b))
        {
            // A new Collision for each handler, with the same contents.
            EXPECT_NE(std::string::npos, bText.find(" same=0"));
            // Probe B's collision text ends in a "same=" part that A's lacks; it is cut off so
            // that the rest can be compared word for word.
            bText = bText.substr(0, bText.find(" same="));
        }
        EXPECT_EQ(a.text, bText);
        ++pairs;
        // The other side's two probes come right before or right after.
        const std::string other = ObjectOf(a.fields.at("other"));
        // One side fills two places, A then B. With Lifter at 0 and 1 and Floor at 2 and 3,
        // Lifter's A looks ahead to 2 and 3, and Floor's A looks back to 0 and 1.
        const auto otherSide = [&](size_t at) {
            return at < messages.size() && messages[at]->object == other && messages[at]->message == a.message &&
                   messages[at]->step == a.step && ObjectOf(messages[at]->fields.at("other")) == a.object;
        };
        EXPECT_TRUE((otherSide(i + 2) && otherSide(i + 3)) || (i >= 2 && otherSide(i - 2) && otherSide(i - 1)));
    }
    // Keeps the test from passing on a log with few or no pairs to check.
    EXPECT_LT(200, pairs);
}

TEST_P(PlayerPhysicsMessageTest, EachCollisionIsTheOtherSidesMirrored)
{
    const MessageRun* run = Run();
    ASSERT_NE(nullptr, run);
    // The key reads "12 OnCollisionStay Lifter>Floor"; swapping the two names gives the key of the
    // other side's record. Both sides are entries, so each pair is checked from both directions.
    std::map<std::string, const Heard*> byKey;
    for (const Heard& h : run->heard)
        if (IsCollision(h) && h.probe == "A")
            byKey[std::to_string(h.step) + " " + h.message + " " + h.object + ">" + ObjectOf(h.fields.at("other"))] = &h;
    int checked = 0;
    for (const auto& entry : byKey)
    {
        const Heard& mine = *entry.second;
        const std::string other = ObjectOf(mine.fields.at("other"));
        const auto found = byKey.find(std::to_string(mine.step) + " " + mine.message + " " + other + ">" + mine.object);
        ASSERT_NE(byKey.end(), found) << entry.first;
        const Heard& theirs = *found->second;
        SCOPED_TRACE(entry.first);
        // The other side's body, or its collider, by the body rule.
        const bool otherHasBody = kBodies.count(other) != 0;
        EXPECT_EQ(otherHasBody ? "Rigidbody:" + other : "null", mine.fields.at("rb"));
        EXPECT_EQ(other, mine.fields.at("go"));
        EXPECT_EQ(other, mine.fields.at("tr"));
        // A body is named by its Rigidbody, even though "oc" otherwise names a collider:
        // "Rigidbody:Ball", but "BoxCollider:Floor".
        EXPECT_EQ((otherHasBody ? "Rigidbody:" : other == "Floor" ? "BoxCollider:" : "Collider:") + other,
                  mine.fields.at("oc"));
        // Velocity relative to the receiver: the other's minus its own.
        const std::vector<float> rv = Vector(mine.fields.at("rv"));
        const std::vector<float> theirRv = Vector(theirs.fields.at("rv"));
        const std::vector<float> own = Vector(mine.fields.at("vel"));
        const std::vector<float> otherVel = Vector(theirs.fields.at("vel"));
        for (int i = 0; i < 3; ++i)
        {
            // The mirrored value must be the exact negative, while the difference of the logged
            // velocities gets a small tolerance for rounding. If Lifter falls at -3 onto a still
            // Floor, Lifter's record has 0 - (-3) = 3 and Floor's has -3.
            EXPECT_EQ(-rv[i], theirRv[i]) << i;
            EXPECT_NEAR(otherVel[i] - own[i], rv[i], 1e-4f) << i;
        }
        // The same points, normals turned, colliders swapped.
        ASSERT_EQ(mine.contacts.size(), theirs.contacts.size());
        for (size_t k = 0; k < mine.contacts.size(); ++k)
        {
            std::istringstream a(mine.contacts[k]), b(theirs.contacts[k]);
            std::string pa, na, ta, oa, pb, nb, tb, ob;
            a >> pa >> na >> ta >> oa;
            b >> pb >> nb >> tb >> ob;
            EXPECT_EQ(pa, pb);
            const std::vector<float> normalA = Vector(na.substr(2)), normalB = Vector(nb.substr(2));
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(-normalA[i], normalB[i]);
            // The first five characters are the word's label. My third word must name the same
            // collider as their fourth, and the other way round.
            EXPECT_EQ(ta.substr(5), ob.substr(5));
            EXPECT_EQ(oa.substr(5), tb.substr(5));
            EXPECT_EQ(mine.object, ObjectOf(ta.substr(5)));
        }
        ++checked;
    }
    EXPECT_LT(100, checked);
}

TEST_P(PlayerPhysicsMessageTest, TheTriggerIsEnteredStayedInAndLeftBothSidesToldOfTheOtherCollider)
{
    const MessageRun* run = Run();
    ASSERT_NE(nullptr, run);
    for (const auto& pair : { std::make_pair("Volume", "BoxCollider:Faller"), std::make_pair("Faller", "BoxCollider:Volume") })
    {
        SCOPED_TRACE(pair.first);
        std::vector<std::string> order;
        int previous = -1;
        for (const Heard& h : run->heard)
            if (h.object == pair.first && h.probe == "A" && IsTrigger(h))
            {
                EXPECT_EQ(pair.second, h.fields.at("other"));
                if (previous >= 0)
                {
                    // One message per step with no gaps: with Enter at step 20, the first Stay
                    // belongs to 21. A second message in the same step fails here too.
                    EXPECT_EQ(previous + 1, h.step);
                }
                previous = h.step;
                // Repeats in a row are folded, so Enter, Stay, Stay, Exit becomes three entries;
                // coming back into the trigger would add more and fail the comparison.
                if (order.empty() || order.back() != h.message)
                    order.push_back(h.message);
            }
        EXPECT_EQ((std::vector<std::string>{ "OnTriggerEnter", "OnTriggerStay", "OnTriggerExit" }), order);
    }
}

TEST_P(PlayerPhysicsMessageTest, TheSelfDestroyingBodyLeavesTheFloorToldAndIsNeverNamedAgain)
{
    const MessageRun* run = Run();
    ASSERT_NE(nullptr, run);
    int landed = -1;
    for (const Heard& h : run->heard)
        if (h.object == "Doomed" && h.message == "OnCollisionEnter" && landed < 0)
            landed = h.step;
    ASSERT_LT(0, landed);
    // The floor hears of the landing in the same step, from both probes.
    int floorTold = 0;
    // Between keeps probe A's records, so a single landing counts once here.
    for (const Heard* h : Between(*run, "Floor", "Doomed"))
        floorTold += h->step == landed && h->message == "OnCollisionEnter";
    EXPECT_EQ(1, floorTold);
    // Messages of the landing step itself may still name the body; the ban starts one step later.
    // The text includes the contacts and the names found by rays, so those are searched as well.
    for (const Heard& h : run->heard)
        if (h.step > landed)
        {
            EXPECT_EQ(std::string::npos, (h.object + " " + h.text).find("Doomed")) << h.step << " " << h.text;
        }
    // Its immediate destruction was refused while the dispatch ran.
    EXPECT_NE(run->logged.end(), std::find(run->logged.begin(), run->logged.end(), "doomed kept after DestroyImmediate"));
    int refusals = 0;
    for (const std::string& line : run->run.OutLines())
        refusals += line.find("Destroying object immediately is not permitted during physics trigger and contact "
                              "callbacks") != std::string::npos;
    EXPECT_EQ(1, refusals);
}

TEST_P(PlayerPhysicsMessageTest, ARayCastInsideAHandlerFindsTheBodyOnTheFloor)
{
    const MessageRun* run = Run();
    ASSERT_NE(nullptr, run);
    std::set<std::string> rays;
    for (const std::string& line : run->logged)
    {
        const size_t at = line.find(" Floor A ray ");
        // Thirteen is the length of the searched text, which leaves just the names the ray found.
        // The set folds rays that found the same names in the same order.
        if (at != std::string::npos)
            rays.insert(line.substr(at + 13));
    }
    // Each landing body is found above the floor, with what stands in line
    // with it (the ball on the base, the trigger over the faller).
    for (const char* body : { "Lifter", "Base", "Doomed", "Faller" })
    {
        bool found = false;
        for (const std::string& r : rays)
        {
            std::set<std::string> names;
            std::istringstream in(r);
            std::string name;
            while (in >> name)
                names.insert(name);
            // Both names have to come from one ray; finding the body in one and the floor in
            // another does not count.
            found = found || (names.count(body) && names.count("Floor"));
        }
        EXPECT_TRUE(found) << body;
    }
}

TEST_P(PlayerPhysicsMessageTest, TheFramesShowTheDoomedBodyBeforeItLandsAndNeverAfter)
{
    const MessageRun* run = Run();
    ASSERT_NE(nullptr, run);
    // Counts over the whole picture, so the body's position need not be worked out; the tolerance
    // of 24 a channel allows for shading and rounding in the frame.
    const auto magentaPixels = [](const PNGTestImage& image) {
        int count = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                count += Near(At(image, x, y), { 255, 0, 255 }, { 24, 24, 24 });
        return count;
    };
    EXPECT_LT(50, magentaPixels(LoggedFrameImage(*run, 1)));
    EXPECT_EQ(0, magentaPixels(LoggedFrameImage(*run, 200)));
}

// The values are the devices and also the start of the run keys. No name function is given, so the
// test names end in the index: /0 for "2" and /1 for "1".
INSTANTIATE_TEST_SUITE_P(BothDevices, PlayerPhysicsMessageTest, ::testing::Values("2", "1"));
} // namespace
