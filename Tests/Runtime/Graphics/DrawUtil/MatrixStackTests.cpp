// The fixed-depth matrix stack and the device matrices saved on it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "Runtime/Graphics/MatrixStack.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
Matrix4x4f Translation(float x)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, 0, 0));
    return m;
}

// The x translation serves as a label: each pushed matrix has its own x, so one number tells which
// of them is on top.
float TopX(const MatrixStack& stack)
{
    return stack.GetMatrix().GetPosition().x;
}
} // namespace

TEST(MatrixStack, PushAndPop)
{
    struct Case
    {
        const char* what;
        std::function<void(MatrixStack&)> steps;
        float topX;
        int depth;
        std::vector<std::string> logged;
    };
    // A fresh stack has depth 1. Push fills the current slot and then moves up, so a pushed matrix
    // is what the matching Pop brings back: after A and B the depth is 3, one Pop gives depth 2
    // with B on top, another depth 1 with A. Fifteen pushes reach the full depth of 16.
    const Case cases[] = {
        { "fresh: the identity", [](MatrixStack&) {}, 0, 1, {} },
        { "push A, push B, pop: B",
          [](MatrixStack& s) { s.Push(Translation(1)); s.Push(Translation(2)); s.Pop(); }, 2, 2, {} },
        { "and pop again: A",
          [](MatrixStack& s) { s.Push(Translation(1)); s.Push(Translation(2)); s.Pop(); s.Pop(); }, 1, 1, {} },
        { "sixteen pushes: the last is refused, a pop gives the fifteenth",
          [](MatrixStack& s) {
              for (int i = 1; i <= 16; ++i)
                  s.Push(Translation((float)i));
              s.Pop();
          },
          15, 15, { "Matrix stack full depth reached" } },
        { "reset then pop: empty, the identity stays",
          [](MatrixStack& s) { s.Push(Translation(3)); s.Reset(); s.Pop(); }, 0, 1, { "Matrix stack empty" } },
    };
    for (const Case& test : cases)
    {
        MatrixStack stack;
        // Must exist before the steps run, to catch what they log; each case gets its own, along
        // with a new stack.
        LogCapture log;
        test.steps(stack);
        EXPECT_EQ(TopX(stack), test.topX) << test.what;
        EXPECT_EQ(stack.GetDepth(), test.depth) << test.what;
        std::vector<std::string> logged;
        for (const CapturedLogEntry& entry : log.Entries())
        {
            logged.push_back(entry.message);
            EXPECT_EQ(entry.file, "Runtime/Graphics/MatrixStack");
            EXPECT_EQ(entry.mode, kLogModeError);
        }
        EXPECT_EQ(logged, test.logged) << test.what;
    }
}

TEST(MatrixStack, DeviceMatricesAreSavedAndRestored)
{
    RecordingGfxDevice device;
    ScopedGfxDevice scope(device);
    const Matrix4x4f view = Translation(1), world = Translation(2), projection = Translation(3);
    device.SetViewMatrix(view.GetPtr());
    device.SetWorldMatrix(world.GetPtr());
    device.SetProjectionMatrix(projection.GetPtr());
    PushDeviceMatrices();
    // Overwrites all three matrices, so the values checked after the pop can only come from the
    // stacks.
    const Matrix4x4f other = Translation(9);
    device.SetViewMatrix(other.GetPtr());
    device.SetWorldMatrix(other.GetPtr());
    device.SetProjectionMatrix(other.GetPtr());
    LogCapture log;
    PopDeviceMatrices();
    EXPECT_EQ(log.Count(), 0u);
    // Element 12 is the x translation in column order. Each matrix was given a different x, so a
    // mix-up between the three stacks would show.
    EXPECT_EQ(device.GetViewMatrix()[12], 1.0f);
    EXPECT_EQ(device.GetWorldMatrix()[12], 2.0f);
    EXPECT_EQ(device.GetProjectionMatrix()[12], 3.0f);

    // Without a push: once per stack, and the bottom slots, which the push
    // made at depth 1 filled.
    PopDeviceMatrices();
    EXPECT_EQ(log.CountContaining("Matrix stack empty"), 3u);
    EXPECT_EQ(device.GetViewMatrix()[12], 1.0f);
    EXPECT_EQ(device.GetWorldMatrix()[12], 2.0f);
    EXPECT_EQ(device.GetProjectionMatrix()[12], 3.0f);
}
