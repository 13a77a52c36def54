// Text editors on the script host (Tests/Managed/TextEditorScripts.cs): the
// index functions and every editing operation over short texts, undo, the
// copy buffer and the password guard, the key table, selection by the mouse
// with word and paragraph snapping, and the scrolling of a drawn editor, all
// laid out with a monospace fixture font.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "External/vorlex/Library/ShaderLibrary.h"

#include "Runtime/ExportGenerated/DeviceScripting.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GUI/GUIClipState.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/GUIDrawRecording.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
const bool gEnvironment = AddMonoTestEnvironment();

// "Mono": every printable ASCII character 8 pixels wide, lines 10 apart.
Font* NewMonospaceFont()
{
    Font* font = Object::Produce<Font>();
    font->Reset();
    font->SetName("Mono");
    font->SetGridFont(false);
    font->SetFontSize(10);
    font->SetLineSpacingField(10.0f);
    Font::CharacterInfos& glyphs = font->GetCharacterRects();
    glyphs.clear();
    for (uint32_t c = 32; c < 127; ++c)
    {
        CharacterInfo info;
        info.index = c;
        info.vert = c == ' ' ? Rectf(0, 0, 0, 0) : Rectf(0, -1, 7, -8);
        info.uv = Rectf(0, 0, 0.1f, 0.1f);
        info.width = 8;
        glyphs.push_back(info);
    }
    font->PostLoad(1);
    return font;
}

// A device whose copy buffer keeps the text.
class CopyBufferDevice : public DeviceScripting
{
public:
    std::string GetCopyBuffer() override { return text; }
    void SetCopyBuffer(const std::string& value) override { text = value; }
    std::string text;
};

// A case for the probe: its fields joined by the unit separator, which no
// case's text holds.
std::string Fields(const std::vector<std::string>& fields)
{
    std::string joined;
    for (size_t i = 0; i < fields.size(); ++i)
        joined += (i == 0 ? "" : "\x1f") + fields[i];
    return joined;
}

// An operation on a text with the cursor and the anchor, and what the probe
// traces after it.
struct OpCase
{
    const char* text;
    int cursor, anchor;
    const char* op;
    const char* expected;
};

class TextEditorScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Input = Object::Produce<InputManager>();
        m_Input->Reset();
        SetManagerInContext(ManagerContext::kInputManager, m_Input);
        InitGUIManager();
        CreateGUIClipState();
        m_PreviousDevice = SetDeviceScripting(&m_Device);
        // Drawn editors draw on a recording device with the GUI's shaders;
        // the white texture of the cursor and the selection needs the device.
        InitializeShaderLibrary();
        m_PreviousShaderLookup = SetGUIShaderLookup(&ShaderFromContent);
        m_Scoped = new ScopedGfxDevice(m_Recording);
        InitializeBuiltinTextures();
        SetGUIEnabled(true);
        m_Font = NewMonospaceFont();
        m_Object = NewActiveGameObject("Text Editor Probe");
        m_Probe = AddTestScript(*m_Object, "TextEditorProbe");
        CallScript(*m_Probe, "UseFont", ObjectToScriptingWrapper(m_Font));
        TakeTrace();
    }
    void TearDown() override
    {
        DestroyTestGameObject(m_Object);
        CollectGarbageAndRunReleases();
        GUIStyle::SetDefaultFont(nullptr);
        DestroySingleObject(m_Font);
        TextMeshGenerator2::FlushCache();
        delete m_Scoped;
        SetGUIShaderLookup(m_PreviousShaderLookup);
        SetDeviceScripting(m_PreviousDevice);
        DestroyGUIClipState();
        CleanupGUIManager();
        SetManagerInContext(ManagerContext::kInputManager, nullptr);
        DestroySingleObject(m_Input);
        TakeTrace();
    }
    std::string Run(const char* method, const std::string& spec)
    {
        CallScript(*m_Probe, method, BoxString(spec.c_str()));
        return TakeTrace();
    }
    // Each case run by the probe's method: what it traced is the expected text.
    template <size_t N>
    void ExpectCases(const char* method, const OpCase (&cases)[N])
    {
        for (const OpCase& c : cases)
            EXPECT_EQ(c.expected, Run(method, Fields({ c.text, std::to_string(c.cursor), std::to_string(c.anchor), c.op })))
                << c.op << " on '" << c.text << "' at " << c.cursor << ", " << c.anchor;
    }
    std::string Run(const char* method)
    {
        CallScript(*m_Probe, method);
        return TakeTrace();
    }

    InputManager* m_Input = nullptr;
    CopyBufferDevice m_Device;
    DeviceScripting* m_PreviousDevice = nullptr;
    GUIShaderLookup m_PreviousShaderLookup = nullptr;
    RecordingGfxDevice m_Recording;
    ScopedGfxDevice* m_Scoped = nullptr;
    Font* m_Font = nullptr;
    GameObject* m_Object = nullptr;
    MonoBehaviour* m_Probe = nullptr;
};


