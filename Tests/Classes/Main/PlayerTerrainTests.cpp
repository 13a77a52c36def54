// A terrain level in the real player on both devices
// (Tests/Fixtures/Player/TerrainScene.bundle.txt, with the terrain engine's
// shaders): what its script logs of the active terrain, the heights, rays
// and the rolling ball, and what the frames show at the projections of
// terrain points worked out here from the height function and the camera:
// terrain below the ridge and the clear colour above it, splat layers near
// and the base map far, details only within their distance, mesh trees
// near and billboards far, the wind's sway until it is switched off, a
// tree and a hill added by the script, and a camera that leaves the
// terrain's layer out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Tests/Classes/Main/PlayerIMGUITestSupport.h"

namespace
{
const char kPrefix[] = "PlayerTerrain: ";
const int kWidth = 320, kHeight = 480;
const int kFrames = 150;
// The script's own frames (PlayerTerrainProbe), and frames before them.
const int kWindOffFrame = 40, kTreeFrame = 60, kHillFrame = 80;
const int kLookFrame = 30;
const double kPi = 3.14159265358979323846;

// The terrain: origin x, size, heightmap resolution and the waves.
const double kOriginX = -60, kSizeX = 120, kSizeY = 12, kSizeZ = 120;
const int kResolution = 65;
const double kDetailDistance = 25, kBaseMapDistance = 40, kBillboardStart = 50;
// A detail patch is 15 m square and drawn whole when any of it is near.
const double kDetailPatchDiagonal = 15 * 1.41421356;

const RGB kClear = { 51, 102, 153 };
const RGB kCornerClear = { 255, 255, 0 };
// The bottom-left quarter of the screen's sides.
const int kCornerWidth = kWidth / 4, kCornerHeight = kHeight / 4;

struct Point
{
    double x, y, z;
};

// The heightmap's sample (i across x, j across z) of the level's waves.
double Sample(int i, int j)
{
    const double u = double(i) / (kResolution - 1), v = double(j) / (kResolution - 1);
    return kSizeY * (0.3 + 0.2 * std::sin(4 * kPi * u) * std::cos(4 * kPi * v));
}

// The terrain's height at world (x, z), interpolated between samples.
double Height(double x, double z)
{
    const double fx = std::min(std::max((x - kOriginX) / kSizeX, 0.0), 1.0) * (kResolution - 1);
    const double fz = std::min(std::max(z / kSizeZ, 0.0), 1.0) * (kResolution - 1);
    const int i = std::min(int(fx), kResolution - 2), j = std::min(int(fz), kResolution - 2);
    const double a = fx - i, b = fz - j;
    return (Sample(i, j) * (1 - a) + Sample(i + 1, j) * a) * (1 - b) + (Sample(i, j + 1) * (1 - a) + Sample(i + 1, j + 1) * a) * b;
}

Point Ground(double x, double z, double above = 0)
{
    return { x, Height(x, z) + above, z };
}

// The main camera: at (0, 14, -6), pitched down 12 degrees, a vertical
// field of view of 60 degrees on the portrait screen.
const Point kEye = { 0, 14, -6 };
const double kPitch = 12 * kPi / 180, kTanHalfFov = std::tan(30 * kPi / 180);
const double kAspect = double(kWidth) / kHeight;

// Screen pixel (from the top left) of a world point; false behind the camera.
bool Project(const Point& p, int& sx, int& sy)
{
    const double dx = p.x - kEye.x, dy = p.y - kEye.y, dz = p.z - kEye.z;
    const double forward = -dy * std::sin(kPitch) + dz * std::cos(kPitch);
    const double up = dy * std::cos(kPitch) + dz * std::sin(kPitch);
    if (forward <= 0.1)
        return false;
    const double ndcX = dx / (forward * kTanHalfFov * kAspect), ndcY = up / (forward * kTanHalfFov);
    sx = int(std::floor((ndcX + 1) * 0.5 * kWidth));
    sy = int(std::floor((1 - ndcY) * 0.5 * kHeight));
    return true;
}

// The horizontal distance from the camera at which the ray through the
// pixel's centre first meets the terrain; -1 when it passes over it.
double HitDistance(int sx, int sy)
{
    const double ndcX = (sx + 0.5) / kWidth * 2 - 1, ndcY = 1 - (sy + 0.5) / kHeight * 2;
    const double right = ndcX * kTanHalfFov * kAspect, up = ndcY * kTanHalfFov;
    // The direction in the world: forward + right * x + up * y.
    const double dx = right;
    const double dy = -std::sin(kPitch) + up * std::cos(kPitch);
    const double dz = std::cos(kPitch) + up * std::sin(kPitch);
    const double step = 0.05;
    for (double t = 0; t < 400; t += step)
    {
        const double x = kEye.x + dx * t, y = kEye.y + dy * t, z = kEye.z + dz * t;
        if (x < kOriginX || x > kOriginX + kSizeX || z < 0 || z > kSizeZ)
        {
            if (z > kSizeZ || std::fabs(x) > 200)
                return -1;
            continue;
        }
        if (y <= Height(x, z))
            return std::sqrt(dx * dx * t * t + dz * dz * t * t);
    }
    return -1;
}

double HorizontalDistance(const Point& p)
{
    return std::sqrt((p.x - kEye.x) * (p.x - kEye.x) + (p.z - kEye.z) * (p.z - kEye.z));
}

// The hue of a lit surface: white light and a grey ambient scale every
// channel alike, so a texel's channels over its largest one survive.
enum Hue
{
    kNoHue,
    kRed, kYellow, kBlue, kCyan,  // the splat textures' texels
    kOrange, kAzure,              // their averages, in the base map
    kMagenta,                     // the grass
    kGreen,                       // the firs' leaves
};

Hue HueOf(const RGB& c)
{
    const int m = std::max(c.r, std::max(c.g, c.b));
    if (m < 24)
        return kNoHue;
    const double r = double(c.r) / m, g = double(c.g) / m, b = double(c.b) / m;
    const auto near = [](double v, double target) { return std::fabs(v - target) < 0.15; };
    const struct
    {
        Hue hue;
        double r, g, b;
    } hues[] = { { kRed, 1, 0, 0 },       { kYellow, 1, 1, 0 }, { kBlue, 0, 0, 1 },     { kCyan, 0, 1, 1 },
                 { kOrange, 1, 0.5, 0 },  { kAzure, 0, 0.5, 1 }, { kMagenta, 1, 0, 1 }, { kGreen, 0.1, 1, 0.2 } };
    for (const auto& e : hues)
        if (near(r, e.r) && near(g, e.g) && near(b, e.b))
            return e.hue;
    return kNoHue;
}

bool IsSplatHue(Hue hue) { return hue >= kRed && hue <= kCyan; }
bool IsBaseHue(Hue hue) { return hue == kOrange || hue == kAzure; }

bool InCorner(int sx, int sy) { return sx < kCornerWidth && sy >= kHeight - kCornerHeight; }

struct TerrainRun : IMGUISceneRun
{
    std::vector<std::string> logged;
};

void RunTerrainScene(const PlayerTestFolder& folder, const std::string& key, TerrainRun& out)
{
    const std::string bundle = folder.Sub("Bundle" + key);
    ASSERT_EQ("", BuildPlayerBundle({ "PortraitPlayer.bundle.txt", "SettingsManagers.bundle.txt", "Managers.bundle.txt",
                                      "../../../Content/DefaultResources.bundle.txt",
                                      "../../../Content/Terrain/TerrainEngine.bundle.txt", "TerrainScene.bundle.txt" },
                                    bundle));
    out.frames = folder.Sub("Frames" + key);
    out.run = RunPlayer({ "--bundle", bundle, "--home", folder.Sub("Home" + key), "--gl-api", key.substr(0, 1), "--screen",
                          "320x480", "--frames", std::to_string(kFrames), "--frames-out", out.frames });
    ASSERT_TRUE(out.run.exited) << out.run.Describe();
    ASSERT_EQ(0, out.run.exitCode) << out.run.Describe();
    out.logged = LoggedAfterPrefix(out.run, kPrefix);
}

std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    return std::vector<std::string>(std::istream_iterator<std::string>(in), std::istream_iterator<std::string>());
}

