/*
 * Declares the engine's built-in messages from a single table, ZORVA_BUILTIN_MESSAGES, which calls
 * the macro it is given once per row. This header expands it into extern declarations and
 * MessageIdentifiers.cpp expands the same rows into definitions, so the two cannot drift apart.
 * The options column is a sum of MessageIdentifier::Options bits: 5 is 1 + 4, a message scripts
 * may receive unless the behaviour is disabled. A row with option 2 is numbered by
 * NotificationManager, the others by MessageHandler. Indices follow the names, not the row order,
 * so adding or renaming a row can shift other indices.
 */
#pragma once
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"

// The built-in messages, in declaration order:
// (identifier, name, options, parameter type, script parameter type name).
#define ZORVA_BUILTIN_MESSAGES(X) \
    X(kOnTriggerEnter, "OnTriggerEnter", 1, ClassID(Collider), nullptr) \
    X(kOnTriggerExit, "OnTriggerExit", 1, ClassID(Collider), nullptr) \
    X(kOnTriggerStay, "OnTriggerStay", 1, ClassID(Collider), nullptr) \
    X(kOnCollisionEnter, "OnCollisionEnter", 1, MessageIdentifier::kCollisionParameter, nullptr) \
    X(kOnCollisionExit, "OnCollisionExit", 1, MessageIdentifier::kCollisionParameter, nullptr) \
    X(kOnCollisionStay, "OnCollisionStay", 1, MessageIdentifier::kCollisionParameter, nullptr) \
    X(kOnJointBreak, "OnJointBreak", 1, MessageIdentifier::kFloatParameter, nullptr) \
    X(kOnTransformChanged, "OnTransformChanged", 0, MessageIdentifier::kIntParameter, nullptr) \
    X(kOnParticleCollision, "OnParticleCollision", 1, ClassID(GameObject), nullptr) \
    X(kOnDidModifyMeshValidity, "OnDidModifyMeshValidity", 0, 0, nullptr) \
    X(kOnDidModifyMeshDelete, "OnDidModifyMeshDelete", 0, 0, nullptr) \
    X(kOnDidModifyMeshBounds, "OnDidModifyMeshBounds", 0, 0, nullptr) \
    X(kOnDidModifyMesh, "OnDidModifyMesh", 0, 0, nullptr) \
    X(kOnLayersChanged, "OnLayersChanged", 0, 0, nullptr) \
    X(kOnDestroyedComponent, "OnDestroyedComponent", 2, 0, nullptr) \
    X(kOnDidAddComponent, "OnDidAddComponent", 0, ClassID(Component), nullptr) \
    X(kOnBecameVisible, "OnBecameVisible", 1, 0, nullptr) \
    X(kOnBecameInvisible, "OnBecameInvisible", 1, 0, nullptr) \
    X(kOnWillRenderObject, "OnWillRenderObject", 5, 0, nullptr) \
    X(kOnPreCull, "OnPreCull", 5, 0, nullptr) \
    X(kOnPostRender, "OnPostRender", 5, 0, nullptr) \
    X(kOnPreRender, "OnPreRender", 5, 0, nullptr) \
    X(kOnControllerColliderHit, "OnControllerColliderHit", 1, MessageIdentifier::kControllerColliderHitParameter, nullptr) \
    X(kForceRecreateCollider, "ForceRecreateCollider", 0, 0, nullptr) \
    X(kShiftLightmapIndex, "ShiftLightmapIndex", 1, MessageIdentifier::kIntParameter, nullptr) \
    X(kOnServerInitialized, "OnServerInitialized", 1, MessageIdentifier::kIntParameter, "NetworkPlayer") \
    X(kOnPlayerConnected, "OnPlayerConnected", 1, MessageIdentifier::kIntParameter, "NetworkPlayer") \
    X(kOnConnectedToServer, "OnConnectedToServer", 1, 0, nullptr) \
    X(kOnPlayerDisconnected, "OnPlayerDisconnected", 1, MessageIdentifier::kIntParameter, "NetworkPlayer") \
    X(kOnDisconnectedFromServer, "OnDisconnectedFromServer", 1, MessageIdentifier::kIntParameter, "NetworkDisconnection") \
    X(kOnFailedToConnect, "OnFailedToConnect", 1, MessageIdentifier::kIntParameter, "NetworkConnectionError") \
    X(kOnFailedToConnectToMasterServer, "OnFailedToConnectToMasterServer", 1, MessageIdentifier::kIntParameter, "NetworkConnectionError") \
    X(kOnDisconnectedFromMasterServer, "OnDisconnectedFromMasterServer", 1, MessageIdentifier::kIntParameter, "NetworkDisconnection") \
    X(kOnMasterServerEvent, "OnMasterServerEvent", 1, MessageIdentifier::kIntParameter, "MasterServerEvent") \
    X(kOnLevelWasLoaded, "OnLevelWasLoaded", 1, MessageIdentifier::kIntParameter, nullptr) \
    X(kOnApplicationPause, "OnApplicationPause", 1, MessageIdentifier::kBoolParameter, nullptr) \
    X(kOnApplicationFocus, "OnApplicationFocus", 1, MessageIdentifier::kBoolParameter, nullptr) \
    X(kOnApplicationQuit, "OnApplicationQuit", 1, 0, nullptr) \
    X(kOnTerrainChanged, "OnTerrainChanged", 1, MessageIdentifier::kIntParameter, "TerrainChangedFlags") \
    X(kSetLightmapIndex, "SetLightmapIndex", 1, MessageIdentifier::kIntParameter, nullptr)

// Uses just the first column; the other four parameters are there because the table passes five
// arguments per row. With extern this only announces the object, so any number of files can
// include the header while the constructor, which lists the identifier, runs once, for the
// definition.
#define ZORVA_DECLARE_MESSAGE(identifier, name, options, parameterType, scriptParameterName) \
    extern MessageIdentifier identifier;
// Each row becomes one declaration: the kOnPreCull row gives extern MessageIdentifier kOnPreCull.
// The helper macro is dropped afterwards, but ZORVA_BUILTIN_MESSAGES has to stay defined because
// MessageIdentifiers.cpp expands it again after including this header.
ZORVA_BUILTIN_MESSAGES(ZORVA_DECLARE_MESSAGE)
#undef ZORVA_DECLARE_MESSAGE
