#pragma once
// Fixtures of the start-up and shutdown tests. The engine starts once per
// process and its failures end the process, so every scenario runs in a
// forked child of a test program that never starts the engine itself; the
// bundles are written by the data builder, in a child of their own.
#include <functional>
#include <string>

// A bundle folder under /tmp, removed with everything in it.
class TestBundle
{
public:
    TestBundle();
    ~TestBundle();
    TestBundle(const TestBundle&) = delete;
    TestBundle& operator=(const TestBundle&) = delete;

    const std::string& Path() const { return m_Path; }
    std::string DataPath() const;
    std::string ManagedPath() const;

    // Writes the described files into Data; "" or the builder's message.
    std::string Build(const std::string& description);
    // The script runtime's class libraries and the engine assembly in
    // Data/Managed, so the runtime can start on this bundle.
    void LinkManagedAssemblies();

private:
    std::string m_Path;
};

// How a child ended and everything it wrote to standard output (the
// console); standard error is the test program's.
struct ChildOutcome
{
    bool exited = false;
    int exitCode = -1;
    int signal = 0;
    std::string output;
};
// A body that returns ends the child with exit code 0.
ChildOutcome RunCapturingOutput(const std::function<void()>& body);

// The console without the two lines the script runtime prints itself when
// it runs the engine on a newer runtime version than the one asked for.
std::string WithoutRuntimeVersionNotes(const std::string& console);

// A "mainData" of the global managers that can be written, with the given
// field lines (two blanks in front of each) for the player and quality
// settings, and with or without the render manager.
std::string GlobalManagersDescription(bool withRenderManager, const std::string& playerSettingsFields = "",
                                      const std::string& qualitySettingsFields = "");
