#pragma once
// Small device services scripts and the engine call directly.
#include <string>

// Plays the system's vibrate sound.
void Vibrate();
// Hands the URL to the system; text that is not a URL is dropped.
void OpenURL(const std::string& url);
// The application bundle's folder, asked of the system once and then kept
// (an empty answer is asked again next time).
std::string GetBundlePath();

// The GUI's copy buffer: one process-wide text, empty at start. It is not
// the system pasteboard: other applications never see it.
std::string GetCopyBuffer();
void SetCopyBuffer(const std::string& text);
