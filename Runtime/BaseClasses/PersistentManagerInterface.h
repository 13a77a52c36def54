#pragma once
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

class Object;

// What the object model asks of the persistent manager, the owner of the
// link between instance IDs and serialized files. The persistent manager
// installs itself when it is created; without one no object has a file
// identity: nothing can be loaded and references convert to null. It is also
// the transfer functions' reference converter (relative to the file being
// read or written).
class PersistentManagerInterface : public LocalIdentifierConverter
{
public:
    virtual ~PersistentManagerInterface() {}

    // Reads the object of an instance ID from its file on the main thread.
    virtual Object* ReadObject(int instanceID) = 0;
    // The same from another thread; the main thread integrates the object later.
    virtual Object* ReadObjectThreaded(int instanceID) = 0;
    // Whether the ID waits for integration, or its file holds, under that
    // identity, an object of a registered, non-abstract class.
    virtual bool CanLoadObject(int instanceID) = 0;

    enum UnpersistMode
    {
        // The object is destroyed: it also leaves its open file's object table.
        kDestroyFromFile = 0,
        // The object is unloaded: the file keeps it.
        kKeepInFile = 1,
    };
    // Drops the file identity of an instance ID and clears the object's persistent bit.
    virtual void MakeObjectUnpersistent(int instanceID, UnpersistMode mode) = 0;
};

PersistentManagerInterface* GetPersistentManagerInterface();
// Installs the manager as the transfer functions' converter as well.
void SetPersistentManagerInterface(PersistentManagerInterface* manager);