const char kSentence[] = "it's a test";
const char kLines[] = "one\ntwo\nthree";

TEST_F(TextEditorScriptTest, IndexFunctionsTreatApostrophesAsLettersAndSymbolsAsTheirOwnClass)
{
    struct Case
    {
        const char* text;
        const char* function;
        int index;
        int expected;
    };
    const Case cases[] = {
        { kSentence, "StartOfNextWord", 0, 5 },
        { kSentence, "NextWordEnd", 0, 4 },
        { kSentence, "EndOfPreviousWord", 7, 5 },
        { kSentence, "PrevWordStart", 7, 5 },
        { kSentence, "PrevWordStart", 11, 7 },
        { kSentence, "NextWordEnd", 4, 6 },
        { "a+b", "StartOfNextWord", 0, 1 },
        { "a+b", "StartOfNextWord", 1, 2 },
        { "a+b", "StartOfNextWord", 3, 3 },
        { "x--y", "StartOfNextWord", 1, 3 },
        { "x--y", "EndOfPreviousWord", 3, 1 },
        { "a\nb", "StartOfNextWord", 1, 2 },
        { "a\tb", "StartOfNextWord", 1, 2 },
        { "a  b", "StartOfNextWord", 1, 3 },
        { "a  b", "EndOfPreviousWord", 3, 0 },
        { "", "StartOfNextWord", 0, 0 },
        { "", "EndOfPreviousWord", 0, 0 },
        { "", "NextWordEnd", 0, 0 },
        { "", "PrevWordStart", 0, 0 },
        { "hello world", "EndOfClassForward", 2, 5 },
        { "hello world", "EndOfClassBackward", 2, 0 },
        { "hello world", "EndOfClassBackward", 8, 6 },
        { "hello world", "EndOfClassForward", 8, 11 },
        { "hello world", "EndOfClassForward", 5, 6 },
        { "hello world", "EndOfClassForward", 11, 11 },
        { "hello world", "EndOfClassBackward", -1, -1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::to_string(c.expected), Run("Index", Fields({ c.text, c.function, std::to_string(c.index) })))
            << "'" << c.text << "' " << c.function << " from " << c.index;
}

// Each operation on a short text: the text, cursor and anchor after it, and
// whether it reports a changed text.
TEST_F(TextEditorScriptTest, EveryOperationMovesSelectsAndEditsAsItsNameSays)
{
    const OpCase cases[] = {
        // Moving by characters, at both ends and out of a selection.
        { "abc", 0, 0, "MoveLeft", "'abc' 0 0 False" },
        { "abc", 3, 3, "MoveRight", "'abc' 3 3 False" },
        { "abc", 1, 1, "MoveRight", "'abc' 2 2 False" },
        { "abcde", 4, 1, "MoveLeft", "'abcde' 1 1 False" },
        { "abcde", 1, 4, "MoveRight", "'abcde' 4 4 False" },
        { "", 0, 0, "MoveRight", "'' 0 0 False" },
        // By words.
        { kSentence, 0, 0, "MoveWordRight", "'it's a test' 4 4 False" },
        { kSentence, 7, 7, "MoveWordLeft", "'it's a test' 5 5 False" },
        { kSentence, 0, 0, "MoveToStartOfNextWord", "'it's a test' 5 5 False" },
        { kSentence, 7, 7, "MoveToEndOfPreviousWord", "'it's a test' 5 5 False" },
        { kSentence, 2, 7, "MoveToStartOfNextWord", "'it's a test' 7 7 False" },
        { kSentence, 2, 7, "MoveToEndOfPreviousWord", "'it's a test' 2 2 False" },
        { kSentence, 2, 7, "MoveWordRight", "'it's a test' 11 11 False" },
        { "a+b", 0, 0, "MoveToStartOfNextWord", "'a+b' 1 1 False" },
        { "", 0, 0, "MoveWordRight", "'' 0 0 False" },
        // Lines and paragraphs of the text.
        { kLines, 6, 6, "MoveLineStart", "'one\\ntwo\\nthree' 4 4 False" },
        { kLines, 5, 5, "MoveLineEnd", "'one\\ntwo\\nthree' 7 7 False" },
        { kLines, 13, 13, "MoveLineEnd", "'one\\ntwo\\nthree' 13 13 False" },
        { kLines, 0, 0, "MoveParagraphForward", "'one\\ntwo\\nthree' 3 3 False" },
        { kLines, 3, 3, "MoveParagraphForward", "'one\\ntwo\\nthree' 7 7 False" },
        { kLines, 8, 8, "MoveParagraphForward", "'one\\ntwo\\nthree' 13 13 False" },
        { kLines, 13, 13, "MoveParagraphForward", "'one\\ntwo\\nthree' 13 13 False" },
        { kLines, 9, 9, "MoveParagraphBackward", "'one\\ntwo\\nthree' 8 8 False" },
        { kLines, 8, 8, "MoveParagraphBackward", "'one\\ntwo\\nthree' 4 4 False" },
        { kLines, 1, 1, "MoveParagraphBackward", "'one\\ntwo\\nthree' 0 0 False" },
        { "", 0, 0, "MoveParagraphBackward", "'' 0 0 False" },
        { "", 0, 0, "MoveParagraphForward", "'' 0 0 False" },
        { kLines, 5, 9, "MoveTextStart", "'one\\ntwo\\nthree' 0 0 False" },
        { kLines, 5, 9, "MoveTextEnd", "'one\\ntwo\\nthree' 13 13 False" },
        // Selecting: the anchor stays.
        { "abc", 0, 2, "SelectLeft", "'abc' 0 2 False" },
        { "abc", 3, 1, "SelectRight", "'abc' 3 1 False" },
        { "abc", 2, 2, "SelectLeft", "'abc' 1 2 False" },
        { kSentence, 0, 0, "SelectWordRight", "'it's a test' 4 0 False" },
        { kSentence, 0, 2, "SelectWordRight", "'it's a test' 2 2 False" },
        { kSentence, 11, 11, "SelectWordLeft", "'it's a test' 7 11 False" },
        { kSentence, 11, 9, "SelectWordLeft", "'it's a test' 9 9 False" },
        { kSentence, 0, 0, "SelectToStartOfNextWord", "'it's a test' 5 0 False" },
        { kSentence, 7, 7, "SelectToEndOfPreviousWord", "'it's a test' 5 7 False" },
        { kLines, 0, 0, "SelectParagraphForward", "'one\\ntwo\\nthree' 3 0 False" },
        { kLines, 0, 2, "SelectParagraphForward", "'one\\ntwo\\nthree' 2 2 False" },
        { kLines, 9, 9, "SelectParagraphBackward", "'one\\ntwo\\nthree' 8 9 False" },
        { kLines, 12, 10, "SelectParagraphBackward", "'one\\ntwo\\nthree' 10 10 False" },
        { kLines, 1, 5, "SelectParagraphBackward", "'one\\ntwo\\nthree' 0 0 False" },
        { kLines, 5, 9, "SelectTextStart", "'one\\ntwo\\nthree' 0 9 False" },
        { kLines, 5, 9, "SelectTextEnd", "'one\\ntwo\\nthree' 13 9 False" },
        { kLines, 5, 9, "SelectAll", "'one\\ntwo\\nthree' 0 13 False" },
        { "", 0, 0, "SelectAll", "'' 0 0 False" },
        { kLines, 5, 9, "SelectNone", "'one\\ntwo\\nthree' 5 5 False" },
        // Deleting, at both ends, by words and over a selection.
        { "abc", 0, 0, "Backspace", "'abc' 0 0 False" },
        { "abc", 3, 3, "Delete", "'abc' 3 3 False" },
        { "", 0, 0, "Backspace", "'' 0 0 False" },
        { "", 0, 0, "Delete", "'' 0 0 False" },
        { "abc", 3, 3, "Backspace", "'ab' 2 2 True" },
        { "abc", 0, 0, "Delete", "'bc' 0 0 True" },
        { "hello world", 0, 5, "Backspace", "' world' 0 0 True" },
        { "hello world", 11, 5, "Delete", "'hello' 5 5 True" },
        { kSentence, 7, 7, "DeleteWordBack", "'it's test' 5 5 True" },
        { kSentence, 0, 0, "DeleteWordBack", "'it's a test' 0 0 False" },
        { kSentence, 0, 0, "DeleteWordForward", "'a test' 0 0 True" },
        { kSentence, 11, 11, "DeleteWordForward", "'it's a test' 11 11 False" },
        { kSentence, 2, 4, "DeleteWordForward", "'it a test' 2 2 True" },
        { "a\nb", 1, 1, "DeleteWordForward", "'ab' 1 1 True" },
        // The page moves are not implemented: nothing changes.
        { kLines, 5, 5, "MovePageUp", "'one\\ntwo\\nthree' 5 5 False" },
        { kLines, 5, 5, "SelectPageDown", "'one\\ntwo\\nthree' 5 5 False" },
    };
    ExpectCases("Edit", cases);
}

TEST_F(TextEditorScriptTest, TheUnimplementedOperationsLogThatTheyAreNot)
{
    LogCapture log;
    Run("Edit", Fields({ "abc", "1", "1", "MovePageDown" }));
    Run("Edit", Fields({ "abc", "1", "1", "SelectPageUp" }));
    EXPECT_EQ(1u, log.CountContaining("TextEditor: MovePageDown is not implemented"));
    EXPECT_EQ(1u, log.CountContaining("TextEditor: SelectPageUp is not implemented"));
}

// Selecting a word takes its run of one class; a selection left right after
// it grows from the word's other end.
TEST_F(TextEditorScriptTest, SelectingTheCurrentWordOrParagraphTakesItsWholeRun)
{
    const OpCase cases[] = {
        { "hello world", 2, 2, "SelectCurrentWord", "'hello world' 5 0" },
        { "hello world", 11, 11, "SelectCurrentWord", "'hello world' 11 6" },
        { "hello world", 5, 5, "SelectCurrentWord", "'hello world' 6 5" },
        { "a+b", 1, 1, "SelectCurrentWord", "'a+b' 2 1" },
        { "", 0, 0, "SelectCurrentWord", "'' 0 0" },
        { kLines, 5, 5, "SelectCurrentParagraph", "'one\\ntwo\\nthree' 8 4" },
        { kLines, 0, 0, "SelectCurrentParagraph", "'one\\ntwo\\nthree' 4 0" },
        { kLines, 10, 10, "SelectCurrentParagraph", "'one\\ntwo\\nthree' 13 8" },
    };
    ExpectCases("Select", cases);
    // Just after a whole word, a step to the left starts from the word's left end.
    EXPECT_EQ("'hello big world' 9 6|'hello big world' 5 9|'hello big world' 4 9",
              Run("Select", Fields({ "hello big world", "7", "7", "SelectCurrentWord+SelectLeft+SelectLeft" })));
    EXPECT_EQ("'hello big world' 9 6|'hello big world' 10 6",
              Run("Select", Fields({ "hello big world", "7", "7", "SelectCurrentWord+SelectRight" })));
}

TEST_F(TextEditorScriptTest, UndoRestoresTheStoredStateAndFocusSelectsBySingleOrManyLines)
{
    EXPECT_EQ("edited 'one X' 5 5|undone 'one two' 4 7|single line focus 'one two' 0 7|text area focus 'one two' 0 0|"
              "lost focus scroll 0 0",
              Run("UndoAndFocus"));
}

TEST_F(TextEditorScriptTest, CopyCutAndPasteGoThroughTheCopyBufferAndNeverCopyAPassword)
{
    EXPECT_EQ("password copy: kept|password cut: False 'secret' 0 6 buffer kept|password cut by op: False 'secret' 0 6|"
              "copy: bc 'abcd' 3 1|copy without a selection: bc|cut: True 'cd' 0 0 buffer ab|"
              "can paste True, paste: True 'aXYd' 3 3|can paste False, empty paste: False 'abcd' 1 3",
              Run("Clipboard"));
    EXPECT_EQ("", m_Device.text);
}

// Descriptions of the key table's entries, with and without caps lock; a
// key it does not know changes nothing.
TEST_F(TextEditorScriptTest, TheKeyTableMapsParsedKeyDescriptionsToOperationsIgnoringCapsLock)
{
    struct Case
    {
        const char* key;
        bool capsLock;
        const char* text;
        int cursor, anchor;
        const char* expected;
    };
    const Case cases[] = {
        { "left", false, "abc", 2, 2, "True 'abc' 1 1" },
        { "left", true, "abc", 2, 2, "True 'abc' 1 1" },
        { "right", false, "abc", 2, 2, "True 'abc' 3 3" },
        { "#left", false, "abc", 2, 2, "True 'abc' 1 2" },
        { "#right", true, "abc", 2, 2, "True 'abc' 3 2" },
        { "delete", false, "abc", 1, 1, "True 'ac' 1 1" },
        { "backspace", false, "abc", 1, 1, "True 'bc' 0 0" },
        { "#backspace", true, "abc", 1, 1, "True 'bc' 0 0" },
        { "^left", false, kSentence, 7, 7, "True 'it's a test' 5 5" },
        { "^right", false, kSentence, 0, 0, "True 'it's a test' 4 4" },
        { "^down", false, kLines, 0, 0, "True 'one\\ntwo\\nthree' 3 3" },
        { "^up", false, kLines, 9, 9, "True 'one\\ntwo\\nthree' 8 8" },
        { "%up", false, kLines, 9, 9, "True 'one\\ntwo\\nthree' 0 0" },
        { "%down", false, kLines, 9, 9, "True 'one\\ntwo\\nthree' 13 13" },
        { "#^right", false, kSentence, 0, 0, "True 'it's a test' 4 0" },
        { "#^down", false, kLines, 0, 0, "True 'one\\ntwo\\nthree' 3 0" },
        { "#&up", false, kLines, 9, 9, "True 'one\\ntwo\\nthree' 8 9" },
        { "#%down", false, kLines, 9, 9, "True 'one\\ntwo\\nthree' 13 9" },
        { "%a", false, "abc", 1, 1, "True 'abc' 0 3" },
        { "%A", true, "abc", 1, 1, "True 'abc' 0 3" },
        { "%x", false, "abc", 0, 2, "True 'c' 0 0" },
        { "^d", false, "abc", 0, 0, "True 'bc' 0 0" },
        { "^h", false, "abc", 1, 1, "True 'bc' 0 0" },
        { "^b", false, "abc", 1, 1, "True 'abc' 0 0" },
        { "^f", false, "abc", 1, 1, "True 'abc' 2 2" },
        { "^a", false, kLines, 6, 6, "True 'one\\ntwo\\nthree' 4 4" },
        { "^e", false, kLines, 5, 5, "True 'one\\ntwo\\nthree' 7 7" },
        { "&delete", false, kSentence, 0, 0, "True 'a test' 0 0" },
        { "&backspace", false, kSentence, 7, 7, "True 'it's test' 5 5" },
        { "q", false, "abc", 1, 1, "False 'abc' 1 1" },
        { "^q", true, "abc", 1, 1, "False 'abc' 1 1" },
        { "#delete", false, "abc", 1, 1, "False 'abc' 1 1" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Run("Key", Fields({ c.key, c.capsLock ? "1" : "0", c.text, std::to_string(c.cursor), std::to_string(c.anchor) })))
            << c.key << (c.capsLock ? " with caps lock" : "") << " on '" << c.text << "'";
}

// Up and down go through the layout: a line is 10 pixels, a character 8.
TEST_F(TextEditorScriptTest, VerticalAndGraphicalLineMovesFollowTheLaidOutLines)
{
    const char text[] = "abc\ndefgh\nij";
    const OpCase cases[] = {
        { text, 1, 1, "MoveDown", "'abc\\ndefgh\\nij' 5 5 False" },
        { text, 5, 5, "MoveUp", "'abc\\ndefgh\\nij' 1 1 False" },
        { text, 6, 2, "MoveUp", "'abc\\ndefgh\\nij' 2 2 False" },
        { text, 1, 5, "MoveDown", "'abc\\ndefgh\\nij' 5 5 False" },
        { text, 11, 11, "MoveDown", "'abc\\ndefgh\\nij' 12 12 False" },
        { text, 1, 1, "SelectDown", "'abc\\ndefgh\\nij' 5 1 False" },
        { text, 5, 5, "SelectUp", "'abc\\ndefgh\\nij' 1 5 False" },
        { text, 6, 6, "MoveGraphicalLineStart", "'abc\\ndefgh\\nij' 4 4 False" },
        { text, 6, 6, "MoveGraphicalLineEnd", "'abc\\ndefgh\\nij' 9 9 False" },
        { text, 6, 6, "SelectGraphicalLineStart", "'abc\\ndefgh\\nij' 4 6 False" },
        { text, 6, 6, "SelectGraphicalLineEnd", "'abc\\ndefgh\\nij' 9 6 False" },
        { text, 5, 7, "ExpandSelectGraphicalLineStart", "'abc\\ndefgh\\nij' 4 7 False" },
        { text, 7, 5, "ExpandSelectGraphicalLineStart", "'abc\\ndefgh\\nij' 4 7 False" },
        { text, 7, 5, "ExpandSelectGraphicalLineEnd", "'abc\\ndefgh\\nij' 9 5 False" },
        { text, 5, 7, "ExpandSelectGraphicalLineEnd", "'abc\\ndefgh\\nij' 9 5 False" },
    };
    ExpectCases("Edit", cases);
}

// A press, then the unit under it selected by a double click (or not), then
// a drag: by words the selection keeps the first word and reaches the whole
// word under the mouse; by paragraphs likewise, also where the searches
// would start outside the text (from 0, to the end).
TEST_F(TextEditorScriptTest, DraggingAfterADoubleClickSelectsWholeWordsOrParagraphs)
{
    struct Case
    {
        const char* text;
        const char* snapping;
        int click, drag;
        const char* how;
        const char* expected;
    };
    const char words[] = "hello big world";
    const char paragraphs[] = "ab\ncd\nef";
    const Case cases[] = {
        { words, "Words", 7, 12, "double", "'hello big world' 15 6" },
        { words, "Words", 7, 2, "double", "'hello big world' 0 10" },
        { words, "Words", 7, 15, "double", "'hello big world' 15 6" },
        { paragraphs, "Paragraphs", 3, 7, "double", "'ab\\ncd\\nef' 8 3" },
        { paragraphs, "Paragraphs", 3, 1, "double", "'ab\\ncd\\nef' 0 5" },
        { paragraphs, "Paragraphs", 3, 0, "double", "'ab\\ncd\\nef' 0 5" },
        { paragraphs, "Paragraphs", 1, 7, "double", "'ab\\ncd\\nef' 8 0" },
        { paragraphs, "Paragraphs", 1, 1, "double", "'ab\\ncd\\nef' 0 2" },
        // The last paragraph: the drag started at the end, which stays selected.
        { paragraphs, "Paragraphs", 7, 1, "double", "'ab\\ncd\\nef' 0 8" },
        { paragraphs, "Paragraphs", 7, 8, "double", "'ab\\ncd\\nef' 8 6" },
        // Drags starting at 0 and 1 select from the text's start.
        { paragraphs, "Paragraphs", 0, 4, "press", "'ab\\ncd\\nef' 5 0" },
        { paragraphs, "Paragraphs", 1, 4, "press", "'ab\\ncd\\nef' 5 0" },
        { paragraphs, "Paragraphs", 1, 0, "press", "'ab\\ncd\\nef' 0 0" },
        { paragraphs, "Paragraphs", 0, 8, "press", "'ab\\ncd\\nef' 8 0" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Run("Drag", Fields({ c.text, c.snapping, std::to_string(c.click), std::to_string(c.drag), c.how })))
            << c.snapping << " on '" << c.text << "' from " << c.click << " to " << c.drag << " (" << c.how << ")";
}

TEST_F(TextEditorScriptTest, PressesPlaceTheCursorShiftKeepsItAndPlainDragsMoveOnlyTheCursor)
{
    EXPECT_EQ("press 'abcdefgh' 3 3|shift press 'abcdefgh' 3 6|drag 'abcdefgh' 1 6|over: False True False False",
              Run("PressesAndDrags"));
}

TEST_F(TextEditorScriptTest, TheSelectionMovesToTheAlternativeCursor)
{
    EXPECT_EQ("no alt 'abcdef' 3 1|alt 5|after 'adebcf' 5 5 alt -1|before 'adebcf' 1 1|clamped alt 1", Run("MoveSelection"));
}

// A 20-character line (160 pixels) in a field 52 pixels wide inside its
// padding of 4: the cursor's pixel x is 4 + 8 x index, and the text scrolls
// just enough to keep it in view; a short text never scrolls.
TEST_F(TextEditorScriptTest, DrawingScrollsTheTextJustEnoughToKeepTheCursorInView)
{
    const std::string line = "abcdefghijklmnopqrst";
    EXPECT_EQ("0,0|32,0|32,0|112,0|0,0|after: 'before' offsets [0.0; 0.0] [0.0; 0.0]",
              Run("Scroll", Fields({ line, "4 4 2 2", "60 14", "0 10 8 20 0" })));
    EXPECT_EQ("0,0|0,0|after: 'before' offsets [0.0; 0.0] [0.0; 0.0]", Run("Scroll", Fields({ "abc", "4 4 2 2", "60 14", "3 0" })));
    // Six lines of 10 pixels, three of them in view inside a padding of 2
    // above and below: down to the last line, then back to the first.
    EXPECT_EQ("0,0|0,0|0,30|0,30|0,0|after: 'before' offsets [0.0; 0.0] [0.0; 0.0]",
              Run("Scroll", Fields({ "a\nb\nc\nd\ne\nf", "4 4 2 2", "60 34", "0 4 10 8 0" })));
}
} // namespace

// The cursor, the selection and the alternative cursor are drawn where the
// scrolled text has their characters: 8 pixels a character from the padded
// left edge at 14, less the scroll.
TEST_F(TextEditorScriptTest, TheCursorSelectionAndAlternativeCursorAreDrawnWhereTheScrolledTextPutsThem)
{
    ASSERT_NE(nullptr, GetDefaultDeviceTexture());
    ASSERT_NE(nullptr, GetGUIBlendMaterial());
    struct Case
    {
        int cursor, anchor, alt;
        const char* trace;
        std::vector<Rectf> drawn;
    };
    // Cursor 20 scrolls by 112, cursor 10 by 32.
    const Case cases[] = {
        { 20, 20, -1, "scrolled 112|alt -1|drawing", { Rectf(62, 22, 1, 10) } },
        { 10, 14, -1, "scrolled 32|alt -1|drawing", { Rectf(62, 22, 33, 10) } },
        { 10, 14, 12, "scrolled 32|alt 12|drawing", { Rectf(62, 22, 33, 10), Rectf(78, 22, 1, 10) } },
    };
    for (const Case& c : cases)
    {
        const size_t before = Quads(m_Recording).size();
        CallScript(*m_Probe, "DrawSelection",
                   BoxString(Fields({ "abcdefghijklmnopqrst", std::to_string(c.cursor), std::to_string(c.anchor), std::to_string(c.alt) })
                                 .c_str()));
        EXPECT_EQ(c.trace, TakeTrace());
        // The first draw's cursor, then the second draw's rectangles.
        const std::vector<DrawnQuad> quads = Quads(m_Recording);
        ASSERT_EQ(before + 1 + c.drawn.size(), quads.size()) << c.cursor << " " << c.anchor;
        for (size_t i = 0; i < c.drawn.size(); ++i)
        {
            const Rectf& r = quads[before + 1 + i].rect;
            EXPECT_EQ(c.drawn[i], r) << c.cursor << " " << c.anchor << ", rectangle " << i << ": " << r.x << ", " << r.y << ", "
                                     << r.width << ", " << r.height;
        }
    }
}
