// Internal calls of the control-ID lists, the GUI utility's flags and
// skins, the styles' native records and the clip stack.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/GUIUtility.generated.h"

#include <cstring>
#include <unordered_set>
#include <vector>

#include "Runtime/ExportGenerated/DeviceScripting.h"
#include "Runtime/ExportGenerated/GUIScripting.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GUI/GUIClipState.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"

// ---------------------------------------------------------------- IDList

namespace
{
// Connects managed GUI code to native state: the calls check or convert their arguments, then pass
// them to an ID list, the GUI manager, the clip state or a style record. A managed style owns a
// native GUIStyle through its pointer field: Init makes it, ApplyToCache copies the managed fields
// into it, measuring and drawing calls take it as a raw pointer, and Cleanup queues its deletion.
// Managed field offsets are looked up by name once and cached, and the calls that use them raise
// if one is missing. NativeIDList itself turns a null list handle into a managed exception.
IDList& NativeIDList(void* handle, const char* caller)
{
    // The dereference below relies on this raise leaving the function; the caller's name only goes
    // into the message.
    if (handle == nullptr)
        RaiseNullReferenceExceptionFormat("%s accessing GUI state from destroyed monobehaviour", caller);
    return *static_cast<IDList*>(handle);
}
} // namespace

extern "C" void ZorvaEngine_IDList_ResetIdx(void* handle)
{
    // Only the index goes back to 0; nothing else in the list is touched here.
    NativeIDList(handle, "ResetIDx").index = 0;
}

extern "C" int ZorvaEngine_IDList_CalculateNextFromHintList(void* handle, int hint)
{
    return IDList::CalculateNextFromHintList(NativeIDList(handle, "CalculateNextFromHintList"), hint);
}

extern "C" void ZorvaEngine_IDList_Internal_SkipToControlID(void* handle, int id)
{
    IDList::SkipToControlID(NativeIDList(handle, "SkipToControlID"), id);
}

// ---------------------------------------------------------------- GUIUtility

namespace
{
const char* const kGameSkinName = "GameSkin/GameSkin.guiskin";
const int kScriptObjectClassID = 114;
const int kSkinModeCount = 3;

// The skins of the three skin modes, by instance ID (0: none yet).
int gSkinInstanceIDs[kSkinModeCount] = { 0, 0, 0 };
} // namespace

extern "C" void ZorvaEngine_GUIUtility_Internal_ExitGUI()
{
}

extern "C" MonoObject* ZorvaEngine_GUIUtility_GetInGameWindowsIDList()
{
    // The state keeps a GC handle rather than an object pointer, because the collector does not
    // see native memory. Handle 0 means no list was set, and managed code then gets null.
    const uint32_t handle = GetGlobalGUIState().windowListHandle;
    return handle != 0 ? mono_gchandle_get_target(handle) : nullptr;
}

// Only mode 0 has a skin here: the built-in game skin, looked up again
// whenever the one found before is no longer loaded.
extern "C" MonoObject* ZorvaEngine_GUIUtility_Internal_LoadSkin(int skinNo, MonoReflectionType*)
{
    // This runs before the mode is checked, so a call for mode 1 or 2 also refreshes slot 0.
    if (Object::FindInstanceInMemory(gSkinInstanceIDs[0]) == nullptr)
    {
        Object* skin = GetBuiltinResourceManager().GetResource(kScriptObjectClassID, kGameSkinName);
        // The ID is stored instead of the pointer, so an unloaded skin shows up as a failed lookup
        // and not as a dangling pointer. A failed load stores 0, which leaves the slot marked as
        // empty.
        gSkinInstanceIDs[0] = skin != nullptr ? skin->GetInstanceID() : 0;
    }
    if (skinNo != 0)
        return nullptr;
    Object* skin = PPtr<Object>::FromInstanceID(gSkinInstanceIDs[0]).Dereference();
    return ObjectToScriptingWrapper(skin);
}

extern "C" MonoString* ZorvaEngine_GUIUtility_get_systemCopyBuffer()
{
    return CreateScriptingStringFromStd(GetDeviceScripting().GetCopyBuffer());
}

