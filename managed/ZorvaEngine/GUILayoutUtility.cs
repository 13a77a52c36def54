using System;
using System.Collections.Generic;

namespace ZorvaEngine
{
    // The automatic layout of a script's (or a window's) GUI code. During the
    // layout event every control only announces the size it needs and the
    // tree of groups is built; the tree is then laid out, and in the event
    // that follows each control takes, in the same order, the rectangle the
    // layout gave it. One tree is kept per script instance and one per
    // window, so the second run finds what the first built.
    public partial class GUILayoutUtility
    {
        // The working references of one script's or window's layout.
        internal sealed class LayoutCache
        {
            // Receives new entries: the root while no group is open, else the
            // innermost open group.
            internal GUILayoutGroup topLevel = new GUILayoutGroup();
            // The open groups, the root at the bottom.
            internal Stack<GUILayoutGroup> layoutGroups = new Stack<GUILayoutGroup>();
            // The free groups (areas), laid out each on its own.
            internal GUILayoutGroup windows = new GUILayoutGroup();

            internal LayoutCache()
            {
                layoutGroups.Push(topLevel);
            }
        }

        // Nothing removes a cache: an instance ID or window ID seen once
        // keeps its cache for the life of the process.
        static readonly Dictionary<int, LayoutCache> storedLayouts = new Dictionary<int, LayoutCache>();
        static readonly Dictionary<int, LayoutCache> storedWindows = new Dictionary<int, LayoutCache>();

        // The cache of the GUI code that runs now; its references are copied
        // from the selected cache and move as groups open and close.
        internal static LayoutCache current = new LayoutCache();

        static readonly Rect dummyRect = new Rect(0, 0, 1, 1);

        static GUIStyle s_SpaceStyle;

        // A space never stretches in width unless its options say so.
        internal static GUIStyle spaceStyle
        {
            get
            {
                if (s_SpaceStyle == null)
                    s_SpaceStyle = new GUIStyle();
                s_SpaceStyle.stretchWidth = false;
                return s_SpaceStyle;
            }
        }

        internal static GUILayoutGroup topLevel
        {
            get { return current.topLevel; }
        }

        // The event type the layout goes by. Outside a GUI pass there is no
        // event, and the failure is the pass check's.
        static EventType CurrentEventType()
        {
            Event e = Event.current;
            if (e == null)
            {
                GUIUtility.CheckInsideGUI();
                throw new ArgumentException("The automatic layout is only used inside OnGUI");
            }
            return e.type;
        }

        // ------------------------------------------------ caches and passes

        internal static LayoutCache SelectIDList(int id, bool isWindow)
        {
            Dictionary<int, LayoutCache> store = isWindow ? storedWindows : storedLayouts;
            LayoutCache cache;
            if (!store.TryGetValue(id, out cache))
            {
                cache = new LayoutCache();
                store[id] = cache;
            }
            current.topLevel = cache.topLevel;
            current.layoutGroups = cache.layoutGroups;
            current.windows = cache.windows;
            return cache;
        }

        // The layout event starts a fresh tree; any other event walks the
        // one the last layout event built.
        internal static void Begin(int instanceID)
        {
            LayoutCache cache = SelectIDList(instanceID, false);
            if (CurrentEventType() == EventType.Layout)
                StartTree(cache, new GUILayoutGroup());
        }

        internal static void BeginWindow(int windowID, GUIStyle style, GUILayoutOption[] options)
        {
            LayoutCache cache = SelectIDList(windowID, true);
            if (CurrentEventType() == EventType.Layout)
            {
                GUILayoutGroup root = new GUILayoutGroup();
                root.style = style ?? GUIStyle.none;
                root.windowID = windowID;
                if (options != null)
                    root.ApplyOptions(options);
                StartTree(cache, root);
            }
        }

        // The cache and the working references share the group stack, so
        // emptying one empties both; the root and the free groups are set in
        // each.
        static void StartTree(LayoutCache cache, GUILayoutGroup root)
        {
            current.topLevel = cache.topLevel = root;
            current.layoutGroups.Clear();
            current.layoutGroups.Push(root);
            current.windows = cache.windows = new GUILayoutGroup();
        }

        internal static void Layout()
        {
            if (CurrentEventType() == EventType.Layout)
                DoLayout();
        }

        // A script's own tree is as wide as its widest content and never
        // wider than the screen; a window's follows its record.
        internal static void DoLayout()
        {
            GUILayoutGroup root = current.topLevel;
            if (root.windowID == -1)
            {
                root.CalcWidth();
                root.SetHorizontal(0, Mathf.Min(Screen.width, root.maxWidth));
                root.CalcHeight();
                root.SetVertical(0, Mathf.Min(Screen.height, root.maxHeight));
            }
            else
            {
                LayoutSingleGroup(root);
            }
            LayoutFreeGroup(current.windows);
        }

