#pragma once
// The engine's start-up steps of the class registry and the message tables,
// for test programs that run without the player. Test classes are
// registered by the given function between the engine's own classes and
// the initialisation that builds the derivation and handler tables.
typedef void (*RegisterTestClassesFunction)();

void StartClassRegistryForTests(RegisterTestClassesFunction registerTestClasses = nullptr);