extern "C" void ZorvaEngine_GUIUtility_set_systemCopyBuffer(MonoString* value)
{
    GetDeviceScripting().SetCopyBuffer(ScriptingStringToStdString(value));
}

extern "C" MonoBoolean ZorvaEngine_GUIUtility_get_textFieldInput()
{
    return GetInputManager().GetTextFieldInput();
}

extern "C" void ZorvaEngine_GUIUtility_set_textFieldInput(MonoBoolean value)
{
    // The comparison turns any nonzero byte into true, so 2 counts the same as 1.
    GetInputManager().SetTextFieldInput(value != 0);
}

extern "C" void ZorvaEngine_GUIUtility_SetKeyboardScriptInstanceID(int id)
{
    GetGUIManager().SetKeyboardScriptInstanceID(id);
}

extern "C" void ZorvaEngine_GUIUtility_SetMouseUsed(MonoBoolean used)
{
    GetGUIManager().SetMouseUsed(used != 0);
}

extern "C" MonoBoolean ZorvaEngine_GUIUtility_GetMouseUsed()
{
    return GetGUIManager().GetMouseUsed();
}

extern "C" MonoBoolean ZorvaEngine_GUIUtility_CurrentScriptHasKeyboardFocus()
{
    return GetGUIManager().CurrentScriptHasKeyboardFocus();
}

extern "C" int ZorvaEngine_GUIUtility_GetKeyboardDirection()
{
    return GetGUIManager().GetKeyboardDirection();
}

extern "C" void ZorvaEngine_GUIUtility_SetKeyboardDirection(int direction)
{
    GetGUIManager().SetKeyboardDirection(direction);
}

extern "C" void ZorvaEngine_GUIUtility_SetHasKeyboardControl(MonoBoolean value)
{
    GetGUIManager().SetHasKeyboardControl(value != 0);
}

extern "C" void ZorvaEngine_GUIUtility_SetDidGUIWindowsEatLastEvent(MonoBoolean value)
{
    GetGUIManager().SetDidGUIWindowsEatLastEvent(value != 0);
}

// ---------------------------------------------------------------- GUIStyle