// The logged lines whose first words are the prefix's, split in words.
std::vector<std::vector<std::string>> LinesOf(const TerrainRun& run, const std::string& prefix)
{
    std::vector<std::vector<std::string>> out;
    for (const std::string& line : run.logged)
        if (line.compare(0, prefix.size(), prefix) == 0)
            out.push_back(Words(line));
    return out;
}

class PlayerTerrainTest : public ::testing::TestWithParam<const char*>
{
protected:
    bool IsES20() const { return GetParam()[0] == '2'; }

    const TerrainRun* Run(const std::string& suffix = "")
    {
        return RunOncePerDevice<TerrainRun>(GetParam() + suffix, RunTerrainScene);
    }

    PNGTestImage Frame(const TerrainRun& run, int frame)
    {
        PNGTestImage image = LoggedFrameImage(run, frame);
        EXPECT_EQ(kWidth, image.width);
        EXPECT_EQ(kHeight, image.height);
        return image;
    }
};

RGB AtPoint(const PNGTestImage& image, const Point& p)
{
    int sx = 0, sy = 0;
    if (!Project(p, sx, sy))
        return { -1, -1, -1 };
    return At(image, sx, sy);
}

// The firs the level places (normalised x, z), and the one the script adds.
const double kNearFir[2] = { 0.5, 0.25 };
const double kFarFirs[4][2] = { { 0.35, 0.85 }, { 0.45, 0.85 }, { 0.55, 0.85 }, { 0.65, 0.85 } };
const double kAddedFir[2] = { 0.45, 0.3 };
const double kFirScale = 3;

