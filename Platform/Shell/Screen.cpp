/*
 * Keeps one screen for the process, built on first use; a rejected width or height leaves both
 * sizes as they were.
 */
#include "Platform/Shell/Screen.h"

Screen& Screen::Main()
{
    static Screen screen;
    return screen;
}

Screen::Screen()
    : m_Bounds(MakeViewRect(0, 0, 320, 480)), m_Scale(1.0f)
{
}

void Screen::SetBounds(float width, float height)
{
    if (width > 0 && height > 0)
        m_Bounds = MakeViewRect(0, 0, width, height);
}

void Screen::SetScale(float scale)
{
    if (scale > 0)
        m_Scale = scale;
}
