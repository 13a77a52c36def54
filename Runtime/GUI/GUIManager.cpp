/*
 * Queues input events and runs them, and the repaint, through the GUI scripts. SendQueuedEvents
 * hands each queued event to DoGUIEvent as an event pass; Repaint builds its event from the last
 * one seen and runs a repaint pass. DoGUIEvent first calls the behaviours without automatic
 * layout, then lays out the others to learn their depths, and sends them the real event in depth
 * order, or in reverse for a repaint. Calls to scripts and the managed GUI go through the
 * replaceable table gCalls.
 */
#include "Runtime/GUI/GUIManager.h"

#include <algorithm>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/GUI/GUIClipState.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"

namespace
{
GUIManager* gManager = nullptr;

// The managed methods of the script host's common classes; each is null
// when the managed GUI did not have it at start-up.
const CommonScriptingClasses* CommonClasses()
{
    MonoManager* manager = static_cast<MonoManager*>(GetManagerPtrFromContext(ManagerContext::kMonoManager));
    return manager != nullptr ? &manager->GetCommonClasses() : nullptr;
}

// Runs the managed begin steps on a managed copy of the event. Whether a window used the event is
// read from the copy's type afterwards, so both calls must get the same copy.
bool ManagedDoWindows(InputEvent& event)
{
    const CommonScriptingClasses* classes = CommonClasses();
    if (classes == nullptr)
        return false;
    MonoObject* copy = CreateScriptingEventCopy(event);
    if (copy == nullptr)
        return false;
    if (gManager != nullptr)
        gManager->SetDidGUIWindowsEatLastEvent(false);
    const GUIState& state = GetGlobalGUIState();
    MonoObject* windowList = state.windowListHandle != 0 ? mono_gchandle_get_target(state.windowListHandle) : nullptr;
    int skinMode = 0, instanceID = 0, automaticLayout = 1, zero = 0;
    if (classes->beginGUI != nullptr)
    {
        // Mono takes value types by address and objects as the reference itself, hence the mix of
        // plain and address-of arguments.
        void* args[] = { copy, &skinMode, &instanceID, &automaticLayout, windowList };
        CallScriptingMethod(classes->beginGUI, args);
    }
    if (classes->beginWindows != nullptr)
    {
        void* args[] = { copy, &skinMode, windowList, &zero };
        CallScriptingMethod(classes->beginWindows, args);
    }
    return GetScriptingEventRecord(copy).type == InputEvent::kUsed;
}

bool BehaviourDoGUI(MonoBehaviour& behaviour, InputEvent& event, bool useLayout, bool layoutAtEnd, bool endWindows,
                    int skinMode)
{
    return behaviour.OnGUI(event, useLayout, layoutAtEnd, endWindows, skinMode);
}

void ManagedBeginTabControlSearch()
{
    const CommonScriptingClasses* classes = CommonClasses();
    if (classes != nullptr && classes->beginTabControlSearch != nullptr)
        CallScriptingMethod(classes->beginTabControlSearch, nullptr);
}

void ManagedEndTabControlSearch(int direction)
{
    const CommonScriptingClasses* classes = CommonClasses();
    if (classes == nullptr || classes->endTabControlSearch == nullptr)
        return;
    void* args[] = { &direction };
    CallScriptingMethod(classes->endTabControlSearch, args);
}

void ManagedSetKeyboardControl(int controlID)
{
    const CommonScriptingClasses* classes = CommonClasses();
    if (classes == nullptr || classes->setKeyboardControl == nullptr)
        return;
    void* args[] = { &controlID };
    CallScriptingMethod(classes->setKeyboardControl, args);
}

// The code below checks each entry for null before calling it, so a replacement table may leave
// entries out.
GUIManagerScriptCalls gCalls = GetDefaultGUIManagerScriptCalls();

// Stable, ascending by depth, through a scratch buffer kept from pass to pass.
void SortByDepth(std::vector<GUIDepthEntry>& entries, std::vector<GUIDepthEntry>& scratch)
{
    const size_t n = entries.size();
    scratch.resize(n);
    // Bottom-up merge sort: runs of 1, 2, 4 and so on are merged in pairs. Depths 3, 1, 2 become
    // 1, 3, 2 after width 1 and 1, 2, 3 after width 2.
    for (size_t width = 1; width < n; width *= 2)
    {
        for (size_t left = 0; left < n; left += 2 * width)
        {
            // Both bounds are cut to n, so a last run that is short or has no partner is merged or
            // copied without reading past the end.
            const size_t middle = std::min(left + width, n), right = std::min(left + 2 * width, n);
            size_t a = left, b = middle, out = left;
            // On equal depths the left run's entry is taken, which keeps the sort stable: scripts
            // of the same depth stay in list order.
            while (a < middle && b < right)
                scratch[out++] = entries[b].depth < entries[a].depth ? entries[b++] : entries[a++];
            while (a < middle)
                scratch[out++] = entries[a++];
            while (b < right)
                scratch[out++] = entries[b++];
        }
        // After each round the merged data moves back into entries, so the next round and the
        // caller read the result there.
        entries.swap(scratch);
    }
}

MonoBehaviour* ResolveBehaviour(int instanceID)
{
    // Gives null both for an ID that is no longer in memory and for an object that is not a
    // MonoBehaviour.
    return dynamic_cast<MonoBehaviour*>(Object::FindInstanceInMemory(instanceID));
}
} // namespace

