#pragma once
// The centre of the immediate-mode GUI: it queues the GUI events the input
// layer makes, hands each queued event once a frame to the behaviours with a
// GUI handler (layout first for those with automatic layout, then front to
// back by GUI depth with the in-game windows slotted in, until one uses it),
// sends one repaint per rendered frame back to front, and keeps the per-frame
// flags scripts read back. Main thread only.
#include <deque>
#include <vector>

#include "Runtime/Input/InputEvent.h"
#include "Runtime/Utilities/IntrusiveList.h"

class MonoBehaviour;

// What the manager calls in the managed GUI. Each entry may be null: a null
// behaviour call answers "not used", a null window call "not used", the
// others are skipped. The defaults run the behaviour's OnGUI in a managed
// GUI pass and call the managed methods looked up at script start-up
// (skipped when they were not found).
struct GUIManagerScriptCalls
{
    // Runs the behaviour's GUI handler on a managed copy of the event;
    // whether the copy ended as used.
    bool (*doGUI)(MonoBehaviour& behaviour, InputEvent& event, bool useLayout, bool layoutAtEnd, bool endWindows,
                  int skinMode);
    // Lets the in-game windows see the event; whether they used it.
    bool (*doWindows)(InputEvent& event);
    void (*beginTabControlSearch)();
    void (*endTabControlSearch)(int direction);
    void (*setKeyboardControl)(int controlID);
};
GUIManagerScriptCalls GetDefaultGUIManagerScriptCalls();
// Returns the previous calls.
GUIManagerScriptCalls SetGUIManagerScriptCalls(const GUIManagerScriptCalls& calls);

struct GUIDepthEntry
{
    int depth;
    // Looked up again before each call: an earlier call may destroy it.
    int behaviourInstanceID;
};

class GUIManager
{
public:
    GUIManager();
    ~GUIManager();
    GUIManager(const GUIManager&) = delete;
    GUIManager& operator=(const GUIManager&) = delete;

    void QueueEvent(const InputEvent& event);
    // Every queued event in arrival order, each completely before the next.
    void SendQueuedEvents();
    // A repaint built from the last event.
    void Repaint();
    // The event-pass flag is false for the repaint.
    void DoGUIEvent(InputEvent& event, bool eventPass);
    void AddGUIScript(ListNode<MonoBehaviour>& node);

    int GetDepth() const { return m_CurrentDepth; }
    void SetDepth(int depth) { m_CurrentDepth = depth; }
    bool GetMouseUsed() const { return m_MouseUsed; }
    // Only controls drawn in the repaint pass set it.
    void SetMouseUsed(bool used);
    void SetDidGUIWindowsEatLastEvent(bool ate) { m_WindowsAteEvent = ate; }
    bool GetDidGUIWindowsEatLastEvent() const { return m_WindowsAteEvent; }
    // Any call sets the flag.
    void SetHasKeyboardControl(bool) { m_KeyboardControl = true; }
    bool GetHasKeyboardControl() const { return m_KeyboardControl; }
    void SetKeyboardScriptInstanceID(int id) { m_KeyboardScript = id; }
    int GetKeyboardScriptInstanceID() const { return m_KeyboardScript; }
    bool CurrentScriptHasKeyboardFocus() const;
    int GetKeyboardDirection() const { return m_KeyboardDirection; }
    void SetKeyboardDirection(int direction) { m_KeyboardDirection = direction; }
    float GetLastInputTime() const { return m_LastInputTime; }

    const InputEvent& GetLastEvent() const { return m_LastEvent; }
    const std::deque<InputEvent>& GetEventQueue() const { return m_EventQueue; }
    // Drops what is still queued (the player keeps one frame's events).
    void ClearEventQueue() { m_EventQueue.clear(); }
    const std::vector<GUIDepthEntry>& GetSortedEntries() const { return m_SortedEntries; }
    // The behaviour last called through a sorted entry, when it still exists.
    MonoBehaviour* GetCurrentScript() const;
    bool IsRepaintPass() const { return m_RepaintPass; }

private:
    bool DoWindows(InputEvent& event);
    bool DoGUIForEntry(MonoBehaviour& behaviour, InputEvent& event, bool endWindows);
    bool CallDoGUI(MonoBehaviour& behaviour, InputEvent& event, bool useLayout, bool layoutAtEnd, bool endWindows);

    IntrusiveList m_GUIScripts;
    std::deque<InputEvent> m_EventQueue;
    int m_CurrentDepth;
    bool m_MouseUsed;
    bool m_WindowsAteEvent;
    bool m_RepaintPass;
    std::vector<GUIDepthEntry> m_SortedEntries;
    bool m_KeyboardControl;
    int m_KeyboardDirection;
    float m_LastInputTime;
    InputEvent m_LastEvent;
    int m_KeyboardScript;
    int m_CurrentScript;
    // Reused by every pass so that dispatch does not allocate.
    std::vector<int> m_LayoutUsers;
    std::vector<GUIDepthEntry> m_SortScratch;
};

void InitGUIManager();
void CleanupGUIManager();
GUIManager& GetGUIManager();
// Null outside InitGUIManager .. CleanupGUIManager.
GUIManager* GetGUIManagerPtr();

// The engine's start-up and shutdown of the GUI globals: the manager and the
// clip stack.
void CreateGUIGlobals();
void DeleteGUIGlobals();
void ClearGUIClipStack();
