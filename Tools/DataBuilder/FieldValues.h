#pragma once
// An object's serialized bytes held as a tree shaped like its type tree, so
// that described values can replace single fields: the bytes are decoded
// along the tree, fields are set by path, and the tree is encoded again
// with the alignment the tree records.
#include <cstdint>
#include <string>
#include <vector>

#include "Tools/DataBuilder/BundleDescription.h"

class TypeTree;

struct FieldValue
{
    const TypeTree* type = nullptr;
    // A basic field's bytes, little-endian.
    std::vector<uint8_t> bytes;
    // A record's members in visiting order, or an array's elements.
    std::vector<FieldValue> children;
};

// Follows the tree over the bytes; false when they do not have its shape
// or are not used up exactly.
bool DecodeFieldValues(const TypeTree& tree, const std::vector<uint8_t>& bytes, FieldValue& root);
// Writes the values back.
void EncodeFieldValues(const FieldValue& root, std::vector<uint8_t>& bytes);

// The two words a reference to a named object is stored as, and the
// object's class. Inside a file: the file index (0 for the file itself, k
// for its k-th external file) and the local ID.
struct ReferenceTarget
{
    int32_t fileIndex = 0;
    int32_t localID = 0;
    int classID = -1;
};

class ReferenceResolver
{
public:
    virtual ~ReferenceResolver() {}
    // False when no object of the bundle has the name.
    virtual bool Resolve(const std::string& name, ReferenceTarget& target) = 0;
    // For a script field typed by a managed class that is no engine class
    // ("PPtr<$Name>"): whether the named object is of that class. describedAs
    // is what the object is, for the refusal.
    virtual bool IsOfManagedClass(const std::string& name, const std::string& managedClass, std::string& describedAs)
    {
        (void)name;
        (void)managedClass;
        (void)describedAs;
        return true;
    }
};

// Sets the field the assignment names. On failure reason tells why and line
// is the line of the offending value.
bool AssignField(FieldValue& root, const std::string& className, const FieldAssignment& assignment,
                 ReferenceResolver& resolver, std::string& reason, int& line);

// Whether the field the assignment names holds the same values in both
// trees of one type (the elements of maps and sets in any order); false
// when either tree lacks it.
bool SameFieldValue(const FieldValue& first, const FieldValue& second, const FieldAssignment& assignment);
