#pragma once
// The one registration every program that links the engine calls before
// Object::InitializeAllClasses: the engine's start-up calls it, and so do
// the tools, tests, benchmarks and fuzz targets that run without the player.
// It names every built class, so each one is linked into the program and
// registered with its factory whether or not the program names the class.
void RegisterAllClasses();