Point FirRoot(const double (&at)[2])
{
    return Ground(kOriginX + at[0] * kSizeX, at[1] * kSizeZ);
}

// A point inside a fir's crown: the instance scale reaches only the tree
// programs, so without them (ES 1.1) the prefab's own size is drawn.
Point InCrown(const double (&at)[2], bool scaled)
{
    Point root = FirRoot(at);
    root.y += scaled ? 2.0 * kFirScale : 2.0;
    return root;
}

TEST_P(PlayerTerrainTest, TheScriptSeesTheActiveTerrainItsHeightsItsColliderAndTheBallAtRest)
{
    const TerrainRun* run = Run();
    ASSERT_NE(nullptr, run);
    EXPECT_EQ((std::vector<std::vector<std::string>>{ { "active", "Ground", "1" } }), LinesOf(*run, "active"));

    // SampleHeight is the data's interpolated height; the ray straight down
    // lands there on the terrain's own collider, at the normalised point.
    for (const char* when : { "start", "hill" })
    {
        const auto samples = LinesOf(*run, std::string("sample ") + when);
        ASSERT_EQ(5u, samples.size()) << when;
        for (const std::vector<std::string>& s : samples)
        {
            ASSERT_EQ(11u, s.size());
            const double x = FloatFromBits(s[2]), z = FloatFromBits(s[3]);
            const double sample = FloatFromBits(s[4]);
            EXPECT_EQ(s[4], s[5]) << "SampleHeight against GetInterpolatedHeight at " << x << ", " << z;
            EXPECT_EQ("1", s[6]) << x << ", " << z;
            EXPECT_NEAR(sample, FloatFromBits(s[7]), 1e-3) << x << ", " << z;
            EXPECT_NEAR((x - kOriginX) / kSizeX, FloatFromBits(s[8]), 1e-5);
            EXPECT_NEAR(z / kSizeZ, FloatFromBits(s[9]), 1e-5);
            EXPECT_EQ("1", s[10]);
            // The waves' heights, in the heightmap's steps of 1/32766 of the
            // terrain's height and its interpolation between samples.
            const bool onHill = std::string(when) == "hill" && x == 0 && z == 60;
            EXPECT_NEAR(onHill ? 0.95 * kSizeY : Height(x, z), sample, 1e-2) << when << " " << x << ", " << z;
        }
    }
    EXPECT_EQ((std::vector<std::vector<std::string>>{ { "tree", std::to_string(kTreeFrame), "6" } }), LinesOf(*run, "tree"));
    EXPECT_EQ((std::vector<std::vector<std::string>>{ { "wind", "off", std::to_string(kWindOffFrame) } }),
              LinesOf(*run, "wind"));
    EXPECT_EQ((std::vector<std::vector<std::string>>{ { "hill", std::to_string(kHillFrame) } }), LinesOf(*run, "hill"));

    // The ball, dropped on the side of the bowl around (-45, 30), rolls
    // down and comes to rest on the surface.
    const auto balls = LinesOf(*run, "ball");
    ASSERT_EQ(size_t(kFrames / 10), balls.size());
    double fastest = 0;
    for (const std::vector<std::string>& ball : balls)
        fastest = std::max(fastest, double(FloatFromBits(ball[5])));
    EXPECT_GT(fastest, 0.1) << "it never rolled";
    const std::vector<std::string>& last = balls.back();
    const double x = FloatFromBits(last[2]), y = FloatFromBits(last[3]), z = FloatFromBits(last[4]);
    EXPECT_LT(FloatFromBits(last[5]), 0.01) << "still moving";
    EXPECT_NEAR(FloatFromBits(last[6]) + 0.5, y, 0.02) << "not on the surface";
    EXPECT_LT(std::hypot(x + 45, z - 30), std::hypot(-44.6 + 45, 30.4 - 30)) << "it went up";
}

