#include "Classes/Main/PlayerRun.h"

#include "Classes/AppController.h"
#include "Classes/Main/PlayerCommandLine.h"
#include "Classes/Main/PresentedFrameWriter.h"
#include "PlatformDependent/iPhonePlayer/EngineEntry.h"
#include "Platform/Audio/AudioOutput.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/SimulatedDevice.h"
#include "Platform/GL/GLContext.h"
#include "Platform/GL/GLPresentedFrames.h"
#include "Platform/Network/NetworkKit.h"
#include "Platform/Shell/DesktopWindow.h"
#include "Platform/Shell/DeviceClock.h"
#include "Platform/Shell/DeviceScript.h"
#include "Platform/Shell/DeviceScriptRunner.h"
#include "Platform/Shell/RunLoop.h"
#include "Platform/Shell/Screen.h"
#include "Platform/Shell/SharedApplication.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Mono/MonoModules.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
const char* const kProgram = "zorva-player";

int RefuseOptions(const std::string& reason)
{
    std::fprintf(stderr, "%s: %s\n%s", kProgram, reason.c_str(), PlayerUsage(kProgram).c_str());
    return 2;
}

// Counts the frames the run presents (1 for the first), hands every K-th
// to the frames writer when there is one, and with --frames stops the run
// at the N-th; frames presented after it are not written.
struct PresentedFrameCounter
{
    // The process's presents before the run's first.
    uint64_t before = 0;
    uint64_t presented = 0;
    bool reachedLimit = false;
};

// The statistics file of --stats-out: a line for each frame the run
// presents, with the draw counters the engine copied for it. Each line is
// flushed as it is written, since a script's quit ends the process from
// inside the run.
struct FrameStatsFile
{
    ~FrameStatsFile()
    {
        if (file != nullptr)
            std::fclose(file);
    }
    std::FILE* file = nullptr;
};

void WriteFrameStats(std::FILE* file, uint64_t frameInRun)
{
    const EngineFrameStats& stats = GetPresentedFrameStats();
    std::fprintf(file, "frame %llu: draw calls %d, triangles %d, vertices %d, batches %d, batched objects %d\n",
                 static_cast<unsigned long long>(frameInRun), stats.draws.calls, stats.draws.triangles,
                 stats.draws.vertices, stats.batches.calls, stats.batches.objects);
    std::fflush(file);
}

void InstallFrameSink(const PlayerOptions& options, const std::shared_ptr<PresentedFrameCounter>& counter,
                      PresentedFrameWriter* writer, std::FILE* statsFile, DesktopWindow* window)
{
    const uint64_t every = static_cast<uint64_t>(options.every);
    const uint64_t limit = static_cast<uint64_t>(options.frames);
    counter->before = GetPresentedFrameCount();
    GLFrameSink sink;
    auto titled = std::make_shared<bool>(false);
    sink.presented = [limit, counter, statsFile, window, titled](uint64_t number) {
        // The window shows the screen's content as soon as it is kept, under
        // the game's name once the engine has read it from the bundle's
        // player settings, as the device shows the application by its name.
        if (window != nullptr)
        {
            ViewLastPresentedFrame([window](const GLPresentedFrame& frame) { window->ShowFrame(frame); });
            const PlayerSettings* settings = *titled ? nullptr : GetPlayerSettingsPtr();
            if (settings != nullptr && !settings->GetProductName().empty())
            {
                window->SetTitle(settings->GetProductName());
                *titled = true;
            }
        }
        counter->presented = number - counter->before;
        if (statsFile != nullptr && (limit == 0 || counter->presented <= limit))
            WriteFrameStats(statsFile, counter->presented);
        if (limit > 0 && counter->presented == limit)
        {
            counter->reachedLimit = true;
            RunLoop::Main().Stop();
        }
    };
    if (writer != nullptr)
    {
        // Only the frames to be written are read back.
        sink.wants = [every, limit, counter](uint64_t number) {
            const uint64_t inRun = number - counter->before;
            return (limit == 0 || inRun <= limit) && inRun % every == 0;
        };
        sink.take = [writer, counter](GLPresentedFrame&& frame) {
            const uint64_t inRun = frame.number - counter->before;
            writer->Take(std::move(frame), inRun);
        };
    }
    SetGLFrameSink(std::move(sink));
}

// The frames folder's writer of the run, if there is one. A script's quit
// ends the process from inside the run: the frames taken by then are
// written before it exits.
PresentedFrameWriter* gFrameWriter = nullptr;