        // Every entry of a container of free groups is a group; anything else
        // is an invalid cast.
        internal static void LayoutFreeGroup(GUILayoutGroup container)
        {
            foreach (GUILayoutEntry entry in container.entries)
                LayoutSingleGroup((GUILayoutGroup)entry);
            container.ResetCursor();
        }

        internal static void LayoutSingleGroup(GUILayoutGroup g)
        {
            if (!g.isWindow)
            {
                // An area has set its range to its own size before measuring:
                // that range bounds what its content asks for.
                float minWidth = g.minWidth;
                float maxWidth = g.maxWidth;
                g.CalcWidth();
                g.SetHorizontal(g.rect.x, Mathf.Clamp(g.maxWidth, minWidth, maxWidth));
                float minHeight = g.minHeight;
                float maxHeight = g.maxHeight;
                g.CalcHeight();
                g.SetVertical(g.rect.y, Mathf.Clamp(g.maxHeight, minHeight, maxHeight));
                return;
            }
            // A window's group takes the window's rectangle within what its
            // content accepts; a rectangle the layout changed goes back to
            // the window, marked so its next registration returns it.
            GUI._Window w = GUI._WindowList.Get(g.windowID);
            if (w == null)
                return;
            g.CalcWidth();
            g.SetHorizontal(w.rect.x, Mathf.Clamp(w.rect.width, g.minWidth, g.maxWidth));
            g.CalcHeight();
            g.SetVertical(w.rect.y, Mathf.Clamp(w.rect.height, g.minHeight, g.maxHeight));
            if (g.rect != w.rect)
            {
                w.rect = g.rect;
                w.moved = true;
            }
        }

        // ------------------------------------------------ groups and areas

        internal static GUILayoutGroup BeginLayoutGroup(GUIStyle style, GUILayoutOption[] options, Type layoutType)
        {
            return OpenGroup(current.topLevel, style, options, layoutType);
        }

        // Closing more groups than were opened fails on the empty stack; the
        // next layout event starts a new one.
        internal static void EndLayoutGroup()
        {
            current.layoutGroups.Pop();
            current.topLevel = current.layoutGroups.Peek();
        }

        internal static GUILayoutGroup BeginLayoutArea(GUIStyle style, Type layoutType)
        {
            return DoBeginLayoutArea(style, layoutType);
        }

        // An area is a free group: it goes into the container of free groups,
        // not into the group that is open.
        internal static GUILayoutGroup DoBeginLayoutArea(GUIStyle style, Type layoutType)
        {
            return OpenGroup(current.windows, style, null, layoutType);
        }

        // The layout event makes the group; the used event makes one too,
        // never read, so that begin and end calls stay balanced. Any other
        // event takes the group the layout event made there.
        static GUILayoutGroup OpenGroup(GUILayoutGroup parent, GUIStyle style, GUILayoutOption[] options, Type layoutType)
        {
            GUILayoutGroup g;
            EventType type = CurrentEventType();
            if (type == EventType.Layout || type == EventType.Used)
            {
                g = CreateGroupOfType(layoutType);
                g.style = style ?? GUIStyle.none;
                if (options != null)
                    g.ApplyOptions(options);
                parent.Add(g);
            }
            else
            {
                g = NextGroup(parent, type);
            }
            current.layoutGroups.Push(g);
            current.topLevel = g;
            return g;
        }

        // In a real event the next entry must be the group the layout event
        // built there; anything else means the script's calls changed.
        static GUILayoutGroup NextGroup(GUILayoutGroup parent, EventType type)
        {
            GUILayoutGroup g = parent.GetNext() as GUILayoutGroup;
            if (g == null)
                throw new ArgumentException("The layout groups are mismatched in a " + type +
                                            " event: the script opened a group where the layout event had a control, " +
                                            "or a control where it had a group");
            g.ResetCursor();
            return g;
        }

        internal static GUILayoutGroup CreateGroupOfType(Type layoutType)
        {
            if (layoutType == null || !typeof(GUILayoutGroup).IsAssignableFrom(layoutType))
                throw new ArgumentException("A layout group's kind must derive from GUILayoutGroup, and " +
                                            (layoutType == null ? "none was given" : layoutType.Name + " does not"));
            if (layoutType == typeof(GUILayoutGroup))
                return new GUILayoutGroup();
            return (GUILayoutGroup)Activator.CreateInstance(layoutType);
        }

        // ------------------------------------------------ rectangle requests

        public static Rect GetRect(GUIContent content, GUIStyle style)
        {
            return DoGetRect(content, style, null);
        }

        public static Rect GetRect(GUIContent content, GUIStyle style, params GUILayoutOption[] options)
        {
            return DoGetRect(content, style, options);
        }

