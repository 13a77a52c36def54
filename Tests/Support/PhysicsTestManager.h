#pragma once
// The physics manager a test's scene runs on: made and put in the manager
// context on first use, then reset to its defaults for each test.
class PhysicsManager;

PhysicsManager& PreparePhysicsManager();
