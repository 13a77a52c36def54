/*
 * Builds the throwaway bundles the start-up tests run on and runs engine code in forked children,
 * so that nothing the engine sets up stays in the test program. A bundle's folder is made first,
 * then filled by the builder from a text description, and can be given links to the managed
 * assemblies. A test body then runs in a child whose standard output comes back through a pipe,
 * together with the way the child ended.
 */
#include "Tests/Runtime/Misc/PlayerInitialization/EngineStartupTestSupport.h"

#include <gtest/gtest.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Support/SimulatedDeviceTestSupport.h"
#include "Tools/DataBuilder/BundleDescription.h"
#include "Tools/DataBuilder/DataBuilder.h"

std::string GlobalManagersDescription(bool withRenderManager, const std::string& playerSettingsFields,
                                      const std::string& qualitySettingsFields)
{
    // The given fields land directly under their object's line, so a string that isn't empty must
    // end in a newline, or the next "object" would continue its last field.
    return "file \"mainData\"\n"
           "object PlayerSettings\n" + playerSettingsFields +
           "object InputManager\n"
           "object TagManager\n"
           "  tags = [\"\"]\n" +
           (withRenderManager ? "object RenderManager\n" : "") +
           "object TimeManager\n"
           "object DelayedCallManager\n"
           "object BuildSettings\n"
           "  levels = [\"Levels/Test.level\"]\n"
           "object NotificationManager\n"
           "object QualitySettings\n" + qualitySettingsFields +
           "object ResourceManager\n";
}

TestBundle::TestBundle()
{
    char pattern[] = "/tmp/zorva-startup-XXXXXX";
    if (mkdtemp(pattern) != nullptr)
        m_Path = pattern;
    CreateDirectoryRecursive(DataPath());
}

TestBundle::~TestBundle()
{
    // The path stays empty when mkdtemp fails, and then there is no folder to delete.
    if (!m_Path.empty())
        DeleteFileOrDirectory(m_Path);
}

std::string TestBundle::DataPath() const
{
    return AppendPathName(m_Path, "Data");
}

std::string TestBundle::ManagedPath() const
{
    return AppendPathName(DataPath(), "Managed");
}

std::string TestBundle::Build(const std::string& description)
{
    // The builder starts the class registry; the test program must not.
    const std::string path = m_Path;
    // An empty string means success, so each failure hands back the message that the parser or the
    // builder put in error.
    return RunInChildProcess([&description, &path]() -> std::string {
        BundleDescription bundle;
        std::string error;
        if (!ParseBundleDescription(description, "test bundle", bundle, &error))
            return error;
        InitializeDataBuilderEngine();
        if (!BuildBundle(bundle, path, &error))
            return error;
        return std::string();
    });
}

void TestBundle::LinkManagedAssemblies()
{
    const std::string managed = ManagedPath();
    // Creating the inner folder also creates Managed above it, and the "mono/config" link below
    // needs both.
    ASSERT_TRUE(CreateDirectoryRecursive(AppendPathName(managed, "mono")));
    for (const char* name : { "mscorlib.dll", "System.dll", "Mono.Security.dll", "ZorvaEngine.dll", "mono/config" })
    {
        const std::string source = AppendPathName(ZORVA_MANAGED_BUILD_DIR, name);
        const std::string target = AppendPathName(managed, name);
        ASSERT_EQ(0, symlink(source.c_str(), target.c_str())) << source;
    }
}

std::string WithoutRuntimeVersionNotes(const std::string& console)
{
    std::string kept;
    size_t start = 0;
    while (start < console.size())
    {
        size_t end = console.find('\n', start);
        // The end is taken past the newline, so a kept line keeps it: "a\nb" splits into "a\n" and
        // "b", the last line needing none.
        end = end == std::string::npos ? console.size() : end + 1;
        const std::string line = console.substr(start, end - start);
        if (line.rfind("WARNING: The requested runtime version ", 0) != 0 && line.rfind("Using default runtime: ", 0) != 0)
            kept += line;
        start = end;
    }
    return kept;
}

ChildOutcome RunCapturingOutput(const std::function<void()>& body)
{
    ChildOutcome outcome;
    int channel[2];
    if (pipe(channel) != 0)
        return outcome;
    // Text still waiting in the stdio buffers would be copied by the fork, and the child's own
    // flush would write it into the pipe as its output.
    fflush(NULL);
    const pid_t child = fork();
    if (child < 0)
    {
        close(channel[0]);
        close(channel[1]);
        return outcome;
    }
    if (child == 0)
    {
        close(channel[0]);
        dup2(channel[1], STDOUT_FILENO);
        close(channel[1]);
        body();
        // _exit runs no exit handlers and flushes no stdio buffers, so the body's printf text has
        // to be flushed first.
        fflush(NULL);
        _exit(0);
    }

    // The read below reports the end only when no write end is open, so the parent has to give up
    // its own.
    close(channel[1]);
    char buffer[4096];
    // Reading to the end comes before waitpid: a child that fills the pipe would block in its
    // write while the parent waited for it.
    for (;;)
    {
        const ssize_t got = read(channel[0], buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        outcome.output.append(buffer, static_cast<size_t>(got));
    }
    close(channel[0]);

    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    outcome.exited = WIFEXITED(status);
    // A child ended by a signal gets exit code -1 and the signal's number; one that exits gets its
    // code and signal 0.
    outcome.exitCode = outcome.exited ? WEXITSTATUS(status) : -1;
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return outcome;
}
