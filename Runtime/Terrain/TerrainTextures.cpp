/*
 * Covers the life of a terrain-made texture: creation through the class record's factory, a
 * one-time registration, then destruction, which also nulls the caller's pointer.
 */
#include "Runtime/Terrain/TerrainTextures.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/BaseAllocator.h"

Texture2D* NewTerrainTexture()
{
    const ClassRecord* record = Object::FindClassRecord(ClassID(Texture2D));
    if (record == nullptr || record->factory == nullptr)
        return nullptr;
    Texture2D* texture =
        static_cast<Texture2D*>(record->factory(&GetDefaultAllocator(), kCreateObjectFromNonMainThread));
    texture->Reset();
    return texture;
}

void RegisterTerrainTexture(Texture2D& texture)
{
    // A nonzero ID marks a texture registered before; its flags and wrap mode then stay as they
    // are.
    if (texture.GetInstanceID() != 0)
        return;
    Object::AssignNewInstanceID(&texture);
    texture.SetHideFlags(13);
    texture.SetWrapMode(1);
}

void DestroyTerrainTexture(Texture2D*& texture)
{
    if (texture != nullptr)
        DestroySingleObject(texture);
    texture = nullptr;
}
