using System;

namespace ZorvaEngine
{
    // Toolbars and selection grids: one button grid lays the cells out in
    // rows inside the control's rectangle, finds the cell under the mouse
    // (or the nearest one) and draws every cell with the style of its place,
    // the selected one last and "on".
    public partial class GUI
    {
        // A mouse farther than this (squared) from every cell selects none.
        private const float kGridSelectionMaxSquaredDistance = 10000000.0f;

        public static int Toolbar(Rect position, int selected, string[] texts)
        {
            return Toolbar(position, selected, GUIContent.TempArray(texts), skin.button);
        }

        public static int Toolbar(Rect position, int selected, Texture[] images)
        {
            return Toolbar(position, selected, GUIContent.TempArray(images), skin.button);
        }

        public static int Toolbar(Rect position, int selected, GUIContent[] content)
        {
            return Toolbar(position, selected, content, skin.button);
        }

        public static int Toolbar(Rect position, int selected, string[] texts, GUIStyle style)
        {
            return Toolbar(position, selected, GUIContent.TempArray(texts), style);
        }

        public static int Toolbar(Rect position, int selected, Texture[] images, GUIStyle style)
        {
            return Toolbar(position, selected, GUIContent.TempArray(images), style);
        }

        public static int Toolbar(Rect position, int selected, GUIContent[] contents, GUIStyle style)
        {
            GUIStyle first, mid, last;
            FindStyles(ref style, out first, out mid, out last, GUIChoices.ToolbarFirstSuffix,
                       GUIChoices.ToolbarMiddleSuffix, GUIChoices.ToolbarLastSuffix);
            return DoButtonGrid(position, selected, contents, contents.Length, style, first, mid, last);
        }

        public static int SelectionGrid(Rect position, int selected, string[] texts, int xCount)
        {
            return SelectionGrid(position, selected, GUIContent.TempArray(texts), xCount, null);
        }

        public static int SelectionGrid(Rect position, int selected, Texture[] images, int xCount)
        {
            return SelectionGrid(position, selected, GUIContent.TempArray(images), xCount, null);
        }

        public static int SelectionGrid(Rect position, int selected, GUIContent[] content, int xCount)
        {
            return SelectionGrid(position, selected, content, xCount, null);
        }

        public static int SelectionGrid(Rect position, int selected, string[] texts, int xCount, GUIStyle style)
        {
            return SelectionGrid(position, selected, GUIContent.TempArray(texts), xCount, style);
        }

        public static int SelectionGrid(Rect position, int selected, Texture[] images, int xCount, GUIStyle style)
        {
            return SelectionGrid(position, selected, GUIContent.TempArray(images), xCount, style);
        }

        public static int SelectionGrid(Rect position, int selected, GUIContent[] contents, int xCount, GUIStyle style)
        {
            if (style == null)
                style = skin.button;
            return DoButtonGrid(position, selected, contents, xCount, style, style, style, style);
        }

        // The cell styles of a toolbar: the skin's styles named after the
        // base style, the middle one standing in for a missing end.
        internal static void FindStyles(ref GUIStyle style, out GUIStyle firstStyle, out GUIStyle midStyle,
                                        out GUIStyle lastStyle, string first, string mid, string last)
        {
            if (style == null)
                style = skin.button;
            string baseName = style.name;
            midStyle = skin.FindStyle(baseName + mid);
            if (midStyle == null)
                midStyle = style;
            firstStyle = skin.FindStyle(baseName + first);
            if (firstStyle == null)
                firstStyle = midStyle;
            lastStyle = skin.FindStyle(baseName + last);
            if (lastStyle == null)
                lastStyle = midStyle;
        }

        internal static int CalcTotalHorizSpacing(int xCount, GUIStyle style, GUIStyle firstStyle, GUIStyle midStyle,
                                                  GUIStyle lastStyle)
        {
            if (xCount < 2)
                return 0;
            if (xCount == 2)
                return Mathf.Max(firstStyle.margin.right, lastStyle.margin.left);
            int internalSpace = Mathf.Max(midStyle.margin.left, midStyle.margin.right);
            return Mathf.Max(firstStyle.margin.right, midStyle.margin.left) +
                   Mathf.Max(midStyle.margin.right, lastStyle.margin.left) + internalSpace * (xCount - 3);
        }