TEST_P(PlayerTerrainTest, TerrainPointsShowTerrainAndAboveTheRidgeIsTheClearColour)
{
    const TerrainRun* run = Run();
    ASSERT_NE(nullptr, run);
    const PNGTestImage image = Frame(*run, kLookFrame);

    // The ridge: the top-most projection of the terrain in each column.
    std::vector<int> ridge(kWidth, kHeight);
    for (double x = kOriginX; x <= kOriginX + kSizeX; x += 0.25)
        for (double z = 0; z <= kSizeZ; z += 0.25)
        {
            int sx = 0, sy = 0;
            if (Project(Ground(x, z), sx, sy) && sx >= 0 && sx < kWidth)
                ridge[size_t(sx)] = std::min(ridge[size_t(sx)], sy);
        }
    // Columns the firs rise in are left out.
    std::vector<bool> fir(kWidth, false);
    const auto markFir = [&](const double (&at)[2], int halfWidth) {
        int sx = 0, sy = 0;
        if (Project(FirRoot(at), sx, sy))
            for (int c = std::max(0, sx - halfWidth); c < std::min(kWidth, sx + halfWidth); ++c)
                fir[size_t(c)] = true;
    };
    markFir(kNearFir, 60);
    for (const auto& at : kFarFirs)
        markFir(at, 20);
    int skyChecked = 0;
    for (int c = 0; c < kWidth; c += 3)
    {
        if (fir[size_t(c)])
            continue;
        ASSERT_LT(ridge[size_t(c)], kHeight / 2) << "column " << c;
        for (int r = 0; r < ridge[size_t(c)] - 4; r += 2, ++skyChecked)
            ASSERT_TRUE(Near(At(image, c, r), kClear)) << c << ", " << r << ": " << Describe(At(image, c, r));
        // Just below the ridge it is terrain.
        const RGB below = At(image, c, ridge[size_t(c)] + 4);
        EXPECT_FALSE(Near(below, kClear)) << c << ": " << Describe(below);
    }
    EXPECT_GT(skyChecked, 3000);

    // Every ten metres across the terrain, a point in view is covered (away
    // from the ridge, which far patches of fewer vertices move by a pixel
    // or two).
    int covered = 0;
    for (double x = kOriginX + 5; x < kOriginX + kSizeX; x += 10)
        for (double z = 5; z < kSizeZ; z += 10)
        {
            int sx = 0, sy = 0;
            if (!Project(Ground(x, z), sx, sy) || sx < 0 || sx >= kWidth || sy < 0 || sy >= kHeight || InCorner(sx, sy) ||
                sy < ridge[size_t(sx)] + 4)
                continue;
            EXPECT_FALSE(Near(At(image, sx, sy), kClear)) << x << ", " << z;
            ++covered;
        }
    EXPECT_GT(covered, 30);
}

