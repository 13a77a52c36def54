/*
 * Pins down the memory layout, type names and serialization order of the math value types.
 * Compile-time checks fix sizes and triviality. The tests then hand a small visitor to a value's
 * Transfer method and compare what the visitor met: one visitor records field names and addresses,
 * the other overwrites the field it is given, as loading does. A reordered or renamed field shows
 * up here before it can misread stored data.
 */
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
// Packed layouts that vertex streams, bone palettes and serialized data rely on.
static_assert(sizeof(Vector2f) == 8 && sizeof(Vector3f) == 12 && sizeof(Vector4f) == 16, "vector sizes");
// The 3x3 matrix is nine floats with no padding: 36 bytes, where three rows padded to 16 bytes
// would take 48.
static_assert(sizeof(Quaternionf) == 16 && sizeof(Matrix3x3f) == 36 && sizeof(Matrix4x4f) == 64, "rotation sizes");
static_assert(sizeof(ColorRGBAf) == 16 && sizeof(ColorRGBA32) == 4 && sizeof(Rectf) == 16, "colour and rect sizes");
static_assert(sizeof(AABB) == 24 && sizeof(MinMaxAABB) == 24, "box sizes");
// Trivial types can be copied with memcpy and have no default initialization, so adding a member
// initializer or a non-trivial constructor breaks the build here.
static_assert(std::is_trivial<Vector3f>::value && std::is_trivial<Matrix4x4f>::value && std::is_trivial<Quaternionf>::value &&
                  std::is_trivial<ColorRGBA32>::value && std::is_trivial<AABB>::value && std::is_trivial<MinMaxAABB>::value,
              "plain values");

// Records each visited field's name and address; nested values are visited too.
struct RecordingTransfer
{
    struct Field
    {
        std::string name;
        // Points into the visited object, so it is meaningful only while that object lives.
        const void* address;
    };
    std::vector<Field> fields;
    std::string prefix;

    // Ends the recursion for a leaf. A non-template overload wins an exact match; any type without
    // one goes to the template and must have its own Transfer.
    void Transfer(float& value, const char* name) { fields.push_back({prefix + name, &value}); }
    void Transfer(uint32_t& value, const char* name) { fields.push_back({prefix + name, &value}); }
    template<class T>
    void Transfer(T& value, const char* name)
    {
        // Restoring the prefix keeps siblings apart: after "m_Center." the next field starts again
        // from "" and yields "m_Extent.x".
        std::string saved = prefix;
        prefix += std::string(name) + ".";
        value.Transfer(*this);
        prefix = saved;
    }
};

template<class T>
std::vector<std::string> FieldNames(T& value)
{
    RecordingTransfer transfer;
    value.Transfer(transfer);
    std::vector<std::string> names;
    for (const RecordingTransfer::Field& f : transfer.fields)
        names.push_back(f.name);
    return names;
}

TEST(ValueTypes, TypeNames)
{
    EXPECT_STREQ("Vector2f", Vector2f::GetTypeString());
    EXPECT_STREQ("Vector3f", Vector3f::GetTypeString());
    EXPECT_STREQ("Vector4f", Vector4f::GetTypeString());
    EXPECT_STREQ("Quaternionf", Quaternionf::GetTypeString());
    EXPECT_STREQ("Matrix4x4f", Matrix4x4f::GetTypeString());
    EXPECT_STREQ("ColorRGBA", ColorRGBAf::GetTypeString());
    EXPECT_STREQ("ColorRGBA", ColorRGBA32::GetTypeString());
    EXPECT_STREQ("Rectf", Rectf::GetTypeString());
}

TEST(ValueTypes, TransferVisitsFieldsInOrder)
{
    using Names = std::vector<std::string>;
    // The recorder takes addresses without reading the numbers, so these values can stay
    // uninitialized.
    Vector2f v2;
    Vector3f v3;
    Vector4f v4;
    Quaternionf q;
    ColorRGBAf c;
    Rectf r;
    AABB box;
    EXPECT_EQ((Names{"x", "y"}), FieldNames(v2));
    EXPECT_EQ((Names{"x", "y", "z"}), FieldNames(v3));
    EXPECT_EQ((Names{"x", "y", "z", "w"}), FieldNames(v4));
    EXPECT_EQ((Names{"x", "y", "z", "w"}), FieldNames(q));
    EXPECT_EQ((Names{"r", "g", "b", "a"}), FieldNames(c));
    EXPECT_EQ((Names{"x", "y", "width", "height"}), FieldNames(r));
    EXPECT_EQ((Names{"m_Center.x", "m_Center.y", "m_Center.z", "m_Extent.x", "m_Extent.y", "m_Extent.z"}), FieldNames(box));
}

TEST(ValueTypes, MatrixTransfersRowByRow)
{
    Matrix4x4f m;
    RecordingTransfer transfer;
    m.Transfer(transfer);
    ASSERT_EQ(16u, transfer.fields.size());
    // Visiting goes by rows while storage goes by columns, so element (row, column) sits at row +
    // 4 * column. For i = 6 the name is "e12" and the index 1 + 4 * 2 = 9.
    const int storageOrder[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    for (int i = 0; i < 16; i++)
    {
        std::string expected = "e" + std::to_string(i / 4) + std::to_string(i % 4);
        EXPECT_EQ(expected, transfer.fields[i].name);
        EXPECT_EQ(&m.m_Data[storageOrder[i]], transfer.fields[i].address) << expected;
    }
}

// Hands a fixed word to the value, as a reader would.
struct WordReader
{
    uint32_t word;
    std::string name;
    void Transfer(uint32_t& value, const char* fieldName)
    {
        value = word;
        name = fieldName;
    }
};

TEST(ValueTypes, Color32TransfersOneWordInByteOrder)
{
    ColorRGBA32 c(1, 2, 3, 4);
    RecordingTransfer transfer;
    c.Transfer(transfer);
    ASSERT_EQ(1u, transfer.fields.size());
    EXPECT_EQ("rgba", transfer.fields[0].name);

    // The word holds the bytes in memory order, r first.
    uint32_t expected;
    // Building the word with memcpy keeps the test independent of byte order; on a little-endian
    // machine these bytes read as 0x281E140A.
    const uint8_t bytes[4] = {10, 20, 30, 40};
    std::memcpy(&expected, bytes, 4);
    WordReader reader{expected, ""};
    c.Transfer(reader);
    EXPECT_EQ("rgba", reader.name);
    EXPECT_EQ(ColorRGBA32(10, 20, 30, 40), c);
}
} // namespace