namespace
{
// Where a managed field sits: in an object, from its start; in a value
// type's data (its boxed form less the header), from the data's start.
int FieldOffset(MonoClass* klass, const char* name, bool inValueType)
{
    // A null class is accepted, so a failed class lookup can be passed straight in and comes out
    // as -1.
    MonoClassField* field = klass != nullptr ? mono_class_get_field_from_name(klass, name) : nullptr;
    if (field == nullptr)
        return -1;
    // Mono counts a field's offset from the start of the boxed object, even for a value type. With
    // the 8-byte header of a 32-bit runtime, a struct's first field is reported at 8 and becomes 0
    // here.
    return int(mono_field_get_offset(field)) - (inValueType ? int(sizeof(MonoObject)) : 0);
}

// Gives the class of a field's declared type, so the state and offset classes are reached through
// the style without naming them. A null class or an unknown field gives null, which FieldOffset
// then turns into -1.
MonoClass* FieldClass(MonoClass* klass, const char* name)
{
    MonoClassField* field = klass != nullptr ? mono_class_get_field_from_name(klass, name) : nullptr;
    return field != nullptr ? mono_class_from_mono_type(mono_field_get_type(field)) : nullptr;
}

// Views raw memory as a T, with no check of type or bounds. T must match the managed field's size
// and kind, and the offset must come from a complete layout: -1 would point just before the data.
// The result is a reference, so a caller can also write the field, as RecordOfStyle's callers do.
template<class T> T& FieldAt(void* data, int offset)
{
    return *reinterpret_cast<T*>(static_cast<char*>(data) + offset);
}

// These values index both kStyleFieldNames and StyleLayout::style, so a field added here needs its
// name at the same place in the table.
enum StyleField
{
    kStylePtr,
    // The eight states from here to kStyleOnFocused must stay adjacent and in this order, because
    // ApplyToCache reaches them as kStyleNormal + i.
    kStyleNormal,
    kStyleHover,
    kStyleActive,
    kStyleFocused,
    kStyleOnNormal,
    kStyleOnHover,
    kStyleOnActive,
    kStyleOnFocused,
    kStyleBorder,
    kStylePadding,
    kStyleMargin,
    kStyleOverflow,
    kStyleFont,
    kStyleImagePosition,
    kStyleAlignment,
    kStyleWordWrap,
    kStyleTextClipping,
    kStyleContentOffset,
    kStyleClipOffset,
    kStyleFixedWidth,
    kStyleFixedHeight,
    kStyleFontSize,
    kStyleFontStyle,
    // Not a field but the size of both tables, 24 as the list stands, so it has to stay last.
    kStyleFieldCount,
};

// Each name must match the managed field exactly, or its offset stays -1 and the whole layout
// counts as incomplete. Leaving an entry out still compiles, but shifts the later names and puts a
// null at the end.
const char* const kStyleFieldNames[kStyleFieldCount] = {
    "m_Ptr",          "m_Normal",        "m_Hover",         "m_Active",        "m_Focused",       "m_OnNormal",
    "m_OnHover",      "m_OnActive",      "m_OnFocused",     "m_Border",        "m_Padding",       "m_Margin",
    "m_Overflow",     "m_Font",          "m_ImagePosition", "m_Alignment",     "m_WordWrap",      "m_TextClipping",
    "m_ContentOffset", "m_ClipOffset",   "m_FixedWidth",    "m_FixedHeight",   "m_FontSize",      "m_FontStyle",
};

// The managed style's layout, taken from the runtime once.
struct StyleLayout
{
    int style[kStyleFieldCount];
    // Offsets inside the objects the style refers to, not inside the style itself.
    int stateBackground, stateTextColor;
    int offsetLeft, offsetRight, offsetTop, offsetBottom;
    // True only when every offset was found; it has to be tested before any of them is used.
    bool complete;
};

// Fills the static layout on the first call and hands out the same one afterwards.
const StyleLayout& GetStyleLayout()
{
    static StyleLayout layout;
    static bool known = false;
    if (known)
        return layout;
    MonoClass* style = GetMonoManager().GetCommonClasses().guiStyle;
    // A missing style class makes the layout incomplete from the start, and the loop below can
    // only keep or lower this flag, never raise it again.
    layout.complete = style != nullptr;
    for (int i = 0; i < kStyleFieldCount; ++i)
    {
        layout.style[i] = FieldOffset(style, kStyleFieldNames[i], false);
        layout.complete = layout.complete && layout.style[i] >= 0;
    }
    // The class of m_Normal stands for all eight states and that of m_Border for all four edge
    // offsets, so the offsets hold for the others only while they share those classes.
    MonoClass* state = FieldClass(style, "m_Normal");
    MonoClass* offset = FieldClass(style, "m_Border");
    // States and edge offsets are separate objects reached by reference, so their field offsets
    // keep the object header.
    layout.stateBackground = FieldOffset(state, "m_Background", false);
    layout.stateTextColor = FieldOffset(state, "m_TextColor", false);
    layout.offsetLeft = FieldOffset(offset, "m_Left", false);
    layout.offsetRight = FieldOffset(offset, "m_Right", false);
    layout.offsetTop = FieldOffset(offset, "m_Top", false);
    layout.offsetBottom = FieldOffset(offset, "m_Bottom", false);
    layout.complete = layout.complete && layout.stateBackground >= 0 && layout.stateTextColor >= 0 &&
                      layout.offsetLeft >= 0 && layout.offsetRight >= 0 && layout.offsetTop >= 0 && layout.offsetBottom >= 0;
    // Set even when a field was missing, so a failed lookup is kept and not tried again.
    known = true;
    return layout;
}

// The address of the managed style's record field.
GUIStyle*& RecordOfStyle(MonoObject* style)
{
    const StyleLayout& layout = GetStyleLayout();
    // Must come before the field access: with an incomplete layout the pointer's offset may be -1.
    if (style == nullptr || !layout.complete)
        RaiseNullReferenceException(style);
    // Returned by reference so that Init and Cleanup can store into the managed field itself.
    return FieldAt<GUIStyle*>(style, layout.style[kStylePtr]);
}

// The record a drawing or measuring call names; 0 (a style whose record is
// gone) raises rather than reading freed memory.
GUIStyle& StyleRecord(void* target)
{
    if (target == nullptr)
        RaiseNullReferenceException();
    return *static_cast<GUIStyle*>(target);
}

// Goes from wrapper to instance ID without touching the native object; a null wrapper becomes ID
// 0, the empty reference.
PPtr<Object> ReferenceOf(MonoObject* wrapper)
{
    return PPtr<Object>::FromInstanceID(wrapper != nullptr ? GetScriptingWrapperInstanceID(wrapper) : 0);
}

// Copies one managed state's background and text colour into the native record.
void ReadState(MonoObject* state, const StyleLayout& layout, GUIStyleState& native)
{
    // A style without this state object keeps the values its record already had; they are not
    // reset.
    if (state == nullptr)
        return;
    // The background is held by instance ID, so the record keeps no raw pointer to the texture.
    native.background.SetInstanceID(ReferenceOf(FieldAt<MonoObject*>(state, layout.stateBackground)).GetInstanceID());
    native.textColor = FieldAt<ColorRGBAf>(state, layout.stateTextColor);
}

// Copies the four edges of a border, margin, padding or overflow. As with ReadState, a null object
// leaves the native values as they were.
void ReadOffset(MonoObject* offset, const StyleLayout& layout, RectOffset& native)
{
    if (offset == nullptr)
        return;
    native.left = FieldAt<int32_t>(offset, layout.offsetLeft);
    native.right = FieldAt<int32_t>(offset, layout.offsetRight);
    native.top = FieldAt<int32_t>(offset, layout.offsetTop);
    native.bottom = FieldAt<int32_t>(offset, layout.offsetBottom);
}

// The records the managed styles own, made and not yet freed. Kept here as
// well, since the only other pointer to a record lives in the collector's
// heap, which native leak checks do not read.
std::unordered_set<GUIStyle*>& LiveStyleRecords()
{
    // Never destroyed: styles may still be collected during exit.
    static std::unordered_set<GUIStyle*>* records = new std::unordered_set<GUIStyle*>();
    return *records;
}

// Takes a void pointer because Cleanup passes this function to the release queue as a callback.
void DeleteStyleRecord(void* record)
{
    GUIStyle* style = static_cast<GUIStyle*>(record);
    // Erased before the delete so the set does not hold a freed pointer.
    LiveStyleRecords().erase(style);
    delete style;
}

// Passes managed text on as UTF-16 without converting it; a null string becomes empty text. The
// length counts 16-bit units, so a character outside the basic plane, such as most emoji, counts
// as two.
UTF16String TextView(MonoString* text)
{
    if (text == nullptr)
        return UTF16String();
    return UTF16String(reinterpret_cast<const uint16_t*>(mono_string_chars(text)), mono_string_length(text));
}

Texture* ImageOf(MonoObject* image)
{
    return ScriptingWrapperTo<Texture>(image);
}

// The argument records' fields, by name, at the offsets the runtime gives.
struct DrawArgumentsLayout
{
    // Offsets into the bare struct data that the draw call receives, with the boxed header already
    // taken off.
    int text, image, target, position;
    bool complete;
};

// Works like GetStyleLayout: one lookup by name, cached whether or not it succeeded.
const DrawArgumentsLayout& GetDrawArgumentsLayout()
{
    static DrawArgumentsLayout layout;
    static bool known = false;
    if (known)
        return layout;
    // If the class is not found, each offset below becomes -1 and the layout is incomplete, which
    // Internal_Draw turns into an exception.
    MonoClass* klass = GetMonoManager().FindClassInAssemblies("ZorvaEngine", "Internal_DrawArguments");
    // True because the draw call gets a pointer to the struct's data, not to a boxed object.
    layout.text = FieldOffset(klass, "text", true);
    layout.image = FieldOffset(klass, "image", true);
    layout.target = FieldOffset(klass, "target", true);
    layout.position = FieldOffset(klass, "position", true);
    layout.complete = layout.text >= 0 && layout.image >= 0 && layout.target >= 0 && layout.position >= 0;
    known = true;
    return layout;
}

// The counterpart of DrawArgumentsLayout for drawing with a text selection, which adds the
// selection's two positions and two colours.
struct SelectionArgumentsLayout
{
    int target, text, image, position, firstPos, lastPos, cursorColor, selectionColor;
    bool complete;
};

// Same caching as GetDrawArgumentsLayout, for the larger argument struct.
const SelectionArgumentsLayout& GetSelectionArgumentsLayout()
{
    static SelectionArgumentsLayout layout;
    static bool known = false;
    if (known)
        return layout;
    MonoClass* klass = GetMonoManager().FindClassInAssemblies("ZorvaEngine", "Internal_DrawWithTextSelectionArguments");
    layout.target = FieldOffset(klass, "target", true);
    layout.text = FieldOffset(klass, "text", true);
    layout.image = FieldOffset(klass, "image", true);
    layout.position = FieldOffset(klass, "position", true);
    layout.firstPos = FieldOffset(klass, "firstPos", true);
    layout.lastPos = FieldOffset(klass, "lastPos", true);
    layout.cursorColor = FieldOffset(klass, "cursorColor", true);
    layout.selectionColor = FieldOffset(klass, "selectionColor", true);
    // One missing field is enough to make the selection call raise, since a single -1 offset would
    // read outside the struct.
    layout.complete = layout.target >= 0 && layout.text >= 0 && layout.image >= 0 && layout.position >= 0 &&
                      layout.firstPos >= 0 && layout.lastPos >= 0 && layout.cursorColor >= 0 && layout.selectionColor >= 0;
    known = true;
    return layout;
}
} // namespace

