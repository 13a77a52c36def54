// The rising text in the player program (Tests/Fixtures/Game/
// RisingTextScene.bundle.txt): in the presented frames the text stands
// higher by one unit (48 pixels) for every second of its age, and once its
// age has passed two seconds it is gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Utilities/File.h"
#include "Tests/Classes/Main/PlayerTestSupport.h"
#include "Tests/Support/PNGTestReader.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
const float kPixelsPerUnit = 48.0f;

struct Step
{
    int update = 0;
    bool gone = false;
    float y = 0, age = 0;
};

// The mean row (counted from the bottom) of the lit pixels, and how many.
int LitRows(const PNGTestImage& image, double& meanRow)
{
    double sum = 0;
    int count = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
        {
            const uint8_t* p = &image.pixels[size_t(image.height - 1 - y) * image.width * image.channels + size_t(x) * image.channels];
            if (p[0] + p[1] + p[2] > 150)
            {
                sum += y;
                ++count;
            }
        }
    meanRow = count ? sum / count : 0;
    return count;
}

TEST(RisingTextPlayerTest, TheTextRisesOneUnitASecondInTheFramesAndIsGoneAfterItsLifetime)
{
    PlayerTestFolder folder;
    const std::string frames = folder.Sub("Frames");
    PlayerRun run = RunPlayer({ "--bundle", GameFixtureBundle("RisingText"), "--frames", "160", "--frames-out", frames });
    ASSERT_TRUE(run.exited && run.exitCode == 0) << run.Describe();
    std::vector<Step> steps;
    for (const std::string& line : LoggedAfterPrefix(run, "GameRising: "))
    {
        std::istringstream words(line);
        Step step;
        std::string second;
        words >> step.update >> second;
        step.gone = second == "gone";
        if (!step.gone)
        {
            step.y = std::stof(second);
            words >> step.age;
        }
        steps.push_back(step);
    }
    ASSERT_GT(steps.size(), 20u) << run.Describe();
    // The last update that saw the text is the last with an age of at most
    // 2: the next one, whose age would pass 2, removes it.
    size_t last = 0;
    while (last + 1 < steps.size() && !steps[last + 1].gone)
        ++last;
    ASSERT_LT(last + 1, steps.size()) << "the text is never removed";
    ASSERT_GT(last, 10u);
    const float dt = steps[last].age - steps[last - 1].age;
    EXPECT_LE(steps[last].age, 2.0f);
    EXPECT_GT(steps[last].age + dt, 2.0f);
    for (size_t i = 0; i <= last; ++i)
        EXPECT_NEAR(-3.0f + steps[i].age, steps[i].y, 1e-4) << "one unit a second, update " << steps[i].update;

    std::vector<std::string> files = ListFiles(frames);
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), last + 3);
    // Frame k shows the state after update k.
    auto rowOf = [&](size_t step, double& row) {
        PNGTestImage image;
        EXPECT_TRUE(ReadPNGForTest(frames + "/" + files[steps[step].update - 1], image));
        return LitRows(image, row);
    };
    double early = 0, late = 0, after = 0;
    const size_t a = 5, b = last - 5;
    ASSERT_GT(rowOf(a, early), 0) << "the text in frame " << steps[a].update;
    ASSERT_GT(rowOf(b, late), 0) << "the text in frame " << steps[b].update;
    EXPECT_NEAR((steps[b].y - steps[a].y) * kPixelsPerUnit, late - early, 2.0);
    EXPECT_EQ(0, rowOf(last + 1, after)) << "nothing left in frame " << steps[last + 1].update;
}
}