TEST_P(PlayerTerrainTest, NearGroundShowsTheSplatLayersAndFarGroundTheBaseMap)
{
    const TerrainRun* run = Run();
    ASSERT_NE(nullptr, run);
    const PNGTestImage image = Frame(*run, kLookFrame);
    // The near right quadrant is the blue and cyan layer; the far left one
    // the same, the far right one the red and yellow layer. The grass and
    // the stones are elsewhere.
    const struct
    {
        double x, z;
        bool near;
        Hue base;
    } points[] = {
        { 2, 8, true, kAzure },     { 3, 10, true, kAzure },    { 5, 14, true, kAzure },     { 8, 18, true, kAzure },
        { 4, 20, true, kAzure },    { 10, 95, false, kOrange }, { 20, 100, false, kOrange }, { -20, 90, false, kAzure },
        { -12, 80, false, kAzure }, { -15, 75, false, kAzure },
    };
    for (const auto& p : points)
    {
        const Point ground = Ground(p.x, p.z);
        ASSERT_EQ(p.near, HorizontalDistance(ground) < kBaseMapDistance - 10) << p.x << ", " << p.z;
        // No nearer hill hides it.
        int sx = 0, sy = 0;
        ASSERT_TRUE(Project(ground, sx, sy));
        ASSERT_NEAR(HorizontalDistance(ground), HitDistance(sx, sy), 3) << p.x << ", " << p.z;
        const RGB seen = At(image, sx, sy);
        const Hue hue = HueOf(seen);
        if (p.near && IsES20())
        {
            EXPECT_TRUE(hue == kBlue || hue == kCyan) << p.x << ", " << p.z << ": " << Describe(seen);
        }
        else
        {
            EXPECT_EQ(p.base, hue) << p.x << ", " << p.z << ": " << Describe(seen);
        }
    }
    // Near texels differ from one another on ES 2.0; the base map is even.
    int splat = 0, base = 0;
    for (int c = 170; c < 320; ++c)
        for (int r = 380; r < 480; ++r)
        {
            const Hue hue = HueOf(At(image, c, r));
            splat += IsSplatHue(hue);
            base += IsBaseHue(hue);
        }
    if (IsES20())
    {
        EXPECT_GT(splat, 20 * base);
    }
    else
    {
        EXPECT_EQ(0, splat);
    }
}

TEST_P(PlayerTerrainTest, DetailsLieOnlyWithinTheDetailDistance)
{
    const TerrainRun* run = Run();
    ASSERT_NE(nullptr, run);
    const PNGTestImage image = Frame(*run, kLookFrame);
    // The grass covers the left half to z = 60, well past the distance: a
    // detail patch is drawn whole when it is near, so a blade stands at most
    // a patch's diagonal (and its own size) beyond.
    int grass = 0, beyond = 0;
    for (int r = 0; r < kHeight; ++r)
        for (int c = 0; c < kWidth; ++c)
        {
            if (InCorner(c, r) || HueOf(At(image, c, r)) != kMagenta)
                continue;
            ++grass;
            const double distance = HitDistance(c, r);
            if (distance < 0 || distance > kDetailDistance + kDetailPatchDiagonal + 2)
                ++beyond;
        }
    EXPECT_EQ(0, beyond);
    if (IsES20())
    {
        EXPECT_GT(grass, 2000);
    }
    // The grass stands where the ground within the distance is, on the left.
    int seenOnTheLeft = 0, leftPixels = 0;
    for (int r = kHeight / 2; r < kHeight; ++r)
        for (int c = 0; c < kWidth / 2 - 10; ++c)
        {
            const double distance = HitDistance(c, r);
            if (InCorner(c, r) || distance < 0 || distance > kDetailDistance - 5)
                continue;
            ++leftPixels;
            seenOnTheLeft += HueOf(At(image, c, r)) == kMagenta;
        }
    EXPECT_GT(leftPixels, 100);
    if (IsES20())
    {
        EXPECT_GT(seenOnTheLeft, leftPixels / 4);
    }
}

TEST_P(PlayerTerrainTest, MeshFirsStandNearAndBillboardsOnlyOnTheFarFirsWithPrograms)
{
    const TerrainRun* run = Run();
    ASSERT_NE(nullptr, run);
    const PNGTestImage image = Frame(*run, kLookFrame);
    ASSERT_LT(HorizontalDistance(FirRoot(kNearFir)), kBillboardStart);
    const RGB near = AtPoint(image, InCrown(kNearFir, IsES20()));
    EXPECT_EQ(kGreen, HueOf(near)) << Describe(near);
    for (const auto& at : kFarFirs)
    {
        ASSERT_GT(HorizontalDistance(FirRoot(at)), kBillboardStart);
        const RGB far = AtPoint(image, InCrown(at, true));
        if (IsES20())
        {
            EXPECT_EQ(kGreen, HueOf(far)) << at[0] << ": " << Describe(far);
        }
        else
        {
            EXPECT_NE(kGreen, HueOf(far)) << at[0] << ": " << Describe(far);
        }
    }
}