extern "C" void ZorvaEngine_GUIStyle_Init(MonoObject* self)
{
    GUIStyle*& record = RecordOfStyle(self);
    // A second Init keeps the existing record; replacing it would leak the old one and drop its
    // contents.
    if (record == nullptr)
    {
        record = new GUIStyle();
        // Registered as soon as it is stored, to be erased again by DeleteStyleRecord.
        LiveStyleRecords().insert(record);
    }
}

// Counts records made and not yet deleted. One that Cleanup has queued is still counted until the
// queued release runs.
int GetScriptStyleRecordCount()
{
    return int(LiveStyleRecords().size());
}

// Runs on the runtime's finalizer thread while the main thread may be
// drawing with the record: the record is freed on the main thread.
extern "C" void ZorvaEngine_GUIStyle_Cleanup(MonoObject* self)
{
    GUIStyle*& record = RecordOfStyle(self);
    // The record's address is queued rather than the managed style, which may be gone by the time
    // the release runs.
    if (record != nullptr)
        QueueReleaseFromFinalizer(&DeleteStyleRecord, record);
    // The reference writes through to the managed field, so a second Cleanup finds null and does
    // not queue the same record twice.
    record = nullptr;
}

// Copies every managed field except the pointer into the native record, so that native drawing and
// measuring see the current values. Later changes to the managed fields do not reach the record
// until this is called again.
extern "C" void ZorvaEngine_GUIStyle_Internal_ApplyToCache(MonoObject* self)
{
    GUIStyle* record = RecordOfStyle(self);
    // Without a record there is nothing to refresh; this call does not create one.
    if (record == nullptr)
        return;
    // RecordOfStyle has already raised if the layout was incomplete, so the offsets can be used
    // without another test.
    const StyleLayout& layout = GetStyleLayout();
    // Listed in the order of the StyleField states; swapping two entries would send one state's
    // values to another.
    GUIStyleState* states[] = { &record->m_Normal,   &record->m_Hover,   &record->m_Active,   &record->m_Focused,
                                &record->m_OnNormal, &record->m_OnHover, &record->m_OnActive, &record->m_OnFocused };
    // With i = 0 this reads field 1, m_Normal, into the first entry; with i = 4 it reads field 5,
    // m_OnNormal, into the fifth.
    for (int i = 0; i < 8; ++i)
        ReadState(FieldAt<MonoObject*>(self, layout.style[kStyleNormal + i]), layout, *states[i]);
    ReadOffset(FieldAt<MonoObject*>(self, layout.style[kStyleBorder]), layout, record->m_Border);
    ReadOffset(FieldAt<MonoObject*>(self, layout.style[kStyleMargin]), layout, record->m_Margin);
    ReadOffset(FieldAt<MonoObject*>(self, layout.style[kStylePadding]), layout, record->m_Padding);
    ReadOffset(FieldAt<MonoObject*>(self, layout.style[kStyleOverflow]), layout, record->m_Overflow);
    // A null font gives ID 0, which clears the record's font, unlike a null state or offset, which
    // changes nothing.
    record->m_Font.SetInstanceID(ReferenceOf(FieldAt<MonoObject*>(self, layout.style[kStyleFont])).GetInstanceID());
    record->m_ImagePosition = FieldAt<int32_t>(self, layout.style[kStyleImagePosition]);
    record->m_Alignment = FieldAt<int32_t>(self, layout.style[kStyleAlignment]);
    // Read as a MonoBoolean and not as an int, since a wider read would take in the bytes of
    // neighbouring fields.
    record->m_WordWrap = FieldAt<MonoBoolean>(self, layout.style[kStyleWordWrap]) != 0;
    record->m_TextClipping = FieldAt<int32_t>(self, layout.style[kStyleTextClipping]);
    // The vector lies inside the managed style as a value, so it is read in place, with no
    // reference to follow.
    record->m_ContentOffset = FieldAt<Vector2f>(self, layout.style[kStyleContentOffset]);
    record->m_ClipOffset = FieldAt<Vector2f>(self, layout.style[kStyleClipOffset]);
    record->m_FixedWidth = FieldAt<float>(self, layout.style[kStyleFixedWidth]);
    record->m_FixedHeight = FieldAt<float>(self, layout.style[kStyleFixedHeight]);
    record->m_FontSize = FieldAt<int32_t>(self, layout.style[kStyleFontSize]);
    record->m_FontStyle = FieldAt<int32_t>(self, layout.style[kStyleFontStyle]);
}