void FinishFrameWriterAtExit()
{
    if (gFrameWriter != nullptr)
        gFrameWriter->Finish();
}

// Completes the run's output files and names each that could not be
// written whole, one line each; false when one could not.
bool FinishOutputs()
{
    bool complete = true;
    AudioOutputFinish();
    const std::string audioError = AudioOutputError();
    if (!audioError.empty())
    {
        std::fprintf(stderr, "%s: %s; it holds the first %.2f s of the run\n", kProgram, audioError.c_str(),
                     AudioOutputWrittenSeconds());
        complete = false;
    }
    const size_t unwritten = gFrameWriter != nullptr ? gFrameWriter->Finish() : 0;
    if (unwritten > 0)
    {
        std::fprintf(stderr, "%s: %zu of the frames asked for could not be written\n", kProgram, unwritten);
        complete = false;
    }
    return complete;
}

// A script's quit ends the process from inside the run: its exit code
// tells whether the outputs were written, as the end of a run does.
void ExitAfterOutputs(int code)
{
    const bool complete = FinishOutputs();
    std::fflush(nullptr);
    std::exit(code == 0 && !complete ? 1 : code);
}

// The process end of a script's quit, and the temporary folder the host
// gave, for one run: however the run returns, both are as they were.
struct RunProcessSettings
{
    RunProcessSettings()
    {
        PlayerShutdownHooks hooks = SetPlayerShutdownHooks(PlayerShutdownHooks());
        previousExit = hooks.exitProcess;
        hooks.exitProcess = &ExitAfterOutputs;
        SetPlayerShutdownHooks(hooks);
        const char* temporary = std::getenv("TMPDIR");
        hadTemporary = temporary != nullptr;
        previousTemporary = hadTemporary ? temporary : "";
    }
    ~RunProcessSettings()
    {
        PlayerShutdownHooks hooks = SetPlayerShutdownHooks(PlayerShutdownHooks());
        hooks.exitProcess = previousExit;
        SetPlayerShutdownHooks(hooks);
        if (hadTemporary)
            setenv("TMPDIR", previousTemporary.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    void (*previousExit)(int) = nullptr;
    bool hadTemporary = false;
    std::string previousTemporary;
};

// The frame sink of one run, and the screen kept for its window: however
// the run returns, no present reaches what the run made.
struct RunFrameSink
{
    ~RunFrameSink() { Remove(); }
    void Remove()
    {
        SetGLFrameSink(GLFrameSink());
        if (keepsScreen)
            SetPresentedFramesKept(false);
        keepsScreen = false;
    }
    bool keepsScreen = false;
};

// The writer of one run; however the run returns, the exit no longer reaches it.
struct RunFrameWriter
{
    ~RunFrameWriter() { gFrameWriter = nullptr; }
    std::unique_ptr<PresentedFrameWriter> writer;
};
} // namespace

int RunPlayerProgram(int argc, char* argv[])
{
    // The simulated device: its command line, screen, clock, folders and script.
    PlayerOptions options;
    std::string error;
    if (!ParsePlayerCommandLine(argc, argv, &options, &error))
        return RefuseOptions(error);
    if (options.help)
    {
        std::fputs(PlayerUsage(kProgram).c_str(), stdout);
        return 0;
    }
    SetConsoleVerbose(options.verbose);

    DeviceScript script;
    if (!options.events.empty() && !LoadDeviceScript(options.events, &script, &error))
    {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
        return 2;
    }
    ApplyRunEnd(options, script);

    // The window stands for the screen: its size, and whether there is a
    // desktop to show it on, are known before anything starts.
    if (options.screenWidth > 0)
        Screen::Main().SetBounds(static_cast<float>(options.screenWidth), static_cast<float>(options.screenHeight));
    std::unique_ptr<DesktopWindow> window;
    if (options.window)
    {
        const ViewRect points = Screen::Main().GetBounds();
        const float scale = Screen::Main().GetScale();
        window = DesktopWindow::Open(kProgram, static_cast<int>(points.size.width * scale + 0.5f),
                                     static_cast<int>(points.size.height * scale + 0.5f), options.windowScale, &error);
        if (!window)
        {
            std::fprintf(stderr, "%s: --window: %s\n", kProgram, error.c_str());
            return 2;
        }
        // A window is watched as it plays.
        options.realtime = true;
    }

    RunProcessSettings processSettings;
    RunFrameWriter frames;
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
        frames.writer.reset(new PresentedFrameWriter(kProgram, options.framesOut));
        gFrameWriter = frames.writer.get();
        static const bool finishedAtExit = std::atexit(&FinishFrameWriterAtExit) == 0;
        (void)finishedAtExit;
    }
    FrameStatsFile stats;
    if (!options.statsOut.empty())
    {
        stats.file = std::fopen(options.statsOut.c_str(), "w");
        if (stats.file == nullptr)
        {
            std::fprintf(stderr, "%s: cannot write the statistics file %s\n", kProgram, options.statsOut.c_str());
            return 1;
        }
    }
    auto counter = std::make_shared<PresentedFrameCounter>();
    RunFrameSink sink;
    if (!options.framesOut.empty() || options.frames > 0 || stats.file != nullptr || window)
        InstallFrameSink(options, counter, frames.writer.get(), stats.file, window.get());
    // Every frame is read back and kept for the window.
    if (window)
    {
        SetPresentedFramesKept(true);
        sink.keepsScreen = true;
    }