GUIManagerScriptCalls GetDefaultGUIManagerScriptCalls()
{
    GUIManagerScriptCalls calls = {};
    calls.doGUI = &BehaviourDoGUI;
    calls.doWindows = &ManagedDoWindows;
    calls.beginTabControlSearch = &ManagedBeginTabControlSearch;
    calls.endTabControlSearch = &ManagedEndTabControlSearch;
    calls.setKeyboardControl = &ManagedSetKeyboardControl;
    return calls;
}

// Returns the table it replaces, so a caller can put it back later.
GUIManagerScriptCalls SetGUIManagerScriptCalls(const GUIManagerScriptCalls& calls)
{
    GUIManagerScriptCalls previous = gCalls;
    gCalls = calls;
    return previous;
}

GUIManager::GUIManager()
    : m_CurrentDepth(1), m_MouseUsed(false), m_WindowsAteEvent(false), m_RepaintPass(false),
      m_KeyboardControl(false), m_KeyboardDirection(0), m_LastInputTime(0.0f), m_KeyboardScript(0),
      m_CurrentScript(0)
{
}

GUIManager::~GUIManager()
{
    // The behaviours keep their nodes; only the links go.
    while (!m_GUIScripts.empty())
        m_GUIScripts.First()->RemoveFromList();
}

void GUIManager::QueueEvent(const InputEvent& event)
{
    switch (event.type)
    {
    case InputEvent::kMouseMove:
        // Moves only update what the next repaint is built from.
        m_LastEvent.Assign(event);
        return;
    case InputEvent::kIgnore:
        return;
    case InputEvent::kMouseDown:
    case InputEvent::kMouseUp:
    case InputEvent::kKeyDown:
        if (TimeManager* time = GetTimeManagerPtr())
            m_LastInputTime = (float)time->GetRealtimeSinceStartup();
        break;
    default:
        break;
    }
    // Repaint copies this event, so it is updated for queued events as well as for moves.
    m_LastEvent.Assign(event);
    m_EventQueue.push_back(event);
}

void GUIManager::SendQueuedEvents()
{
    while (!m_EventQueue.empty())
    {
        DoGUIEvent(m_EventQueue.front(), true);
        m_EventQueue.pop_front();
    }
}

void GUIManager::Repaint()
{
    // Cleared before the scripts run, so that a request made during this repaint is not wiped out
    // by it.
    if (InputManager* input = static_cast<InputManager*>(GetManagerPtrFromContext(ManagerContext::kInputManager)))
        input->SetTextFieldInput(false);
    // A copy, so the change of type below does not reach m_LastEvent.
    InputEvent repaint(m_LastEvent);
    repaint.type = InputEvent::kRepaint;
    DoGUIEvent(repaint, false);
}

void GUIManager::AddGUIScript(ListNode<MonoBehaviour>& node)
{
    m_GUIScripts.PushBack(node);
}

void GUIManager::SetMouseUsed(bool used)
{
    // Ignored outside the repaint pass; for mouse button events DoGUIEvent sets the flag itself
    // from whether the event was used.
    if (m_RepaintPass)
        m_MouseUsed = used;
}