extern "C" void ZorvaEngine_GUIStyle_SetDefaultFont(MonoObject* font)
{
    GUIStyle::SetDefaultFont(ScriptingWrapperTo<Font>(font));
}

extern "C" float ZorvaEngine_GUIStyle_Internal_GetLineHeight(void* target)
{
    return StyleRecord(target).GetLineHeight();
}

extern "C" void ZorvaEngine_GUIStyle_Internal_CalcSize(void* target, MonoString* text, MonoObject* image, Vector2f* ret)
{
    // Resolved first, so a null target raises before the text and image are looked at.
    GUIStyle& style = StyleRecord(target);
    *ret = style.CalcSize(TextView(text), ImageOf(image));
}

extern "C" float ZorvaEngine_GUIStyle_Internal_CalcHeight(void* target, MonoString* text, MonoObject* image, float width)
{
    GUIStyle& style = StyleRecord(target);
    return style.CalcHeight(TextView(text), ImageOf(image), width);
}

extern "C" void ZorvaEngine_GUIStyle_Internal_CalcMinMaxWidth(void* target, MonoString* text, MonoObject* image,
                                                              float* minWidth, float* maxWidth)
{
    GUIStyle& style = StyleRecord(target);
    // Both widths come back through the caller's pointers, which are passed on unchecked.
    style.CalcMinMaxWidth(TextView(text), ImageOf(image), minWidth, maxWidth);
}

