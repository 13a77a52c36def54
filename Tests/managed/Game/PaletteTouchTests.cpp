// The build palette on the simulated device: a press on an item, a drag of
// its preview over the board's surface snapped one row above the touched
// cell, tinted and sounding only on a change of cell, and the release that
// throws an invalid preview away; an item beyond the money is never
// dragged (Tests/Managed/Game/BoardTapScene.cs).
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Tests/Support/AudioAnalysis.h"
#include "Tests/managed/Game/BoardTapTest.h"

namespace
{
using namespace boardtap;

const bool gEnvironment = AddGameScriptTestEnvironment();

std::string Scene(const char* method, const std::string& argument)
{
    return CallGameScript("BoardTapScene", method, argument);
}

// The snapped place of a board point, as the grid's formula and the
// palette's rule give it: the cell in double then float, the column's left
// edge plus half a cell, the row above plus half a cell.
void Snapped(float x, float y, float& sx, float& sy)
{
    const double cx = std::floor((double)(float)(((double)x + (double)13.36f) / (double)1.335f));
    const double cy = std::floor((double)(float)(((double)y + (double)12.95f) / (double)1.727f));
    sx = (float)(-(double)13.36f + cx * (double)1.335f + (double)(float)((double)1.335f / 2.0));
    sy = (float)(-(double)12.95f + (cy + 1.0) * (double)1.727f + (double)(float)((double)1.727f / 2.0));
}

class PaletteTouchTest : public BoardTapTest
{
protected:
    void TearDown() override
    {
        BoardTapTest::TearDown();
        if (m_Clip != nullptr)
            DestroySingleObject(m_Clip);
    }

    FrameTouches ToCell(int column, int row, TouchPhase phase = kTouchPhaseMoved, float nudge = 0)
    {
        const std::vector<float> p = ProbeFloats(Scene("ScreenPoint", std::to_string(column) + " " + std::to_string(row)));
        EXPECT_EQ(2u, p.size());
        return { Finger(0, phase, p[0] + nudge, p[1] + nudge) };
    }

    void UseSnapClip()
    {
        m_Clip = Object::Produce<AudioClip>();
        m_Clip->Reset();
        const std::vector<uint8_t> bytes = audiotest::MakeWav(std::vector<float>(480, 0.25f), 1, 48000);
        m_Clip->InitFromMemory(bytes.data(), (uint32_t)bytes.size(), false, false, 0, false, 20, 0);
        MonoClass* klass = GetMonoManager().FindClassInAssemblies("", "BoardTapScene");
        ASSERT_NE(nullptr, klass);
        MonoMethod* method = mono_class_get_method_from_name(klass, "UseSnapClip", 1);
        ASSERT_NE(nullptr, method);
        void* args[] = { ObjectToScriptingWrapper(m_Clip) };
        MonoObject* exception = nullptr;
        mono_runtime_invoke(method, nullptr, args, &exception);
        ASSERT_EQ(nullptr, exception);
    }

    // One frame after its touches; the snap sounds it played.
    int FrameWithSounds(const FrameTouches& touches)
    {
        if (!touches.empty())
            Report(touches, 1.0 + (double)m_Frame * kFrameStep);
        ++m_Frame;
        AudioKitRecordCalls(true);
        AudioKitTakeCalls();
        DeviceFrame();
        int plays = 0;
        for (const std::string& call : AudioKitTakeCalls())
            plays += call.find("playSound") != std::string::npos;
        AudioKitRecordCalls(false);
        return plays;
    }

    // The preview's place against the snap of the item's last board hit.
    void ExpectSnappedToTheLastBoardHit(const std::string& preview)
    {
        const std::vector<float> hit = ProbeFloats(Scene("BoardHit", "ItemBolt"));
        ASSERT_EQ(2u, hit.size());
        float sx, sy;
        Snapped(hit[0], hit[1], sx, sy);
        const std::vector<float> p = ProbeFloats(preview);
        ASSERT_GE(p.size(), 3u) << preview;
        EXPECT_EQ(sx, p[0]) << preview;
        EXPECT_EQ(sy, p[1]) << preview;
        EXPECT_EQ(2.6f, p[2]) << preview;
    }

