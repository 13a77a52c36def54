#pragma once
// Option bits of the transfer functors and serialized files, and the meta
// flags that fields pass with a visit and that mean something to them.

enum TransferInstructionFlags
{
    kNoTransferInstructionFlags = 0,
    // References are converted to (file ID, path ID) relative to the file
    // being read or written, through the persistent manager.
    kReadWriteFromSerializedFile = 1 << 0,
    // Type-tree building: nodes whose meta flags carry kNoIndexMask take no index.
    kTypeTreeSkipNoIndexNodes = 1 << 5,
    // Always carried by a serialized file's options.
    kSerializedFileOptions = 1 << 8,
    // The data is in the other byte order.
    kSwapEndianess = 1 << 9,
    // The object was made on the loading thread.
    kThreadedSerialization = 1 << 23,
    // The file is the built-in resources file.
    kBuiltinResourcesFile = 1 << 24,
};

enum TransferMetaFlags
{
    kNoTransferMetaFlags = 0,
    // Remapping keeps the reference as it is.
    kKeepReferenceMask = 1 << 1,
    // Remapping clears the reference when the functor's own flags carry it too.
    kClearReferenceMask = 1 << 2,
    // The reference is followed when collecting dependencies.
    kCollectReferenceMask = 1 << 6,
    // Remapping clears a reference that is not in the remap table.
    kClearReferenceOutsideTableMask = 1 << 7,
    // No type-tree index under kTypeTreeSkipNoIndexNodes.
    kNoIndexMask = 1 << 12,
    // Small value types (vectors, quaternions, colours) mark their own node.
    kCompactValueMask = 1 << 13,
    // Align follows this node.
    kAlignBytesFlag = 1 << 14,
    // Some descendant is followed by Align.
    kAnyChildUsesAlignBytesFlag = 1 << 15,
};

// The functor flags of RemapFunctorVectorMap.
enum RemapFunctorFlags
{
    // A reference outside the table that has no file identity is cleared.
    kRemapClearUnstoredReferences = 1 << 0,
    // A reference whose field carries kClearReferenceMask is cleared.
    kRemapHonourClearMask = 1 << 2,
};

// Turns references into the (file ID, path ID) pairs of serialized files and
// back, for readers and writers with kReadWriteFromSerializedFile. The
// persistent manager is the one converter; the object model installs it with
// SetPersistentManagerInterface. Without one no pair is known: references
// read as null and are written as (0, 0).
class LocalIdentifierConverter
{
public:
    virtual ~LocalIdentifierConverter() {}
    virtual int LocalIdentifierToInstanceID(int fileID, int pathID) = 0;
    virtual void InstanceIDToLocalIdentifier(int instanceID, int& fileID, int& pathID) = 0;
};

LocalIdentifierConverter* GetLocalIdentifierConverter();
void SetLocalIdentifierConverter(LocalIdentifierConverter* converter);