extern "C" void ZorvaEngine_GUIStyle_Internal_Draw(void* arguments, MonoBoolean isHover, MonoBoolean isActive,
                                                   MonoBoolean on, MonoBoolean hasKeyboardFocus)
{
    const DrawArgumentsLayout& layout = GetDrawArgumentsLayout();
    // Has to precede the reads below, which would use negative offsets if a field was not found.
    if (!layout.complete)
        RaiseNullReferenceException();
    // The struct carries the style's native record as a raw pointer; StyleRecord raises if it is
    // null.
    GUIStyle& style = StyleRecord(FieldAt<void*>(arguments, layout.target));
    // The rectangle is stored inside the struct, while text and image are references to managed
    // objects and are converted on the way.
    style.Draw(FieldAt<Rectf>(arguments, layout.position), TextView(FieldAt<MonoString*>(arguments, layout.text)),
               ImageOf(FieldAt<MonoObject*>(arguments, layout.image)), isHover != 0, isActive != 0, on != 0,
               hasKeyboardFocus != 0);
}

extern "C" void ZorvaEngine_GUIStyle_Internal_DrawWithTextSelection(void* arguments, MonoBoolean isHover,
                                                                    MonoBoolean isActive, MonoBoolean on,
                                                                    MonoBoolean hasKeyboardFocus,
                                                                    MonoBoolean drawSelectionAsComposition)
{
    const SelectionArgumentsLayout& layout = GetSelectionArgumentsLayout();
    // Same rule as in Internal_Draw: no offset is used unless all eight were found.
    if (!layout.complete)
        RaiseNullReferenceException();
    GUIStyle& style = StyleRecord(FieldAt<void*>(arguments, layout.target));
    // The two positions are passed on as they come, with no ordering or clamping here.
    style.DrawWithTextSelection(FieldAt<Rectf>(arguments, layout.position),
                                TextView(FieldAt<MonoString*>(arguments, layout.text)),
                                ImageOf(FieldAt<MonoObject*>(arguments, layout.image)), isHover != 0, isActive != 0,
                                on != 0, hasKeyboardFocus != 0, drawSelectionAsComposition != 0,
                                FieldAt<int32_t>(arguments, layout.firstPos), FieldAt<int32_t>(arguments, layout.lastPos),
                                FieldAt<ColorRGBAf>(arguments, layout.cursorColor),
                                FieldAt<ColorRGBAf>(arguments, layout.selectionColor));
}

