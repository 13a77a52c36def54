// The touch-point tool (Tools/TouchPoints) on the bundle of
// TouchPointsScene.bundle.txt: the points it prints for named objects, board
// cells, placements, world points and objects of a prefab cloned at a pose
// against the pinhole projection of the scene's camera
// worked out here, what it refuses, and a landscape player run whose taps at
// the printed points meet the named objects.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Tests/Classes/Main/PlayerTestSupport.h"

namespace
{
const int kWidth = 480, kHeight = 320;

std::string ToolPath()
{
    return ZORVA_TOUCHPOINTS_PROGRAM;
}

// The fixture's bundle, built once for the program.
const std::string& FixtureBundle()
{
    static PlayerTestFolder folder;
    static std::string bundle;
    static std::string error = "not built";
    if (bundle.empty())
    {
        bundle = folder.Sub("Bundle");
        error = BuildPlayerBundle({ "LandscapePlayer.bundle.txt", "SettingsManagers.bundle.txt", "Managers.bundle.txt",
                                    "TouchPointsScene.bundle.txt" },
                                  bundle);
    }
    EXPECT_EQ("", error);
    return bundle;
}

ChildResult RunTool(const std::vector<std::string>& arguments)
{
    return RunChildProcess(ToolPath(), arguments, {}, kPlayerRunTimeLimitMilliseconds);
}

std::vector<std::string> SceneArguments(int scene, const std::vector<std::string>& rest)
{
    std::vector<std::string> arguments = { "--bundle", FixtureBundle(), "--scene", std::to_string(scene), "--screen",
                                           std::to_string(kWidth) + "x" + std::to_string(kHeight) };
    arguments.insert(arguments.end(), rest.begin(), rest.end());
    return arguments;
}

// A pinhole camera as the fixture places it: its position, a turn of 0 or
// 180 degrees about its line of sight (+z), its vertical view in degrees.
struct Pinhole
{
    double x, y, z;
    bool turned;
    double fov;
};
const Pinhole kMainCamera = { 1, -0.5, -25, true, 55 };
const Pinhole kLevelCamera = { 0, 0, -10, false, 60 };
const Pinhole kSpareCamera = { 5, 5, -10, false, 60 };

// The touch point, from the top left of the landscape screen, of a world point.
void Project(const Pinhole& camera, double x, double y, double z, double& px, double& py)
{
    const double kPi = 3.14159265358979323846;
    const double tanHalf = std::tan(camera.fov * kPi / 360.0);
    const double sign = camera.turned ? -1.0 : 1.0;
    const double dx = sign * (x - camera.x), dy = sign * (y - camera.y), dz = z - camera.z;
    px = kWidth * 0.5 * (1.0 + dx / dz / (tanHalf * kWidth / kHeight));
    py = kHeight - kHeight * 0.5 * (1.0 + dy / dz / tanHalf);
}

// The board's cell centres as the game lays them out: 1.335 by 1.727, from
// (-13.36, -12.95), on the plane z = 2.6.
void CellCentre(int column, int row, double& x, double& y)
{
    x = (column + 0.5) * 1.335 - 13.36;
    y = (row + 0.5) * 1.727 - 12.95;
}

struct PointCase
{
    int scene;
    std::vector<std::string> arguments;
    Pinhole camera;
    // The world point.
    double x, y, z;
};

std::vector<PointCase> PointCases()
{
    std::vector<PointCase> cases = {
        { 0, { "object", "Left Post" }, kMainCamera, -5, 2, 0 },
        { 0, { "object", "Far Post" }, kMainCamera, 7, -5, 12 },
        // Through its parent: (2, -3, 1) + 2 * (1, 1, 0).
        { 0, { "object", "Lamp" }, kMainCamera, 4, -1, 1 },
        { 0, { "object", "Stand/Lamp" }, kMainCamera, 4, -1, 1 },
        { 0, { "object", "/Stand/Lamp" }, kMainCamera, 4, -1, 1 },
        // Shared names, told apart by the hierarchy.
        { 0, { "object", "/Sign" }, kMainCamera, -3, -3, 0 },
        { 0, { "object", "Sign/Sign" }, kMainCamera, -3, -3, -0.5 },
        { 1, { "--camera", "Level Camera", "object", "Beacon" }, kLevelCamera, 3, 2, 0 },
        { 1, { "--camera", "Spare Camera", "object", "Beacon" }, kSpareCamera, 3, 2, 0 },
    };
    // Cells at the board's corners and middle; a placement drags to the
    // cell one row below its target; another board depth.
    const int cells[][2] = { { 0, 0 }, { 19, 0 }, { 0, 14 }, { 19, 14 }, { 10, 7 } };
    for (const auto& cell : cells)
    {
        double x, y;
        CellCentre(cell[0], cell[1], x, y);
        cases.push_back({ 0, { "cell", std::to_string(cell[0]), std::to_string(cell[1]) }, kMainCamera, x, y, 2.6 });
        if (cell[1] > 0)
        {
            CellCentre(cell[0], cell[1] - 1, x, y);
            cases.push_back({ 0, { "place", std::to_string(cell[0]), std::to_string(cell[1]) }, kMainCamera, x, y, 2.6 });
        }
    }
    double x, y;
    CellCentre(3, 4, x, y);
    cases.push_back({ 0, { "--depth", "-4", "cell", "3", "4" }, kMainCamera, x, y, -4 });
    // A world point; the prefab's knob, 4 units up a clone's y axis
    // (through the lid's quarter turn and the crate's scale), with the clone
    // turned about z, about x, and about z then y (Euler angles apply z,
    // then x, then y); the crate's own pose in the file does not count.
    cases.push_back({ 0, { "world", "3", "-2", "1" }, kMainCamera, 3, -2, 1 });
    cases.push_back({ 0, { "prefab", "Crate", "4", "-1", "2", "0", "0", "0" }, kMainCamera, 4, -1, 2 });
    cases.push_back({ 0, { "prefab", "Crate/Lid/Knob", "1", "2", "3", "0", "0", "180" }, kMainCamera, 1, -2, 3 });
    cases.push_back({ 0, { "prefab", "Crate/Lid/Knob", "0", "0", "5", "90", "0", "0" }, kMainCamera, 0, 0, 9 });
    cases.push_back({ 0, { "prefab", "Crate/Lid/Knob", "2", "2", "0", "0", "90", "90" }, kMainCamera, 2, 2, 4 });
    // Placed as the palette leaves a board object: the cell's centre on the
    // board, turned half round z.
    cases.push_back({ 0, { "placed", "Crate/Lid/Knob", "3", "4" }, kMainCamera, x, y - 4, 2.6 });
    cases.push_back({ 0, { "--depth", "-4", "placed", "Crate/Lid/Knob", "3", "4" }, kMainCamera, x, y - 4, -4 });
    return cases;
}

bool ReadPoints(const std::string& text, std::vector<double>& values)
{
    std::istringstream in(text);
    double v;
    while (in >> v)
        values.push_back(v);
    return in.eof();
}

TEST(TouchPointTool, PrintsThePointsOfTheCameraProjectionFromTheTopLeftOfTheLandscapeScreen)
{
    ASSERT_FALSE(ToolPath().empty());
    for (const PointCase& c : PointCases())
    {
        const std::vector<std::string> arguments = SceneArguments(c.scene, c.arguments);
        std::string shown;
        for (const std::string& a : c.arguments)
            shown += a + " ";
        const ChildResult run = RunTool(arguments);
        ASSERT_TRUE(run.exited) << shown;
        EXPECT_EQ(0, run.exitCode) << shown << run.err;
        std::vector<double> values;
        ASSERT_TRUE(ReadPoints(run.out, values)) << shown << run.out;
        ASSERT_EQ(2u, values.size()) << shown << run.out;
        double px, py;
        Project(c.camera, c.x, c.y, c.z, px, py);
        EXPECT_NEAR(px, values[0], 0.02) << shown;
        EXPECT_NEAR(py, values[1], 0.02) << shown;
    }
}

TEST(TouchPointTool, AnswersEveryRequestOfOneRunInOrder)
{
    const ChildResult run = RunTool(SceneArguments(0, { "object", "Lamp", "cell", "0", "0", "object", "Left Post" }));
    ASSERT_TRUE(run.exited);
    ASSERT_EQ(0, run.exitCode) << run.err;
    std::vector<double> values;
    ASSERT_TRUE(ReadPoints(run.out, values));
    ASSERT_EQ(6u, values.size()) << run.out;
    double expected[6], x, y;
    Project(kMainCamera, 4, -1, 1, expected[0], expected[1]);
    CellCentre(0, 0, x, y);
    Project(kMainCamera, x, y, 2.6, expected[2], expected[3]);
    Project(kMainCamera, -5, 2, 0, expected[4], expected[5]);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(expected[i], values[i], 0.02) << i;
}

TEST(TouchPointTool, RefusesWhatNoTouchCanReachWithItsReasonAndPrintsNoPoint)
{
    struct Case
    {
        int scene;
        std::vector<std::string> arguments;
        int exitCode;
        std::string reason;
    };
    const std::vector<Case> cases = {
        { 0, { "object", "Twin" }, 1, "\"Twin\": 2 objects of that name" },
        { 0, { "object", "Sign" }, 1, "\"Sign\": 2 objects of that name" },
        { 0, { "object", "/Lamp" }, 1, "\"/Lamp\": no object of that name" },
        { 0, { "object", "Stand/Sign" }, 1, "\"Stand/Sign\": no object of that name" },
        { 0, { "object", "Nobody" }, 1, "\"Nobody\": no object of that name" },
        { 0, { "object", "Behind" }, 1, "\"Behind\": behind the camera" },
        { 0, { "object", "Aside" }, 1, "\"Aside\": off the screen at" },
        { 0, { "cell", "60", "0" }, 1, "cell 60 0: off the screen at" },
        // A later request's fault stops the run before any point is printed.
        { 0, { "object", "Lamp", "object", "Twin" }, 1, "\"Twin\": 2 objects of that name" },
        { 1, { "object", "Beacon" }, 1, "scene 1 has 2 cameras: name one with --camera" },
        { 1, { "--camera", "Main Camera", "object", "Beacon" }, 1, "scene 1 has no camera named \"Main Camera\"" },
        { 2, { "object", "Beacon" }, 1, "the bundle has no scene 2" },
        { 0, { "cell", "1" }, 2, "\"cell\" needs a column and a row (whole numbers)" },
        { 0, { "place", "1", "x" }, 2, "\"place\" needs a column and a row (whole numbers)" },
        { 0, { "tap", "1", "2" }, 2, "unknown request \"tap\"" },
        { 0, { "object" }, 2, "\"object\" needs a name" },
        // Prefabs are found among the shared assets' objects from their top,
        // the scene's objects among the scene's.
        { 0, { "prefab", "Nobody", "0", "0", "0", "0", "0", "0" }, 1, "prefab \"Nobody\": no object of that name" },
        { 0, { "prefab", "Lid/Knob", "0", "0", "0", "0", "0", "0" }, 1, "prefab \"Lid/Knob\": no object of that name" },
        { 0, { "prefab", "Left Post", "0", "0", "0", "0", "0", "0" }, 1, "prefab \"Left Post\": no object of that name" },
        { 0, { "object", "Crate" }, 1, "\"Crate\": no object of that name" },
        { 0, { "prefab", "Crate", "60", "0", "0", "0", "0", "0" }, 1, "prefab \"Crate\": off the screen at" },
        { 0, { "prefab", "Crate/Lid/Knob", "1", "2", "3", "0", "0" }, 2, "\"prefab\" needs a path from the prefab's top object" },
        { 0, { "prefab", "/Crate", "1", "2", "3", "0", "0", "0" }, 2, "\"prefab\" needs a path from the prefab's top object" },
        { 0, { "placed", "Crate", "1" }, 2, "\"placed\" needs a path from the prefab's top object" },
        { 0, { "world", "1", "x", "2" }, 2, "\"world\" needs X Y Z (numbers)" },
        { 0, { "world", "1", "2", "nan" }, 2, "\"world\" needs X Y Z (numbers)" },
    };
    for (const Case& c : cases)
    {
        const ChildResult run = RunTool(SceneArguments(c.scene, c.arguments));
        ASSERT_TRUE(run.exited) << c.reason;
        EXPECT_EQ(c.exitCode, run.exitCode) << c.reason << "\n" << run.out << run.err;
        EXPECT_NE(std::string::npos, run.err.find(c.reason)) << run.err;
        EXPECT_EQ("", run.out) << c.reason;
    }
    // A portrait screen is not the player's landscape view.
    const ChildResult portrait = RunTool({ "--bundle", FixtureBundle(), "--scene", "0", "--screen", "320x480", "object", "Lamp" });
    EXPECT_EQ(1, portrait.exitCode);
    EXPECT_NE(std::string::npos, portrait.err.find("the screen must be landscape")) << portrait.err;
    EXPECT_EQ("", portrait.out);
}

// A run of the landscape player that taps each named box at its printed
// point: the probe's ray from each tap meets that box and no other.
TEST(TouchPointTool, TapsAtThePrintedPointsMeetTheNamedObjectsInThePlayer)
{
    const std::vector<std::string> names = { "Left Post", "Far Post", "Lamp", "Sign" };
    std::vector<std::string> requests;
    for (const std::string& name : names)
        requests.insert(requests.end(), { "object", name == "Sign" ? "/Sign" : name });
    const ChildResult points = RunTool(SceneArguments(0, requests));
    ASSERT_EQ(0, points.exitCode) << points.err;
    std::vector<double> values;
    ASSERT_TRUE(ReadPoints(points.out, values));
    ASSERT_EQ(2 * names.size(), values.size()) << points.out;

    PlayerTestFolder folder;
    const std::string events = folder.Sub("taps.txt");
    {
        std::ofstream script(events);
        for (size_t i = 0; i < names.size(); ++i)
        {
            const double t = 0.5 + 0.5 * (double)i;
            script << t << " touch began 0 " << values[2 * i] << " " << values[2 * i + 1] << "\n"
                   << t + 0.1 << " touch ended 0\n";
        }
    }
    const PlayerRun run = RunPlayer({ "--bundle", FixtureBundle(), "--home", folder.Sub("Home"), "--frames", "90",
                                      "--events", events });
    ASSERT_TRUE(run.exited) << run.Describe();
    ASSERT_EQ(0, run.exitCode) << run.Describe();
    std::vector<std::vector<std::string> > hits;
    for (const std::string& line : LoggedAfterPrefix(run, "PlayerPhysicsTap: "))
    {
        if (line.compare(0, 4, "tap ") == 0)
            hits.emplace_back();
        else if (line.compare(0, 4, "hit ") == 0 && !hits.empty())
        {
            // "hit <name> <distance bits>": the name may hold blanks.
            const std::string rest = line.substr(4);
            hits.back().push_back(rest.substr(0, rest.rfind(' ')));
        }
    }
    ASSERT_EQ(names.size(), hits.size()) << run.Describe();
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(std::vector<std::string>{ names[i] }, hits[i]) << names[i];
}
}