    AudioClip* m_Clip = nullptr;
    int m_Frame = 0;
};

TEST_F(PaletteTouchTest, TheDragSnapsOneRowAboveTheTouchedCellAndRetintsAndSoundsOnlyOnAChangeOfCell)
{
    Build("camera; controller; board; ItemBolt 0 0 0 BuildPaletteItem");
    UseSnapClip();
    ASSERT_EQ("", Scene("SetFunds", "150"));
    EXPECT_EQ(0, FrameWithSounds(Down()));
    EXPECT_EQ("-1 idle highlight False", Scene("Probe", "palette ItemBolt"));
    // The item is taken in the next frame, and the same ray meets the
    // board behind it: the preview snaps there at once.
    EXPECT_EQ(1, FrameWithSounds({}));
    EXPECT_EQ("11 dragging highlight True", Scene("Probe", "palette ItemBolt"));
    std::string preview = Scene("Probe", "preview 11");
    ExpectSnappedToTheLastBoardHit(preview);
    // The preview takes its kind only when it is placed.
    EXPECT_NE(std::string::npos, preview.find(" green 100 kind 0 0")) << preview;
    EXPECT_EQ(1, FrameWithSounds(ToCell(8, 5)));
    preview = Scene("Probe", "preview 11");
    ExpectSnappedToTheLastBoardHit(preview);
    EXPECT_NE(std::string::npos, preview.find(" green 100 ")) << preview;
    // The cell is taken meanwhile; a move inside it neither sounds nor
    // tints again.
    ASSERT_EQ("", Scene("BlockCell", "8 6"));
    EXPECT_EQ(0, FrameWithSounds(ToCell(8, 5, kTouchPhaseMoved, 3)));
    EXPECT_EQ(preview, Scene("Probe", "preview 11"));
    EXPECT_EQ(1, FrameWithSounds(ToCell(11, 5)));
    preview = Scene("Probe", "preview 11");
    ExpectSnappedToTheLastBoardHit(preview);
    EXPECT_NE(std::string::npos, preview.find(" green ")) << preview;
    EXPECT_EQ(1, FrameWithSounds(ToCell(8, 5)));
    preview = Scene("Probe", "preview 11");
    ExpectSnappedToTheLastBoardHit(preview);
    EXPECT_NE(std::string::npos, preview.find(" red ")) << preview;
    // Released over the taken cell: thrown away, nothing charged.
    EXPECT_EQ(0, FrameWithSounds(ToCell(8, 5, kTouchPhaseEnded)));
    EXPECT_EQ("-1 idle highlight False", Scene("Probe", "palette ItemBolt").replace(0, 2, "-1"));
    EXPECT_EQ("none 0", Scene("Probe", "preview 11"));
    EXPECT_EQ("", Scene("Probe", "events"));
}

TEST_F(PaletteTouchTest, AReleaseOverTheCellThatClosesTheRoutePlacesNothingAndChargesNothing)
{
    Build("camera; controller; board; ItemBolt 0 0 0 BuildPaletteItem");
    ASSERT_EQ("", Scene("SetFunds", "100"));
    ASSERT_EQ("", Scene("WallWithGap", "7"));
    std::vector<FrameTouches> frames = { Down(), {}, ToCell(10, 6), {} };
    Timeline(frames, "palette ItemBolt");
    const std::string preview = Scene("Probe", "preview 11");
    ExpectSnappedToTheLastBoardHit(preview);
    EXPECT_NE(std::string::npos, preview.find(" red ")) << "the gap would close the route: " << preview;
    EXPECT_EQ("1:none 0", Timeline({ ToCell(10, 6, kTouchPhaseEnded), {} }, "preview 11"));
    EXPECT_EQ("", Scene("Probe", "events"));
    EXPECT_EQ("False", Scene("CellBlocked", "10 7"));
    EXPECT_EQ("11 idle highlight False", Scene("Probe", "palette ItemBolt"));
}

TEST_F(PaletteTouchTest, AnItemBeyondTheMoneyIsNeverDraggedAndItsReleaseOnlyHidesTheHighlight)
{
    Build("camera; controller; board; ItemBolt 0 0 0 BuildPaletteItem");
    ASSERT_EQ("", Scene("SetFunds", "99"));
    EXPECT_EQ("2:11 dragging highlight False 5:11 idle highlight False",
              Timeline({ Down(), {}, ToCell(8, 5), ToCell(9, 5), ToCell(9, 5, kTouchPhaseEnded), {} }, "palette ItemBolt"));
    EXPECT_EQ("none 0", Scene("Probe", "preview 11"));
}

TEST_F(PaletteTouchTest, NothingIsTakenOrDraggedWhileTheGameIsPaused)
{
    Build("camera; controller; board; ItemBolt 0 0 0 BuildPaletteItem");
    ASSERT_EQ("", Scene("SetFunds", "1000"));
    ASSERT_EQ("", Scene("SetPaused", "1"));
    EXPECT_EQ("", Timeline({ Down(), {}, ToCell(8, 5), ToCell(8, 5, kTouchPhaseEnded), {} }, "palette ItemBolt"));
    EXPECT_EQ("none 0", Scene("Probe", "preview 11"));
}

TEST_F(PaletteTouchTest, APressOffEveryItemSelectsNothingAndMakesNoPreview)
{
    Build("camera; controller; board; ItemBolt 0 0 0 BuildPaletteItem");
    ASSERT_EQ("", Scene("SetFunds", "1000"));
    const FrameTouches down = ToCell(8, 5, kTouchPhaseBegan);
    EXPECT_EQ("2:-1 dragging highlight False 4:-1 idle highlight False",
              Timeline({ down, {}, ToCell(9, 5), ToCell(9, 5, kTouchPhaseEnded), {} }, "palette ItemBolt"));
    EXPECT_EQ("none 0", Scene("Probe", "preview 11"));
}

// A valid release: the preview becomes a unit of the item's kind in its
// cell, paid from this wave's money only, announced as placed (its cell
// already taken by the grid, the old route still stored), then the route
// found again and the board change announced.
TEST_F(PaletteTouchTest, AValidReleasePlacesPaysAndAnnouncesAroundTheNewRoute)
{
    Build("camera; controller; board; ItemBolt 0 0 0 BuildPaletteItem");
    ASSERT_EQ("", Scene("SetFunds", "100"));
    ASSERT_EQ("", Scene("RememberRoute", ""));
    std::vector<FrameTouches> frames = { Down(), {}, ToCell(10, 6) };
    Timeline(frames, "none");
    const std::string before = Scene("Probe", "preview 11");
    ExpectSnappedToTheLastBoardHit(before);
    EXPECT_NE(std::string::npos, before.find(" green 100 ")) << before;
    EXPECT_EQ("1:11 idle highlight False", Timeline({ ToCell(10, 6, kTouchPhaseEnded), {} }, "palette ItemBolt"));
    EXPECT_EQ("1 11 taken old route|4 11 taken new route money 100 -100", Scene("Placement", ""));
    const std::string placed = Scene("Probe", "preview 11");
    EXPECT_EQ(before.substr(0, before.find(" green")), placed.substr(0, placed.find(" green"))) << "it stays where it was shown";
    EXPECT_NE(std::string::npos, placed.find(" green 000 kind 11 -100")) << "its markers hidden: " << placed;
    EXPECT_EQ("True", Scene("CellBlocked", "10 7"));
    // The next drag makes a new preview.
    ASSERT_EQ("", Scene("SetFunds", "300"));
    Timeline({ Down(), {}, ToCell(11, 6), ToCell(11, 6, kTouchPhaseEnded), {} }, "none");
    EXPECT_EQ("True", Scene("CellBlocked", "11 7"));
}

// Two items on one ray: every item takes the first hit named like an item,
// in the order the physics query gave it, and only that item's own script
// drags.
TEST_F(PaletteTouchTest, WhereTwoItemsOverlapTheFirstItemHitIsTakenByAllAndDraggedByItsOwnScriptOnly)
{
    Build("camera; controller; board; ItemBolt 0 0 0 BuildPaletteItem; ItemRocket 0 0 1 BuildPaletteItem");
    ASSERT_EQ("", Scene("SetFunds", "1000"));
    Timeline({ Down(), {} }, "none");
    const std::string first = Scene("FirstItemHit", "ItemBolt");
    ASSERT_TRUE(first == "ItemBolt" || first == "ItemRocket") << first;
    EXPECT_EQ(first, Scene("FirstItemHit", "ItemRocket")) << "both items cast the same ray in the same frame";
    const std::string code = first == "ItemBolt" ? "11" : "16";
    const std::string other = first == "ItemBolt" ? "16" : "11";
    EXPECT_EQ(code + " dragging highlight True", Scene("Probe", "palette ItemBolt"));
    EXPECT_EQ(code + " dragging highlight True", Scene("Probe", "palette ItemRocket"));
    EXPECT_EQ("none 0", Scene("Probe", "preview " + other));
    EXPECT_NE(std::string::npos, Scene("Probe", "preview " + code).find(" green ")) << Scene("Probe", "preview " + code);
}
}