        internal static int DoButtonGrid(Rect position, int selected, GUIContent[] contents, int xCount, GUIStyle style,
                                         GUIStyle firstStyle, GUIStyle midStyle, GUIStyle lastStyle)
        {
            GUIUtility.CheckInsideGUI();
            int count = contents.Length;
            if (count == 0)
                return selected;
            int id = GUIUtility.AllocateControlID(buttonGridHint, FocusType.Native, position);
            // No row can hold its cells: nothing to lay out, nothing to pick.
            if (xCount <= 0)
            {
                Debug.LogError("A selection grid needs at least one cell per row, not " + xCount +
                               "; it draws nothing and keeps its selection");
                return selected;
            }
            int rows = count / xCount;
            if (count % xCount != 0)
                ++rows;
            float totalHorizSpacing = CalcTotalHorizSpacing(xCount, style, firstStyle, midStyle, lastStyle);
            float totalVertSpacing = Mathf.Max(style.margin.top, style.margin.bottom) * (rows - 1);
            float elemWidth = (position.width - totalHorizSpacing) / xCount;
            float elemHeight = (position.height - totalVertSpacing) / rows;
            if (style.fixedWidth != 0)
                elemWidth = style.fixedWidth;
            if (style.fixedHeight != 0)
                elemHeight = style.fixedHeight;

            Event evt = Event.current;
            switch (evt.GetTypeForControl(id))
            {
            case EventType.MouseDown:
                if (position.Contains(evt.mousePosition))
                {
                    Rect[] cells = CalcMouseRects(position, count, xCount, elemWidth, elemHeight, style, firstStyle,
                                                  midStyle, lastStyle, false);
                    if (GetButtonGridMouseSelection(cells, evt.mousePosition, true) != -1)
                    {
                        GUIUtility.hotControl = id;
                        evt.Use();
                    }
                }
                return selected;
            case EventType.MouseDrag:
                if (GUIUtility.hotControl == id)
                    evt.Use();
                return selected;
            case EventType.MouseUp:
                if (GUIUtility.hotControl == id)
                {
                    GUIUtility.hotControl = 0;
                    evt.Use();
                    Rect[] cells = CalcMouseRects(position, count, xCount, elemWidth, elemHeight, style, firstStyle,
                                                  midStyle, lastStyle, false);
                    changed = true;
                    return GetButtonGridMouseSelection(cells, evt.mousePosition, true);
                }
                return selected;
            case EventType.Repaint:
                DrawButtonGrid(position, selected, contents, xCount, elemWidth, elemHeight, style, firstStyle,
                               midStyle, lastStyle, id);
                return selected;
            default:
                return selected;
            }
        }

        private static void DrawButtonGrid(Rect position, int selected, GUIContent[] contents, int xCount,
                                           float elemWidth, float elemHeight, GUIStyle style, GUIStyle firstStyle,
                                           GUIStyle midStyle, GUIStyle lastStyle, int id)
        {
            Event evt = Event.current;
            int count = contents.Length;
            GUIClip.Push(position);
            try
            {
                position = new Rect(0, 0, position.width, position.height);
                Rect[] cells = CalcMouseRects(position, count, xCount, elemWidth, elemHeight, style, firstStyle,
                                              midStyle, lastStyle, false);
                bool hot = GUIUtility.hotControl == id;
                int hovered = GetButtonGridMouseSelection(cells, evt.mousePosition, hot);
                if (position.Contains(evt.mousePosition))
                    GUIUtility.mouseUsed = true;
                bool mayHover = (GUIClip.enabled || hot) && (hot || GUIUtility.hotControl == 0);
                bool active = hot && enabled;
                GUIStyle selectedStyle = null;
                for (int i = 0; i < count; ++i)
                {
                    GUIStyle cellStyle = i == 0 ? firstStyle : i == count - 1 ? lastStyle : midStyle;
                    if (count == 1)
                        cellStyle = style;
                    if (i == selected)
                    {
                        selectedStyle = cellStyle;
                        continue;
                    }
                    cellStyle.Draw(cells[i], contents[i], i == hovered && mayHover, active, false, false);
                }
                if (selected >= 0 && selected < count)
                    selectedStyle.Draw(cells[selected], contents[selected], selected == hovered && mayHover, active,
                                       true, false);
            }
            finally
            {
                GUIClip.Pop(evt, evt.type);
            }
        }

        internal static Rect[] CalcMouseRects(Rect position, int count, int xCount, float elemWidth, float elemHeight,
                                              GUIStyle style, GUIStyle firstStyle, GUIStyle midStyle,
                                              GUIStyle lastStyle, bool addBorders)
        {
            int x = 0;
            float xPos = position.minX;
            float yPos = position.minY;
            GUIStyle currentStyle = count > 1 ? firstStyle : style;
            Rect[] cells = new Rect[count];
            for (int i = 0; i < count; ++i)
            {
                Rect cell = new Rect(xPos, yPos, elemWidth, elemHeight);
                float left = Mathf.Round(cell.x);
                cell.width = Mathf.Round(cell.maxX) - left;
                cell.x = left;
                cells[i] = addBorders ? currentStyle.margin.Add(cell) : cell;
                GUIStyle nextStyle = i == count - 2 ? lastStyle : midStyle;
                xPos += elemWidth + Mathf.Max(currentStyle.margin.right, nextStyle.margin.left);
                ++x;
                if (x >= xCount)
                {
                    x = 0;
                    yPos += elemHeight + Mathf.Max(style.margin.top, style.margin.bottom);
                    xPos = position.minX;
                }
                currentStyle = nextStyle;
            }
            return cells;
        }

        internal static int GetButtonGridMouseSelection(Rect[] buttonRects, Vector2 mousePos, bool findNearest)
        {
            for (int i = 0; i < buttonRects.Length; ++i)
                if (buttonRects[i].Contains(mousePos))
                    return i;
            if (!findNearest)
                return -1;
            float minDistance = kGridSelectionMaxSquaredDistance;
            int nearest = -1;
            for (int i = 0; i < buttonRects.Length; ++i)
            {
                Rect rect = buttonRects[i];
                Vector2 closest = new Vector2(Mathf.Clamp(mousePos.x, rect.minX, rect.maxX),
                                              Mathf.Clamp(mousePos.y, rect.minY, rect.maxY));
                float distance = (mousePos - closest).squaredLength;
                if (distance < minDistance)
                {
                    nearest = i;
                    minDistance = distance;
                }
            }
            return nearest;
        }
    }
}