extern "C" void ZorvaEngine_GUIStyle_INTERNAL_CALL_Internal_DrawCursor(void* target, Rectf* position, MonoString* text,
                                                                        MonoObject* image, int pos, ColorRGBAf* cursorColor)
{
    GUIStyle& style = StyleRecord(target);
    // The position and colour arrive as pointers and are read unchecked; the cursor index is not
    // range-checked here.
    style.DrawCursor(*position, TextView(text), ImageOf(image), pos, *cursorColor);
}

extern "C" void ZorvaEngine_GUIStyle_INTERNAL_CALL_Internal_GetCursorPixelPosition(void* target, Rectf* position,
                                                                                    MonoString* text, MonoObject* image,
                                                                                    int cursorStringIndex, Vector2f* ret)
{
    GUIStyle& style = StyleRecord(target);
    *ret = style.GetCursorPixelPosition(*position, TextView(text), ImageOf(image), cursorStringIndex);
}

extern "C" int ZorvaEngine_GUIStyle_INTERNAL_CALL_Internal_GetCursorStringIndex(void* target, Rectf* position,
                                                                                 MonoString* text, MonoObject* image,
                                                                                 Vector2f* cursorPixelPosition)
{
    GUIStyle& style = StyleRecord(target);
    return style.GetCursorStringIndex(*position, TextView(text), ImageOf(image), *cursorPixelPosition);
}

extern "C" float ZorvaEngine_GUIStyle_Internal_GetCursorFlashOffset()
{
    // The offset is the manager's last input time, so it follows user input and is not a fixed
    // phase.
    return GetGUIManager().GetLastInputTime();
}

// ---------------------------------------------------------------- GUISettings

extern "C" float ZorvaEngine_GUISettings_Internal_GetCursorFlashSpeed()
{
    // A constant on this platform; no settings object is consulted.
    return 2.0f;
}

// ---------------------------------------------------------------- GUIClip

extern "C" void ZorvaEngine_GUIClip_Begin(MonoObject* e, int type)
{
    // The managed event is turned into its native record first, because the clip state works on
    // that and not on the managed object.
    GetGUIClipState().Begin(ScriptingEventToInputEvent(e), type);
}

extern "C" void ZorvaEngine_GUIClip_End(int type)
{
    // Takes no event, unlike Pop and Reapply, so only the type is passed on.
    GetGUIClipState().End(type);
}