// The pixels of a box around the near fir's crown that differ between two frames.
int CrownChanges(const PNGTestImage& a, const PNGTestImage& b)
{
    int left = 0, top = 0, right = 0, bottom = 0;
    Point root = FirRoot(kNearFir);
    EXPECT_TRUE(Project({ root.x - 5, root.y + 13, root.z }, left, top));
    EXPECT_TRUE(Project({ root.x + 5, root.y + 1, root.z }, right, bottom));
    int changed = 0;
    for (int r = top; r < bottom; ++r)
        for (int c = left; c < right; ++c)
        {
            const RGB p = At(a, c, r), q = At(b, c, r);
            changed += p.r != q.r || p.g != q.g || p.b != q.b;
        }
    return changed;
}

TEST_P(PlayerTerrainTest, TheWindSwaysTheNearFirsCrownUntilTheScriptSwitchesItOff)
{
    const TerrainRun* run = Run();
    ASSERT_NE(nullptr, run);
    const int moving = CrownChanges(Frame(*run, kWindOffFrame - 20), Frame(*run, kWindOffFrame - 16));
    const int still = CrownChanges(Frame(*run, kWindOffFrame + 4), Frame(*run, kTreeFrame - 4));
    // The trees bend in their programs: without them nothing sways.
    if (IsES20())
    {
        EXPECT_GT(moving, 20);
    }
    else
    {
        EXPECT_EQ(0, moving);
    }
    EXPECT_EQ(0, still);
}

TEST_P(PlayerTerrainTest, ATreeAndAHillTheScriptAddsShowInTheFollowingFrames)
{
    const TerrainRun* run = Run();
    ASSERT_NE(nullptr, run);
    const Point crown = InCrown(kAddedFir, IsES20());
    const RGB before = AtPoint(Frame(*run, kTreeFrame - 2), crown), after = AtPoint(Frame(*run, kTreeFrame + 2), crown);
    EXPECT_NE(kGreen, HueOf(before)) << Describe(before);
    EXPECT_EQ(kGreen, HueOf(after)) << Describe(after);

    // The hill's face (x -7.5..7.5, z from 52.5) rises to 11.4 m, over the
    // ground behind it.
    const Point face = { -5, 9, 52 };
    const RGB flat = AtPoint(Frame(*run, kHillFrame - 2), face), hill = AtPoint(Frame(*run, kHillFrame + 2), face);
    int sx = 0, sy = 0;
    ASSERT_TRUE(Project(face, sx, sy));
    const double behind = HitDistance(sx, sy);
    EXPECT_TRUE(behind < 0 || behind > HorizontalDistance(face) + 10) << behind;
    EXPECT_NE(HueOf(flat), HueOf(hill)) << Describe(flat) << " " << Describe(hill);
    EXPECT_TRUE(IsSplatHue(HueOf(hill)) || IsBaseHue(HueOf(hill))) << Describe(hill);
}

TEST_P(PlayerTerrainTest, ACameraThatLeavesTheTerrainsLayerOutDrawsNoneOfIt)
{
    const TerrainRun* run = Run();
    ASSERT_NE(nullptr, run);
    for (int frame : { kLookFrame, kHillFrame + 5 })
    {
        const PNGTestImage image = Frame(*run, frame);
        int other = 0;
        for (int r = kHeight - kCornerHeight; r < kHeight; ++r)
            for (int c = 0; c < kCornerWidth; ++c)
                other += !Near(At(image, c, r), kCornerClear);
        EXPECT_EQ(0, other) << frame;
        // The main camera draws the terrain just beside it.
        EXPECT_FALSE(Near(At(image, kCornerWidth + 4, kHeight - 10), kClear));
    }
}

TEST_P(PlayerTerrainTest, TwoRunsGiveIdenticalLogsAndFrames)
{
    const TerrainRun* first = Run();
    const TerrainRun* second = Run("b");
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(first->logged, second->logged);
    for (int frame : { 1, kLookFrame, kTreeFrame + 2, kFrames })
    {
        std::ifstream a(FramePath(first->frames, frame), std::ios::binary), b(FramePath(second->frames, frame), std::ios::binary);
        const std::string bytesA((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
        const std::string bytesB((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytesA.empty());
        EXPECT_TRUE(bytesA == bytesB) << frame;
    }
}

INSTANTIATE_TEST_SUITE_P(BothDevices, PlayerTerrainTest, ::testing::Values("2", "1"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string("GLES") + (info.param[0] == '2' ? "20" : "11");
                         });
} // namespace