bool GUIManager::CurrentScriptHasKeyboardFocus() const
{
    // Zero stands for no script, so two unset IDs do not count as focus.
    return m_CurrentScript != 0 && m_CurrentScript == m_KeyboardScript;
}

MonoBehaviour* GUIManager::GetCurrentScript() const
{
    return m_CurrentScript != 0 ? ResolveBehaviour(m_CurrentScript) : nullptr;
}

bool GUIManager::CallDoGUI(MonoBehaviour& behaviour, InputEvent& event, bool useLayout, bool layoutAtEnd,
                           bool endWindows)
{
    return gCalls.doGUI != nullptr && gCalls.doGUI(behaviour, event, useLayout, layoutAtEnd, endWindows, 0);
}

bool GUIManager::DoWindows(InputEvent& event)
{
    m_WindowsAteEvent = false;
    return gCalls.doWindows != nullptr && gCalls.doWindows(event);
}

bool GUIManager::DoGUIForEntry(MonoBehaviour& behaviour, InputEvent& event, bool endWindows)
{
    // Set before the call, because GetCurrentScript and CurrentScriptHasKeyboardFocus answer from
    // it while the script runs.
    m_CurrentScript = behaviour.GetInstanceID();
    return CallDoGUI(behaviour, event, true, true, endWindows);
}