extern "C" void ZorvaEngine_GUIClip_EndThroughException()
{
    GetGUIClipState().EndThroughException();
}

extern "C" void ZorvaEngine_GUIClip_INTERNAL_CALL_Push(MonoObject* e, int type, Rectf* screenRect, Vector2f* scrollOffset,
                                                        Vector2f* renderOffset, MonoBoolean resetOffset)
{
    // The rectangle and both offsets are read through their pointers unchecked, so all three must
    // be valid.
    GetGUIClipState().Push(ScriptingEventToInputEvent(e), type, *screenRect, *scrollOffset, *renderOffset, resetOffset != 0);
}

extern "C" void ZorvaEngine_GUIClip_Pop(MonoObject* e, int type)
{
    GetGUIClipState().Pop(ScriptingEventToInputEvent(e), type);
}

extern "C" void ZorvaEngine_GUIClip_Reapply(MonoObject* e, int type)
{
    GetGUIClipState().Reapply(ScriptingEventToInputEvent(e), type);
}

extern "C" void ZorvaEngine_GUIClip_INTERNAL_CALL_SetMatrix(MonoObject* e, int type, Matrix4x4f* m)
{
    GetGUIClipState().SetMatrix(ScriptingEventToInputEvent(e), type, *m);
}

// Returned by value, unlike the Clip and Unclip calls below, which write their results back
// through the argument.
extern "C" Matrix4x4f ZorvaEngine_GUIClip_GetMatrix()
{
    return GetGUIClipState().GetMatrix();
}

// The pointer is both input and output: the point is read, converted, and then overwritten with
// the result.
extern "C" void ZorvaEngine_GUIClip_INTERNAL_CALL_Clip_Vector2(Vector2f* absolutePos)
{
    *absolutePos = GetGUIClipState().ClipPoint(*absolutePos);
}

extern "C" void ZorvaEngine_GUIClip_INTERNAL_CALL_Unclip_Vector2(Vector2f* pos)
{
    *pos = GetGUIClipState().UnclipPoint(*pos);
}

// Converts in place like the point version, so a caller that still needs the original rectangle
// must keep its own copy.
extern "C" void ZorvaEngine_GUIClip_INTERNAL_CALL_Clip_Rect(Rectf* absoluteRect)
{
    *absoluteRect = GetGUIClipState().ClipRect(*absoluteRect);
}

extern "C" void ZorvaEngine_GUIClip_INTERNAL_CALL_Unclip_Rect(Rectf* rect)
{
    *rect = GetGUIClipState().UnclipRect(*rect);
}

extern "C" Rectf ZorvaEngine_GUIClip_get_topmostRect()
{
    return GetGUIClipState().GetTopmostRect();
}

extern "C" Rectf ZorvaEngine_GUIClip_get_visibleRect()
{
    return GetGUIClipState().GetVisibleRect();
}

extern "C" MonoBoolean ZorvaEngine_GUIClip_get_enabled()
{
    return GetGUIClipState().GetEnabled();
}

extern "C" void ZorvaEngine_GUIClip_set_enabled(MonoBoolean value)
{
    GetGUIClipState().SetEnabled(value != 0);
}

// Here the pointer is output only; what it held before is not read.
extern "C" void ZorvaEngine_GUIClip_INTERNAL_GetAbsoluteMousePosition(Vector2f* output)
{
    *output = GetGUIClipState().GetAbsoluteMousePosition();
}

extern "C" void ZorvaEngine_GUIClip_INTERNAL_CALL_SetAbsoluteMousePosition(Vector2f* position)
{
    GetGUIClipState().SetAbsoluteMousePosition(*position);
}

extern "C" void ZorvaEngine_GUIClip_INTERNAL_CALL_SetAbsoluteGUIScroll(Vector2f* scroll)
{
    GetGUIClipState().SetAbsoluteGUIScroll(*scroll);
}

extern "C" void ZorvaEngine_GUIClip_INTERNAL_CALL_SetGUIClipRect(Rectf* rect)
{
    // Goes to a free function, not through GetGUIClipState() as the other clip calls do.
    SetGUIClipRect(*rect);
}
