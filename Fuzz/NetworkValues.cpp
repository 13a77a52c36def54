// Arbitrary bits through every value-packer read, without and with a
// previous state, and through the view-ID reader. Whatever the bits: a
// failed view-ID read consumes nothing and a successful one 16, 32 or 3
// bits; the packer never reads past the stream, its new state grows by
// each value's host size; values read without state write back to bits
// that read as the same values.
// Input: [flags][op count][ops...][state length][state...][stream bits...].
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Fuzz/FuzzCheck.h"
#include "Platform/Network/BitStream.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Network/ValuePacker.h"

namespace
{
// Each op byte picks a kind by its remainder modulo kOpCount, so byte 23 gives 3, kInt. The
// default branches of Serialize and SameValue stand for kBytes: a kind added here without its own
// case there would be handled as bytes.
enum
{
    kBool,
    kChar,
    kShort,
    kInt,
    kFloat,
    kVector,
    kQuaternion,
    kViewID,
    kString,
    kBytes,
    kOpCount
};

// Serialize touches just the member of its kind and leaves the others at these zeros. SameValue
// relies on that when it compares all four floats for a kFloat, which sets only the first.
struct Value
{
    bool b = false;
    char c = 0;
    short s = 0;
    int i = 0;
    float f[4] = { 0, 0, 0, 0 };
    NetworkViewID id;
    std::string text;
    char bytes[8] = { 0 };
};

// One value of the kind through the packer; the host size it adds to a state.
size_t Serialize(ValuePacker& packer, int op, Value& v, float maxDelta)
{
    // The packer's own direction decides whether v is filled or written out, so the same switch
    // serves the first read, the write back and the second read.
    switch (op)
    {
        case kBool: packer.SerializeBool(v.b); return 1;
        case kChar: packer.SerializeChar(v.c); return 1;
        case kShort: packer.SerializeShort(v.s); return 2;
        case kInt: packer.SerializeInt(v.i); return 4;
        case kFloat: packer.SerializeFloat(v.f[0], maxDelta); return 4;
        case kVector:
        {
            // Copied in for a writing packer and back out for a reading one.
            Vector3f vector(v.f[0], v.f[1], v.f[2]);
            packer.SerializeVector3(vector, maxDelta);
            v.f[0] = vector.x, v.f[1] = vector.y, v.f[2] = vector.z;
            return 12;
        }
        case kQuaternion:
        {
            Quaternionf q(v.f[0], v.f[1], v.f[2], v.f[3]);
            packer.SerializeQuaternion(q, maxDelta);
            v.f[0] = q.x, v.f[1] = q.y, v.f[2] = q.z, v.f[3] = q.w;
            return 16;
        }
        case kViewID: packer.SerializeViewID(v.id); return 12;
        // The size is taken after the call, so a read counts the text that arrived: five
        // characters give 9.
        case kString: packer.SerializeString(v.text); return 4 + v.text.size();
        // The 0 never enters a checked sum, since runs with state replace kBytes by kInt.
        default: packer.SerializeBytes(v.bytes, 8); return 0;
    }
}

bool SameValue(int op, const Value& a, const Value& b)
{
    switch (op)
    {
        case kBool: return a.b == b.b;
        case kChar: return a.c == b.c;
        case kShort: return a.s == b.s;
        case kInt: return a.i == b.i;
        // Compared as bytes because arbitrary bits can form a NaN, which is unequal to itself
        // under ==.
        case kFloat: case kVector: case kQuaternion: return std::memcmp(a.f, b.f, sizeof(a.f)) == 0;
        case kViewID: return a.id == b.id;
        case kString: return a.text == b.text;
        default: return std::memcmp(a.bytes, b.bytes, sizeof(a.bytes)) == 0;
    }
}

void CheckViewIDRead(RakNet::BitStream& stream)
{
    const unsigned before = stream.GetReadOffset();
    NetworkViewID id;
    if (!NetworkViewID::Read(stream, id))
    {
        FuzzCheck(stream.GetReadOffset() == before);
        FuzzCheck(id == NetworkViewID());
        return;
    }
    const unsigned used = stream.GetReadOffset() - before;
    FuzzCheck(used == 16 || used == 32 || used == 3);
    FuzzCheck(id.IsWritable());
    RakNet::BitStream again;
    // The accepted ID goes through a stream of its own, so the caller's read offset stays where
    // the first read left it.
    FuzzCheck(NetworkViewID::Write(id, again));
    NetworkViewID back;
    FuzzCheck(NetworkViewID::Read(again, back) && back == id);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const bool withState = (data[0] & 1) != 0;
    // The upper seven bits give 0 to 7.9375 in steps of 1/16: a first byte of 0x21 means state on
    // and a delta of 1.0.
    const float maxDelta = (float)(data[0] >> 1) / 16.0f;
    // Clamped to the bytes present: a count of 200 in a 10-byte input gives 8 ops and leaves no
    // state or bits.
    const size_t opCount = std::min<size_t>(data[1], size - 2);
    const uint8_t* ops = data + 2;
    size_t at = 2 + opCount;
    const size_t stateLength = at < size ? std::min<size_t>(data[at], size - at - 1) : 0;
    // When the ops use up the input, at + 1 would point beyond its end, hence the clamping. With
    // 20 bytes, 5 ops and a length byte of 4 at index 7, the state is bytes 8 to 11 and the bits
    // start at 12.
    const std::vector<unsigned char> previous(data + std::min(size, at + 1), data + std::min(size, at + 1 + stateLength));
    at = std::min(size, at + 1 + stateLength);
    std::vector<unsigned char> bits(data + at, data + size);

    RakNet::BitStream viewIDs(bits.data(), (unsigned)bits.size(), false);
    while (viewIDs.GetNumberOfUnreadBits() > 0)
    {
        const unsigned before = viewIDs.GetReadOffset();
        CheckViewIDRead(viewIDs);
        // A refused read leaves the offset alone, so without this skip the loop would not end.
        if (viewIDs.GetReadOffset() == before)
            viewIDs.IgnoreBits(1);
    }

    RakNet::BitStream stream(bits.data(), (unsigned)bits.size(), false);
    PackedState newState;
    ValuePacker packer = withState ? ValuePacker(stream, &newState, previous.data(), previous.size(), true)
                                   : ValuePacker(stream, true);
    std::vector<Value> values(opCount);
    size_t expectedState = 0;
    for (size_t k = 0; k < opCount; ++k)
    {
        const int op = withState && ops[k] % kOpCount == kBytes ? kInt : ops[k] % kOpCount;
        expectedState += Serialize(packer, op, values[k], maxDelta);
        FuzzCheck(stream.GetReadOffset() <= stream.GetNumberOfBitsUsed());
        FuzzCheck(values[k].text.size() < (size_t)ValuePacker::kMaximumStringLength);
    }
    if (withState)
    {
        FuzzCheck(newState.size() == expectedState);
        return 0;
    }
    if (!packer.IsOK())
        return 0;

    // What was read writes back to bits that read as the same values.
    RakNet::BitStream written;
    ValuePacker writer(written, false);
    // Serialize takes its value by mutable reference; the originals stay untouched for the
    // comparison below.
    std::vector<Value> copies = values;
    for (size_t k = 0; k < opCount; ++k)
        Serialize(writer, ops[k] % kOpCount, copies[k], maxDelta);
    FuzzCheck(writer.IsOK());
    written.ResetReadPointer();
    ValuePacker reader(written, true);
    for (size_t k = 0; k < opCount; ++k)
    {
        Value back;
        Serialize(reader, ops[k] % kOpCount, back, maxDelta);
        FuzzCheck(SameValue(ops[k] % kOpCount, values[k], back));
    }
    FuzzCheck(reader.IsOK());
    return 0;
}