        static Rect DoGetRect(GUIContent content, GUIStyle style, GUILayoutOption[] options)
        {
            GUIUtility.CheckInsideGUI();
            switch (CurrentEventType())
            {
            case EventType.Layout:
                // Wrapped text learns its height only once its width is known.
                if (style.isHeightDependantOnWidth)
                {
                    current.topLevel.Add(new GUIWordWrapSizer(style, content, options));
                }
                else
                {
                    Vector2 size = style.CalcSize(content);
                    current.topLevel.Add(new GUILayoutEntry(size.x, size.x, size.y, size.y, style, options));
                }
                return dummyRect;
            case EventType.Used:
                return dummyRect;
            default:
                return current.topLevel.GetNext().rect;
            }
        }

        public static Rect GetRect(float width, float height)
        {
            return DoGetRect(width, width, height, height, GUIStyle.none, null);
        }

        public static Rect GetRect(float width, float height, GUIStyle style)
        {
            return DoGetRect(width, width, height, height, style, null);
        }

        public static Rect GetRect(float width, float height, params GUILayoutOption[] options)
        {
            return DoGetRect(width, width, height, height, GUIStyle.none, options);
        }

        public static Rect GetRect(float width, float height, GUIStyle style, params GUILayoutOption[] options)
        {
            return DoGetRect(width, width, height, height, style, options);
        }

        public static Rect GetRect(float minWidth, float maxWidth, float minHeight, float maxHeight)
        {
            return DoGetRect(minWidth, maxWidth, minHeight, maxHeight, GUIStyle.none, null);
        }

        public static Rect GetRect(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style)
        {
            return DoGetRect(minWidth, maxWidth, minHeight, maxHeight, style, null);
        }

        public static Rect GetRect(float minWidth, float maxWidth, float minHeight, float maxHeight,
                                   params GUILayoutOption[] options)
        {
            return DoGetRect(minWidth, maxWidth, minHeight, maxHeight, GUIStyle.none, options);
        }

        public static Rect GetRect(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style,
                                   params GUILayoutOption[] options)
        {
            return DoGetRect(minWidth, maxWidth, minHeight, maxHeight, style, options);
        }

        static Rect DoGetRect(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style,
                              GUILayoutOption[] options)
        {
            switch (CurrentEventType())
            {
            case EventType.Layout:
                current.topLevel.Add(new GUILayoutEntry(minWidth, maxWidth, minHeight, maxHeight, style, options));
                return dummyRect;
            case EventType.Used:
                return dummyRect;
            default:
                return current.topLevel.GetNext().rect;
            }
        }

        // The style has no effect: the rectangle's height follows its width.
        public static Rect GetAspectRect(float aspect)
        {
            return DoGetAspectRect(aspect, GUIStyle.none, null);
        }

        public static Rect GetAspectRect(float aspect, GUIStyle style)
        {
            return DoGetAspectRect(aspect, style, null);
        }

        public static Rect GetAspectRect(float aspect, params GUILayoutOption[] options)
        {
            return DoGetAspectRect(aspect, GUIStyle.none, options);
        }

        public static Rect GetAspectRect(float aspect, GUIStyle style, params GUILayoutOption[] options)
        {
            return DoGetAspectRect(aspect, style, options);
        }

        static Rect DoGetAspectRect(float aspect, GUIStyle style, GUILayoutOption[] options)
        {
            switch (CurrentEventType())
            {
            case EventType.Layout:
                current.topLevel.Add(new GUIAspectSizer(aspect, options));
                return dummyRect;
            case EventType.Used:
                return dummyRect;
            default:
                return current.topLevel.GetNext().rect;
            }
        }

        public static Rect GetLastRect()
        {
            switch (CurrentEventType())
            {
            case EventType.Layout:
            case EventType.Used:
                return dummyRect;
            default:
                return current.topLevel.GetLast();
            }
        }

        // ------------------------------------------------ other layouts

        // The current tree over the whole screen, whatever its content asks.
        internal static void LayoutFullScreen()
        {
            GUILayoutGroup root = current.topLevel;
            root.CalcWidth();
            root.SetHorizontal(0, Screen.width);
            root.CalcHeight();
            root.SetVertical(0, Screen.height);
            LayoutFreeGroup(current.windows);
        }

        // The current tree at a given width; gives the height it needs.
        internal static float LayoutWithWidth(float width)
        {
            GUILayoutGroup root = current.topLevel;
            if (root == null)
                return 0;
            if (root.windowID != -1)
            {
                LayoutSingleGroup(root);
                return 0;
            }
            root.CalcWidth();
            root.SetHorizontal(0, width);
            root.CalcHeight();
            root.SetVertical(0, Mathf.Min(Screen.height, root.maxHeight));
            LayoutFreeGroup(current.windows);
            return root.minHeight;
        }
    }
}