    GLContext::SetOfferedAPI(options.glApi);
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
    // The device's temporary folder, beside its Documents and Library: the
    // script runtime's class library takes the temporary folder from TMPDIR
    // (it writes a file there when the time zone is first read), so nothing
    // a run writes lands in the host's temporary folder.
    const std::string temporary =
        std::filesystem::absolute(AppendPathName(device.GetHomeFolder(), "tmp")).lexically_normal().string();
    if (!CreateDirectoryRecursive(temporary))
    {
        std::fprintf(stderr, "%s: cannot create the device's folder %s\n", kProgram, temporary.c_str());
        return 1;
    }
    setenv("TMPDIR", temporary.c_str(), 1);
    // What the GL driver caches stays with the device too, in its Caches
    // folder: two homes share nothing, and the user's own cache folder is
    // never written. (A process that ran the device before has its driver
    // open already, with the folder of that run.)
    const std::vector<std::string> caches = SearchPathForDirectoriesInDomains(kCachesDirectory, kUserDomainMask, true);
    if (!caches.empty())
        GLContext::SetDriverCacheFolder(caches.front());
    if (!options.networkAddress.empty())
        SetNetworkKitBindAddress(options.networkAddress);
    DeviceClock& clock = DeviceClock::Get();
    clock.SetMode(options.realtime ? kDeviceClockRealtime : kDeviceClockVirtual);
    clock.Reset();

    // The audio output renders the mix up to each refresh's time, before the
    // frame of that refresh runs, and writes it when asked to.
    AudioOutputReset();
    if (!options.audioOut.empty())
    {
        if (!AudioOutputOpenWav(options.audioOut, &error))
        {
            std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
            return 1;
        }
        static const bool finishedAtExit = std::atexit(&AudioOutputFinish) == 0;
        (void)finishedAtExit;
    }
    const int audioObserver = RunLoop::Main().AddRefreshObserver([](double time) { AudioOutputRenderTo(time); });
    // On the wall clock the mix is rendered ahead by the output's own thread.
    if (options.realtime)
        AudioOutputStartRealtime();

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
    // Ahead of the runner's, so that it sees the sources the runner posted at
    // the refresh before as already handled.
    int frameLimitObserver = 0;
    if (options.frames > 0)
    {
        frameLimitObserver = RunLoop::Main().AddRefreshObserver([&counter, &runner, &application](double) {
            // The limit may be reached while the application launches,
            // before the run loop runs; and an inactive application with
            // nothing more to come from its script presents no frame again.
            const bool idleForGood =
                runner.HasPostedEverything() && application.GetApplicationState() != kApplicationStateActive;
            if (counter->reachedLimit || idleForGood)
                RunLoop::Main().Stop();
        });
    }
    runner.Attach(RunLoop::Main());
    // The mouse's fingers and the script's touch one screen.
    if (window)
        window->Attach(RunLoop::Main(), runner.GetTouchScreen());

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
        if (window)
            window->Detach();
        runner.Detach();
        if (frameLimitObserver != 0)
            RunLoop::Main().RemoveRefreshObserver(frameLimitObserver);
        application.SetDelegate(nullptr);
        application.SetTerminationHandler(nullptr);
    }
    RunLoop::Main().RemoveRefreshObserver(audioObserver);
    sink.Remove();
    // A run that could not write what it was asked to write fails.
    const bool complete = FinishOutputs();
    return result == 0 && !complete ? 1 : result;
}