void GUIManager::DoGUIEvent(InputEvent& event, bool eventPass)
{
    if (m_GUIScripts.empty())
    {
        m_MouseUsed = false;
        return;
    }

    // Kept aside because the layout pass overwrites event.type, which is put back before the real
    // delivery.
    const int type = event.type;
    int tabDirection = 0;
    if (type == InputEvent::kKeyDown && (event.character == 9 || event.character == 25))
    {
        // The direction comes from the Shift modifier, not from which of the two characters
        // arrived.
        tabDirection = (event.modifiers & InputEvent::kShift) != 0 ? -1 : 1;
        if (gCalls.beginTabControlSearch != nullptr)
            gCalls.beginTabControlSearch();
    }

    // Behaviours without automatic layout get every event, in list order. The
    // walk runs over its own head and puts each node back before the call:
    // a behaviour destroyed before its turn has left the list and is never
    // reached, and nothing is touched after a call.
    m_LayoutUsers.clear();
    m_LayoutUsers.reserve(m_GUIScripts.Count());
    {
        IntrusiveList walk;
        walk.Swap(m_GUIScripts);
        while (!walk.empty())
        {
            ListNode<MonoBehaviour>* node = static_cast<ListNode<MonoBehaviour>*>(walk.First());
            // Added during the walk, the others go behind it.
            IntrusiveList::InsertBefore(*const_cast<IntrusiveListNode*>(m_GUIScripts.End()), *node);
            MonoBehaviour& behaviour = *node->GetData();
            if (behaviour.GetUseGUILayout())
            {
                // The ID is stored, not the pointer, since scripts called before this one's turn
                // may destroy it.
                m_LayoutUsers.push_back(behaviour.GetInstanceID());
                continue;
            }
            m_CurrentDepth = 1;
            m_KeyboardControl = false;
            // The result is dropped: a behaviour without automatic layout cannot keep the event
            // from the layout users.
            CallDoGUI(behaviour, event, false, false, false);
        }
    }
    if (m_LayoutUsers.empty())
        return;

    // Layout: every layout user in list order, then the order by depth.
    event.type = InputEvent::kLayout;
    DoWindows(event);
    m_SortedEntries.clear();
    const size_t userCount = m_LayoutUsers.size();
    size_t k = 1;
    for (size_t i = 0; i < userCount; ++i)
    {
        MonoBehaviour* behaviour = ResolveBehaviour(m_LayoutUsers[i]);
        if (behaviour == nullptr)
            continue;
        // Reset before the call and read after it, so a script that leaves the depth alone is
        // sorted at 1 and does not inherit the depth of the one before.
        m_CurrentDepth = 1;
        m_KeyboardControl = false;
        CallDoGUI(*behaviour, event, true, true, k == userCount);
        m_SortedEntries.push_back(GUIDepthEntry{ m_CurrentDepth, m_LayoutUsers[i] });
        ++k;
    }
    SortByDepth(m_SortedEntries, m_SortScratch);
    bool keyboardScriptFound = false;
    for (const GUIDepthEntry& entry : m_SortedEntries)
        if (entry.behaviourInstanceID == m_KeyboardScript)
            keyboardScriptFound = true;
    // When the script with keyboard focus is not among the laid-out ones, focus passes to the
    // entry of lowest depth, or to none if there are no entries.
    if (!keyboardScriptFound)
        m_KeyboardScript = m_SortedEntries.empty() ? 0 : m_SortedEntries.front().behaviourInstanceID;
    event.type = type;

    // An entry whose behaviour an earlier call destroyed keeps its place for
    // the windows but is not called.
    bool used = false;
    const size_t n = m_SortedEntries.size();
    if (eventPass)
    {
        bool windowsDone = false;
        for (size_t e = 0; e < n; ++e)
        {
            const GUIDepthEntry& entry = m_SortedEntries[e];
            bool endWindows = false;
            // The windows get the event after the scripts of depth 0 or less and before the first
            // one above 0. With depths -1, 0, 1, 2 they come just before the entry of depth 1,
            // which also receives endWindows. If no depth is above 0, they come before the last
            // entry.
            if (!windowsDone && (e + 1 == n || entry.depth > 0))
            {
                used = DoWindows(event);
                // A window that uses the event ends the pass, and the remaining scripts do not see
                // it.
                if (used)
                    break;
                windowsDone = true;
                endWindows = true;
            }
            if (MonoBehaviour* behaviour = ResolveBehaviour(entry.behaviourInstanceID))
                used = DoGUIForEntry(*behaviour, event, endWindows);
            if (used)
                break;
        }
        if (type == InputEvent::kMouseDown)
        {
            // A mouse press that neither a window nor a layout script used takes keyboard control
            // away by setting control 0.
            if (!used && gCalls.setKeyboardControl != nullptr)
                gCalls.setKeyboardControl(0);
            // Collected over the events between repaints; the repaint pass starts it again from
            // false.
            m_MouseUsed = m_MouseUsed || used;
        }
        else if (type == InputEvent::kMouseUp)
            m_MouseUsed = m_MouseUsed || used;
    }
    else
    {
        // While this is set, SetMouseUsed takes effect, so scripts can claim the mouse as they
        // draw.
        m_RepaintPass = true;
        m_MouseUsed = false;
        DoWindows(event);
        bool windowsDrawn = false;
        // Highest depth first, so lower depths are drawn over higher ones. The test comes before
        // the decrement takes effect, so the unsigned index never wraps inside the body.
        for (size_t e = n; e-- > 0;)
        {
            bool endWindows = false;
            // Picks the same entry as the event pass, seen from the other end. With depths -1, 0,
            // 1, 2 the walk reaches depth 1, finds depth 0 before it and sets endWindows there.
            // With no depth of 0 or less before any entry, e == 0 catches it.
            if (!windowsDrawn && (e == 0 || m_SortedEntries[e - 1].depth <= 0))
            {
                endWindows = true;
                windowsDrawn = true;
            }
            if (MonoBehaviour* behaviour = ResolveBehaviour(m_SortedEntries[e].behaviourInstanceID))
                DoGUIForEntry(*behaviour, event, endWindows);
        }
        m_RepaintPass = false;
    }

    // The tab search is finished only if no window or layout script used the key; otherwise the
    // key belongs to whoever used it.
    if (tabDirection != 0 && !used && gCalls.endTabControlSearch != nullptr)
        gCalls.endTabControlSearch(tabDirection);
}

void InitGUIManager()
{
    if (gManager == nullptr)
        gManager = new GUIManager();
}

void CleanupGUIManager()
{
    delete gManager;
    gManager = nullptr;
}

// Dereferences without a check, so it may be called only between InitGUIManager and
// CleanupGUIManager; GetGUIManagerPtr gives null outside that time.
GUIManager& GetGUIManager()
{
    return *gManager;
}

GUIManager* GetGUIManagerPtr()
{
    return gManager;
}

void CreateGUIGlobals()
{
    InitGUIManager();
    CreateGUIClipState();
}

// Only the manager is deleted here. The clip state that CreateGUIGlobals also made stays until
// ClearGUIClipStack.
void DeleteGUIGlobals()
{
    CleanupGUIManager();
}

// Deletes the whole clip state object, not just its records, so GetGUIClipStatePtr gives null
// afterwards.
void ClearGUIClipStack()
{
    DestroyGUIClipState();
}
