// Golden tests of the stack-trace utility on this runtime's own traces:
// exception texts and their post-processing, the current stack's
// formatting, crafted lines for what real traces here do not show, and the
// fixed texts' lengths.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <string>

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"

namespace
{
const bool gEnvironment = AddMonoTestEnvironment();
const char kScriptFile[] = "StackTraceScripts.cs";

// The golden text with "{file}" replaced by the script's path as traces name
// it and "{name}" by the line that carries the mark "// line:name".
std::string Golden(const std::string& text)
{
    static std::map<std::string, int> lines;
    if (lines.empty())
    {
        std::ifstream source(TestScriptSourcePath(kScriptFile));
        std::string line;
        for (int number = 1; std::getline(source, line); ++number)
        {
            const size_t mark = line.find("// line:");
            if (mark != std::string::npos)
                lines[line.substr(mark + 8)] = number;
        }
    }
    std::string result;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '{')
        {
            result += text[i];
            continue;
        }
        const size_t end = text.find('}', i);
        const std::string name = text.substr(i + 1, end - i - 1);
        if (name == "file")
            result += TestScriptSourcePath(kScriptFile);
        else
        {
            EXPECT_TRUE(lines.count(name)) << name;
            result += std::to_string(lines[name]);
        }
        i = end;
    }
    return result;
}

class StackTraceScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_GameObject = NewActiveGameObject("Traces");
        m_Probe = AddTestScript(*m_GameObject, "StackTraceProbe");
        TakeTrace();
    }
    void TearDown() override { DestroyTestGameObject(m_GameObject); }

    std::string Call(const char* method, MonoObject* argument = nullptr)
    {
        CallScript(*m_Probe, method, argument);
        return TakeTrace();
    }

    GameObject* m_GameObject = nullptr;
    MonoBehaviour* m_Probe = nullptr;
};

// The class library's frames name no file: their assembly's identity stands in.
std::string WithoutAssemblyIdentities(const std::string& text)
{
    return std::regex_replace(text, std::regex("<[0-9a-f]{32}>"), "<mvid>");
}

// The formatted stack of the reporting call, below every exception's own frames.
std::string ReportFrames(const std::string& reportMark)
{
    return "System.Reflection.MethodBase:Invoke(Object, Object[])\n"
           "StackTraceProbe:Invoke(String, Object[]) (at {file}:{invoke})\n"
           "StackTraceProbe:Report(String, Exception) (at {file}:{report})\n"
           "StackTraceProbe:Exceptions() (at {file}:{" + reportMark + "})\n";
}

TEST_F(StackTraceScriptTest, ExceptionTextsOfThrownWrappedRethrownAndUnthrownExceptions)
{
    const std::string invoke =
        "System.Reflection.RuntimeMethodInfo.Invoke (System.Object obj, System.Reflection.BindingFlags invokeAttr, "
        "System.Reflection.Binder binder, System.Object[] parameters, System.Globalization.CultureInfo culture) (at <mvid>:0)\n";
    EXPECT_EQ(Golden("plain.message=InvalidOperationException: inner failed|"
                     "plain.trace=StackTraceProbe.ThrowInner () (at {file}:{inner})\n"
                     "StackTraceProbe.Exceptions () (at {file}:{plain-call})\n" + ReportFrames("plain-report") + "|"
                     // The inner exception's frames, then the outer one's under its rethrow line.
                     "outer.message=InvalidOperationException: inner failed|"
                     "outer.trace=StackTraceProbe.ThrowInner () (at {file}:{inner})\n"
                     "StackTraceProbe.WrapInner () (at {file}:{wrap-call})\n"
                     "Rethrow as ArgumentException: outer failed\n"
                     "StackTraceProbe.WrapInner () (at {file}:{wrap})\n"
                     "StackTraceProbe.Exceptions () (at {file}:{outer-call})\n" + ReportFrames("outer-report") + "|"
                     "rethrown.message=InvalidOperationException: inner failed|"
                     "rethrown.trace=StackTraceProbe.ThrowInner () (at {file}:{inner})\n"
                     "StackTraceProbe.Rethrow () (at {file}:{rethrow})\n"
                     "StackTraceProbe.Exceptions () (at {file}:{rethrown-call})\n" + ReportFrames("rethrown-report") + "|"
                     // The runtime's managed-to-native wrapper line is dropped.
                     "wrapper.message=NotSupportedException: Specified method is not supported.|"
                     "wrapper.trace=StackTraceProbe.Target () (at {file}:{target})\n" + invoke +
                     "Rethrow as TargetInvocationException: Exception has been thrown by the target of an invocation.\n" +
                     invoke +
                     "System.Reflection.MethodBase.Invoke (System.Object obj, System.Object[] parameters) (at <mvid>:0)\n"
                     "StackTraceProbe.Exceptions () (at {file}:{wrapper-call})\n" + ReportFrames("wrapper-report") + "|"
                     // A message of blanks leaves the type name alone; never thrown, no frames of its own.
                     "unthrown.message=Exception|"
                     "unthrown.trace=" + ReportFrames("unthrown")),
              WithoutAssemblyIdentities(Call("Exceptions")));
}

