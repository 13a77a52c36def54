#pragma once
// The default game's built-in resources (the game skin among them) opened
// for the test program; they stay open for the program's life, since skins
// loaded from them are kept. Calling it again does nothing more.
void OpenDefaultBuiltinResources();
