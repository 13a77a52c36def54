#pragma once
// The five built-in shapes a script can make in one call: a game object with
// a mesh filter holding a built-in mesh, the collider that fits the shape
// and a mesh renderer drawing with the built-in default diffuse material.

class GameObject;

enum PrimitiveShape
{
    kPrimitiveSphere = 0,
    kPrimitiveCapsule = 1,
    kPrimitiveCylinder = 2,
    kPrimitiveCube = 3,
    kPrimitivePlane = 4,
};

// Null, and nothing made, for a type outside 0..4. A missing built-in mesh
// leaves the filter empty. A collider class the player does not have is left
// out, with one log line naming it.
GameObject* CreatePrimitive(int type);