TEST_F(StackTraceScriptTest, ARunOfLibraryFramesKeepsItsLastFrame)
{
    const std::string below = "StackTraceProbe:LibraryRun() (at {file}:{sort})\n";
    EXPECT_EQ(Golden("raw=<LibraryRun>c__AnonStorey0:<>m__0(Int32, Int32) (at {file}:{library})\n"
                     "System.Collections.Generic.ArraySortHelper`1:SwapIfGreater(Int32[], Comparison`1, Int32, Int32)\n"
                     "System.Collections.Generic.ArraySortHelper`1:IntroSort(Int32[], Int32, Int32, Int32, Comparison`1)\n"
                     "System.Collections.Generic.ArraySortHelper`1:IntrospectiveSort(Int32[], Int32, Int32, Comparison`1)\n"
                     "System.Collections.Generic.ArraySortHelper`1:Sort(Int32[], Int32, Int32, Comparison`1)\n"
                     "System.Collections.Generic.List`1:Sort(Comparison`1)\n" + below + "|"
                     "processed=<LibraryRun>c__AnonStorey0:<>m__0(Int32, Int32) (at {file}:{library})\n"
                     "System.Collections.Generic.List`1:Sort(Comparison`1)\n" + below),
              Call("LibraryRun"));
}

TEST_F(StackTraceScriptTest, PostprocessingOfLinesRealTracesHereDoNotShow)
{
    // A drive-letter path's backslashes become slashes.
    EXPECT_EQ("0=Game.Board.Place () (at C:/src/Game/Board.cs:14)\\n|"
              // An offset block without its closing bracket stays, and so does the file part.
              "1=Game.Board.Place () [0x00012 in /src/Game/Board.cs:14\\n|"
              "2=Game.Board.Tick () (at <filename unknown>:0)\\n|"
              // A bracketed line, a wrapper line, then the end-of-trace mark and what follows it.
              "3=kept\\n|"
              "4=|5=|6=",
              Call("Crafted"));
}

TEST_F(StackTraceScriptTest, AnEmptyProjectFolderRemovesNothingAndRaisesNothing)
{
    EXPECT_EQ("empty=Game.Board.Place () (at /src/Game/Board.cs:14)\\n|formatted=True|"
              "set=Game.Board.Place () (at Game/Board.cs:14)\\n",
              Call("EmptyProjectFolder", BoxString((GetTestDataFolder() + "/").c_str())));
}

TEST_F(StackTraceScriptTest, ExtractionRefusesWhatIsNoExceptionWithTheMessagesOfTheirLength)
{
    EXPECT_EQ("ArgumentException:61|ArgumentException:97|InvalidCastException|toString=FormatException: bad\\n\\nTrue",
              Call("Failures"));
}

TEST_F(StackTraceScriptTest, FixedTextsHaveTheirLengths)
{
    EXPECT_EQ("LineSeparator=1|TypeNameSeparator=2|RethrowPrefix=11|NamespaceSeparator=1|MemberSeparator=1|"
              "ParameterOpening=1|ParameterSeparator=2|ClosingMark=1|FilePrefix=5|ExcludedClassName=5|"
              "ExcludedClassNamespace=11|LibraryPrefixes=12|LibraryPrefixes=12|LibraryPrefixes=7|LibraryPrefixes=17|"
              "LibraryPrefixes=9|LibraryPrefixes=26|UnmanagedFrameMark=14|EndOfTraceMark=50|MethodEndMark=4|"
              "WrapperMarks=27|WrapperMarks=25|WrapperMarks=29|BracketOpening=1|BracketClosing=1|LineLead=3|"
              "OffsetOpening=3|NoiseText=25|OldFilePrefix=5",
              Call("FixedTextLengths"));
}

// Native code that caught a script's exception formats it with its type,
// message and the script's frame, as often as it likes, and goes on running
// scripts; ToString of an ordinary object and of null too.
TEST_F(StackTraceScriptTest, AnExceptionThatReachedNativeCodeIsFormattedWithItsFrames)
{
    MonoClass* klass = mono_object_get_class(m_Probe->GetInstance());
    MonoMethod* thrower = mono_class_get_method_from_name(klass, "ThrowToCaller", 1);
    ASSERT_NE(nullptr, thrower);
    for (const char* text : { "first escape", "second escape" })
    {
        SCOPED_TRACE(text);
        void* args[] = { CreateScriptingString(text) };
        MonoObject* exception = nullptr;
        mono_runtime_invoke(thrower, nullptr, args, &exception);
        ASSERT_NE(nullptr, exception);
        MonoObject* formatting = nullptr;
        MonoString* formatted = ScriptingObjectToString(exception, &formatting);
        EXPECT_EQ(nullptr, formatting);
        EXPECT_EQ(Golden(std::string("System.InvalidOperationException: ") + text +
                         "\n  at StackTraceProbe.ThrowToCaller (System.String text) [IL] in {file}:{to-caller} "),
                  std::regex_replace(ScriptingStringToStdString(formatted), std::regex("\\[0x[0-9a-f]+\\]"), "[IL]"));
    }
    MonoObject* formatting = nullptr;
    EXPECT_EQ("StackTraceProbe", ScriptingStringToStdString(ScriptingObjectToString(
                                     reinterpret_cast<MonoObject*>(CreateScriptingString("StackTraceProbe")), &formatting)));
    EXPECT_EQ(nullptr, ScriptingObjectToString(nullptr, &formatting));
    EXPECT_EQ(nullptr, formatting);
    EXPECT_NE("", Call("FixedTextLengths"));
}
}
