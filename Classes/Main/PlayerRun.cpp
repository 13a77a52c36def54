#include "Classes/Main/PlayerRun.h"

#include "Classes/AppController.h"
#include "Classes/Main/PlayerCommandLine.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/SimulatedDevice.h"
#include "Platform/GL/GLPresentedFrames.h"
#include "Platform/Shell/DeviceClock.h"
#include "Platform/Shell/DeviceScript.h"
#include "Platform/Shell/DeviceScriptRunner.h"
#include "Platform/Shell/RunLoop.h"
#include "Platform/Shell/Screen.h"
#include "Platform/Shell/SharedApplication.h"
#include "Runtime/Image/PNGWriter.h"
#include "Runtime/Mono/MonoModules.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace
{
const char* const kProgram = "zorva-player";

int RefuseOptions(const std::string& reason)
{
    std::fprintf(stderr, "%s: %s\n%s", kProgram, reason.c_str(), PlayerUsage(kProgram).c_str());
    return 2;
}

// Writes every K-th frame the run presents into the folder, named by its
// number in the run (1 for the first).
void InstallFrameWriter(const std::string& folder, long every)
{
    auto presented = std::make_shared<uint64_t>(0);
    SetGLFrameSink([folder, every, presented](const GLPresentedFrame& frame) {
        const uint64_t number = ++*presented;
        if (number % static_cast<uint64_t>(every) != 0)
            return;
        PNGImageView image;
        image.pixels = frame.pixels.data();
        image.width = frame.width;
        image.height = frame.height;
        image.rowBytes = static_cast<size_t>(frame.width) * 4;
        image.format = kPNGPixelRGBA8;
        image.rowOrder = kPNGRowsTopFirst;
        const std::string path = AppendPathName(folder, PresentedFrameFileName(number));
        if (!WritePNGFile(image, path))
            std::fprintf(stderr, "%s: cannot write %s\n", kProgram, path.c_str());
    });
}
} // namespace

int RunPlayerProgram(int argc, char* argv[])
{
    // The simulated device: its command line, screen, clock, folders and script.
    PlayerOptions options;
    std::string error;
    if (!ParsePlayerCommandLine(argc, argv, &options, &error))
        return RefuseOptions(error);
    if (options.window)
    {
        std::fprintf(stderr, "%s: --window is not built; the player runs headless (write frames with --frames-out)\n",
                     kProgram);
        return 2;
    }

    DeviceScript script;
    if (!options.events.empty() && !LoadDeviceScript(options.events, &script, &error))
    {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
        return 2;
    }
    ApplyRunEnd(options, script);

    if (!options.framesOut.empty())
    {
        // Engine file paths are relative to the data folder once the engine
        // starts; the folder given on the command line is the working folder's.
        options.framesOut = std::filesystem::absolute(options.framesOut).lexically_normal().string();
        if (!CreateDirectoryRecursive(options.framesOut))
        {
            std::fprintf(stderr, "%s: cannot create the frames folder %s\n", kProgram, options.framesOut.c_str());
            return 1;
        }
        InstallFrameWriter(options.framesOut, options.every);
    }

    SimulatedDevice& device = SimulatedDevice::Get();
    device.SetBundleFolder(options.bundle);
    device.SetHomeFolder(options.home.empty() ? DefaultHomeFolder(options.bundle) : options.home);
    // The home holds what the device keeps, in the folders a device's
    // application always finds there.
    for (int directory : {kDocumentDirectory, kCachesDirectory})
    {
        for (const std::string& folder : SearchPathForDirectoriesInDomains(directory, kUserDomainMask, true))
        {
            if (!CreateDirectoryRecursive(folder))
            {
                std::fprintf(stderr, "%s: cannot create the device's folder %s\n", kProgram, folder.c_str());
                return 1;
            }
        }
    }
    if (options.screenWidth > 0)
        Screen::Main().SetBounds(static_cast<float>(options.screenWidth), static_cast<float>(options.screenHeight));
    DeviceClock& clock = DeviceClock::Get();
    clock.SetMode(options.realtime ? kDeviceClockRealtime : kDeviceClockVirtual);
    clock.Reset();

    // The end of the run is the system terminating the application: the
    // delegate shuts the player down, and the run loop stops instead of the
    // process ending, so the frames and files are complete when the run returns.
    bool terminated = false;
    SharedApplication& application = SharedApplication::Get();
    application.SetTerminationHandler([&terminated] {
        terminated = true;
        RunLoop::Main().Stop();
    });

    DeviceScriptRunner runner(std::move(script));
    runner.Attach(RunLoop::Main());

    // What the device is, before its process starts.
    const ViewRect screen = Screen::Main().GetBounds();
    ConsolePrintf("Simulated device: %s (%s %s), screen %dx%d points at scale %g, %s clock; bundle '%s', home '%s'\n",
                  device.GetMachine().c_str(), device.GetSystemName().c_str(), device.GetSystemVersion().c_str(),
                  static_cast<int>(screen.size.width), static_cast<int>(screen.size.height), Screen::Main().GetScale(),
                  options.realtime ? "wall" : "virtual", device.GetBundleFolder().c_str(), device.GetHomeFolder().c_str());

    // The process start of the device. The module registration writes
    // "-> registered mono modules %p" to the console, the device's system log.
    RegisterScriptModules();
    int result = 0;
    {
        AppController controller;
        result = ApplicationMain(argc, argv, &controller);
        if (!terminated)
            application.Terminate();
        runner.Detach();
        application.SetDelegate(nullptr);
        application.SetTerminationHandler(nullptr);
    }
    SetGLFrameSink(GLFrameSink());
    return result;
}
