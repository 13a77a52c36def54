// The wire encodings of network values and the value packer: every
// encoding against bits worked out here by a writer of the test's own, the
// compact view-ID forms and their reads, and the packer's four modes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Platform/Network/BitStream.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Network/ValuePacker.h"
#include "Tests/Runtime/Network/ReferenceBits.h"

namespace
{
// The stream's written bits as text, from the given bit on.
std::string StreamBits(const RakNet::BitStream& stream, unsigned from = 0)
{
    std::string text;
    // Bits run from the most significant end of each byte: bit 0 is mask 0x80 of byte 0, and bit 9
    // is mask 0x40 of byte 1.
    for (unsigned i = from; i < stream.GetNumberOfBitsUsed(); ++i)
        text += (stream.GetData()[i / 8] & (0x80 >> (i % 8))) ? '1' : '0';
    return text;
}

// A stream that holds exactly the reference bits.
struct ReadStream
{
    explicit ReadStream(const ReferenceBits& bits) : bytes(bits.Packed())
    {
        // The false means left-aligned: the bits of a last partial byte are taken from its top,
        // which is how the stream lays them out. The exact bit count keeps padding out, so tests
        // can rely on the number of unread bits.
        stream.WriteBits(bytes.data(), (unsigned)bits.Size(), false);
    }
    std::vector<unsigned char> bytes;
    RakNet::BitStream stream;
};

// Three bits ahead of every value, so that none starts on a byte boundary.
const char kLead[] = "101";

// One row serves both directions: write must produce the expected bits, and readBack is fed those
// same expected bits.
struct EncodingCase
{
    const char* name;
    std::function<void(ValuePacker&)> write;
    ReferenceBits expected;
    // Reads the value back and says whether it is the one written.
    std::function<bool(ValuePacker&)> readBack;
};

std::vector<EncodingCase> EncodingCases()
{
    std::vector<EncodingCase> cases;
    // Without state no change bit goes ahead of a value, so a bool is a single bit in all. The
    // reading side starts from false, so a read that did nothing would be noticed.
    cases.push_back({ "bool true", [](ValuePacker& p) { bool v = true; p.SerializeBool(v); },
                      ReferenceBits().Bit(true),
                      [](ValuePacker& p) { bool v = false; p.SerializeBool(v); return v; } });
    cases.push_back({ "char", [](ValuePacker& p) { char v = (char)0xA5; p.SerializeChar(v); },
                      ReferenceBits().Byte(0xA5),
                      [](ValuePacker& p) { char v = 0; p.SerializeChar(v); return v == (char)0xA5; } });
    // Negative numbers travel as two's complement at their own width: -2 in 16 bits is 0xFFFE.
    cases.push_back({ "short -2", [](ValuePacker& p) { short v = -2; p.SerializeShort(v); },
                      ReferenceBits().Number(0xFFFE, 16),
                      [](ValuePacker& p) { short v = 0; p.SerializeShort(v); return v == -2; } });
    cases.push_back({ "int 0x12345678", [](ValuePacker& p) { int v = 0x12345678; p.SerializeInt(v); },
                      ReferenceBits().Number(0x12345678, 32),
                      [](ValuePacker& p) { int v = 0; p.SerializeInt(v); return v == 0x12345678; } });
    cases.push_back({ "player -1", [](ValuePacker& p) { int v = -1; p.SerializeInt(v); },
                      ReferenceBits().Number(0xFFFFFFFFu, 32),
                      [](ValuePacker& p) { int v = 0; p.SerializeInt(v); return v == -1; } });
    // A float goes out as its IEEE 754 bits, high byte first. For -1.5 that is sign 1, exponent
    // 127 and the top fraction bit, which makes 0xBFC00000.
    cases.push_back({ "float -1.5", [](ValuePacker& p) { float v = -1.5f; p.SerializeFloat(v); },
                      ReferenceBits().Number(0xBFC00000u, 32),
                      [](ValuePacker& p) { float v = 0; p.SerializeFloat(v); return v == -1.5f; } });
    cases.push_back({ "Vector3", [](ValuePacker& p) { Vector3f v(1.0f, 2.0f, -0.5f); p.SerializeVector3(v); },
                      ReferenceBits().Float(1.0f).Float(2.0f).Float(-0.5f),
                      [](ValuePacker& p) { Vector3f v; p.SerializeVector3(v); return v == Vector3f(1.0f, 2.0f, -0.5f); } });
    cases.push_back({ "Quaternion",
                      [](ValuePacker& p) { Quaternionf v(0.5f, -0.5f, 0.25f, 1.0f); p.SerializeQuaternion(v); },
                      ReferenceBits().Float(0.5f).Float(-0.5f).Float(0.25f).Float(1.0f),
                      [](ValuePacker& p) {
                          Quaternionf v;
                          p.SerializeQuaternion(v);
                          return v.x == 0.5f && v.y == -0.5f && v.z == 0.25f && v.w == 1.0f;
                      } });
    // The short allocated form has a two-bit prefix and a 14-bit ID, 16 bits together.
    cases.push_back({ "allocated view ID 5",
                      [](ValuePacker& p) { NetworkViewID v(0, 5, NetworkViewID::kAllocatedID); p.SerializeViewID(v); },
                      ReferenceBits().Bits("01").RightAligned(5, 14),
                      [](ValuePacker& p) {
                          NetworkViewID v;
                          p.SerializeViewID(v);
                          return v == NetworkViewID(0, 5, NetworkViewID::kAllocatedID);
                      } });
    // A 16-bit character count comes first and no terminator follows, so "hi" costs 16 + 16 = 32
    // bits.
    cases.push_back({ "string", [](ValuePacker& p) { std::string v = "hi"; p.SerializeString(v); },
                      ReferenceBits().Number(2, 16).Text("hi"),
                      [](ValuePacker& p) { std::string v; p.SerializeString(v); return v == "hi"; } });
    // Raw bytes carry no count, so the reader has to ask for the same number as was written.
    cases.push_back({ "bytes", [](ValuePacker& p) { char v[3] = { 1, 2, 3 }; p.SerializeBytes(v, 3); },
                      ReferenceBits().Byte(1).Byte(2).Byte(3),
                      [](ValuePacker& p) {
                          char v[3] = { 0, 0, 0 };
                          p.SerializeBytes(v, 3);
                          return v[0] == 1 && v[1] == 2 && v[2] == 3;
                      } });
    return cases;
}
} // namespace

TEST(NetworkValues, EveryEncodingWritesTheTablesBitsAndReadsThemBack)
{
    for (EncodingCase& c : EncodingCases())
    {
        RakNet::BitStream stream;
        // The value now starts at bit 3. An encoding that skipped to a byte boundary would show
        // extra bits in the comparison, which leaves out these three.
        for (const char* bit = kLead; *bit != 0; ++bit)
            stream.Write(*bit == '1');
        ValuePacker writer(stream, false);
        c.write(writer);
        EXPECT_TRUE(writer.HasChanged()) << c.name << ": a write without state always counts as changed";
        EXPECT_EQ(c.expected.String(), StreamBits(stream, 3)) << c.name;

        // The reader gets the reference bits and not the writer's stream, so a mistake made alike
        // in writing and reading cannot cancel itself out.
        ReferenceBits withLead;
        withLead.Bits(kLead);
        ReadStream in(withLead);
        ReferenceBits body = c.expected;
        const std::vector<unsigned char> bytes = body.Packed();
        in.stream.WriteBits(bytes.data(), (unsigned)body.Size(), false);
        // The lead is skipped here, so the read starts off a byte boundary as the write did.
        in.stream.IgnoreBits(3);
        ValuePacker reader(in.stream, true);
        EXPECT_TRUE(c.readBack(reader)) << c.name;
        EXPECT_TRUE(reader.IsOK()) << c.name;
        // Nothing may be left over: a reader that takes too few bits would shift every value
        // behind it.
        EXPECT_EQ(0u, in.stream.GetNumberOfUnreadBits()) << c.name;
    }
}

TEST(NetworkValues, TheStreamsConventionsRightAlignedFieldsBigEndianNumbersAndTheAddress)
{
    // Right-aligned: whole bytes in memory order, then the low bits of the next.
    RakNet::BitStream stream;
    stream.Write1();
    const unsigned char field[2] = { 0xC3, 0x05 };
    // Eleven bits are one whole byte, 0xC3, and the low three bits of 0x05, which are 101. The
    // single bit written first keeps the field off a byte boundary.
    stream.WriteBits(field, 11, true);
    EXPECT_EQ(ReferenceBits().Bit(true).Byte(0xC3).Number(5, 3).String(), StreamBits(stream));
    unsigned char back[2] = { 0, 0 };
    stream.IgnoreBits(1);
    ASSERT_TRUE(stream.ReadBits(back, 11, true));
    EXPECT_EQ(0xC3, back[0]);
    EXPECT_EQ(0x05, back[1]) << "the partial byte comes back in the low bits";

    // 16, 32 and 64 bits most significant byte first; the time stamp is 64.
    RakNet::BitStream numbers;
    numbers.Write((uint16_t)0x0102);
    numbers.Write((uint64_t)0x0A0B0C0D0E0F1011ull);
    EXPECT_EQ(ReferenceBits().Number(0x0102, 16).Number(0x0A0B0C0D0E0F1011ull, 64).String(), StreamBits(numbers));

    // The address: the four octets' complement, first octet first, then the port.
    RakNet::BitStream address;
    address.Write0();
    // The port 0x1F90 is 8080, the number the text form below ends with.
    address.Write(SystemAddress("192.168.1.20", 0x1F90));
    // The complement of 192 is 63, and those of 168, 1 and 20 are 87, 254 and 235. The mask is
    // needed because ~ works on an int and sets the high bits as well.
    EXPECT_EQ(ReferenceBits().Bit(false).Byte(~192 & 0xFF).Byte(~168 & 0xFF).Byte(~1 & 0xFF).Byte(~20 & 0xFF)
                  .Number(0x1F90, 16).String(),
              StreamBits(address));
    address.IgnoreBits(1);
    SystemAddress read;
    ASSERT_TRUE(address.Read(read));
    EXPECT_EQ("192.168.1.20:8080", read.ToString());

    // A read that needs more bits than remain fails and consumes nothing.
    RakNet::BitStream short30;
    // Together 17 bits, while the read below asks for 32. The offset has to stay at 0, so that a
    // caller can still read the shorter values that are there.
    short30.Write((uint16_t)7);
    short30.Write1();
    uint32_t tooLong = 0;
    EXPECT_FALSE(short30.Read(tooLong));
    EXPECT_EQ(0u, short30.GetReadOffset());
}

TEST(NetworkViewIDs, CompactFormsTakeTheFirstRowThatFits)
{
    struct FormCase
    {
        NetworkViewID id;
        ReferenceBits bits;
    };
    // The constructor takes the level prefix first, then the ID. Scene IDs fit 16 bits (2 + 4 +
    // 10) up to prefix 15 and ID 1023, and otherwise take 32 bits (3 + 15 + 14). Thus ID 1024 or
    // prefix 16 alone is enough to move to the longer form. Allocated IDs take 2 + 14 bits up to
    // 0x3FFF, then 3 + 29 bits up to 0x1FFFFFFF.
    const FormCase cases[] = {
        { NetworkViewID(2, 3, NetworkViewID::kSceneID), ReferenceBits().Bits("00").RightAligned(2, 4).RightAligned(3, 10) },
        { NetworkViewID(15, 1023, NetworkViewID::kSceneID), ReferenceBits().Bits("00").RightAligned(15, 4).RightAligned(1023, 10) },
        { NetworkViewID(0, 1024, NetworkViewID::kSceneID), ReferenceBits().Bits("100").RightAligned(0, 15).RightAligned(1024, 14) },
        { NetworkViewID(16, 100, NetworkViewID::kSceneID), ReferenceBits().Bits("100").RightAligned(16, 15).RightAligned(100, 14) },
        { NetworkViewID(0x7FFF, 0x3FFF, NetworkViewID::kSceneID), ReferenceBits().Bits("100").RightAligned(0x7FFF, 15).RightAligned(0x3FFF, 14) },
        { NetworkViewID(0, 5, NetworkViewID::kAllocatedID), ReferenceBits().Bits("01").RightAligned(5, 14) },
        { NetworkViewID(0, 0x3FFF, NetworkViewID::kAllocatedID), ReferenceBits().Bits("01").RightAligned(0x3FFF, 14) },
        { NetworkViewID(0, 0x4000, NetworkViewID::kAllocatedID), ReferenceBits().Bits("101").RightAligned(0x4000, 29) },
        { NetworkViewID(0, 0x1FFFFFFF, NetworkViewID::kAllocatedID), ReferenceBits().Bits("101").RightAligned(0x1FFFFFFF, 29) },
        // Outside every row: nothing is written.
        { NetworkViewID(0, 0x20000000, NetworkViewID::kAllocatedID), ReferenceBits() },
        { NetworkViewID(0, 0x4000, NetworkViewID::kSceneID), ReferenceBits() },
        { NetworkViewID(0x8000, 1, NetworkViewID::kSceneID), ReferenceBits() },
    };
    for (const FormCase& c : cases)
    {
        RakNet::BitStream stream;
        // One bit ahead moves the ID off the byte boundary. It is left out of the comparison and
        // skipped before reading back.
        stream.Write1();
        const bool written = NetworkViewID::Write(c.id, stream);
        // Empty reference bits mark an ID that has no form. Write's result and IsWritable must
        // both agree with that, so a caller can ask beforehand and get the same answer.
        EXPECT_EQ(c.bits.Size() != 0, written) << c.id.ToString();
        EXPECT_EQ(c.bits.Size() != 0, c.id.IsWritable()) << c.id.ToString();
        EXPECT_EQ(c.bits.String(), StreamBits(stream, 1)) << c.id.ToString();
        // A refused ID left nothing in the stream, so there is nothing to read back.
        if (!written)
            continue;
        stream.IgnoreBits(1);
        NetworkViewID back;
        ASSERT_TRUE(NetworkViewID::Read(stream, back)) << c.id.ToString();
        EXPECT_EQ(c.id, back) << c.id.ToString();
        EXPECT_EQ(0u, stream.GetNumberOfUnreadBits());
    }
    // The text names the ID before the level prefix, the reverse of the constructor's order.
    EXPECT_EQ("SceneID: 3 Level Prefix: 2", NetworkViewID(2, 3, NetworkViewID::kSceneID).ToString());
    EXPECT_EQ("AllocatedID: 7", NetworkViewID(0, 7, NetworkViewID::kAllocatedID).ToString());
}

TEST(NetworkViewIDs, ReadsThatCannotFinishFailAndConsumeNothing)
{
    struct ShortCase
    {
        const char* name;
        ReferenceBits bits;
    };
    // Each row is a single bit short of its form: 2 + 13 of 16, 2 + 29 of 32 and 2 + 61 of 64. The
    // first two bits choose the length, 10 for 32 bits and 11 for 64.
    const ShortCase cases[] = {
        { "15 bits", ReferenceBits().Bits("01").Number(0, 13) },
        { "a 32-bit form with 29 bits after its prefix", ReferenceBits().Bits("10").Number(0, 29) },
        { "a 64-bit form with 61 bits after its prefix", ReferenceBits().Bits("11").Number(0, 61) },
    };
    for (const ShortCase& c : cases)
    {
        ReadStream in(c.bits);
        // The ID starts out non-zero, so the check below can tell a cleared result from an
        // untouched one.
        NetworkViewID id(1, 2, NetworkViewID::kSceneID);
        EXPECT_FALSE(NetworkViewID::Read(in.stream, id)) << c.name;
        EXPECT_EQ(0u, in.stream.GetReadOffset()) << c.name;
        EXPECT_EQ(NetworkViewID(), id) << c.name << ": a failed read leaves the all-zero ID";
    }

    // The 64-bit form gives its type with a zero ID and reads nothing past the type bit.
    ReadStream sixtyFour(ReferenceBits().Bits("111").Number(0x1234, 61));
    NetworkViewID id;
    ASSERT_TRUE(NetworkViewID::Read(sixtyFour.stream, id));
    EXPECT_EQ(NetworkViewID(0, 0, NetworkViewID::kAllocatedID), id);
    EXPECT_EQ(3u, sixtyFour.stream.GetReadOffset());
}

// ---------------------------------------------------------------- the packer's modes

namespace
{
// One pass over the stream with the previous state; the new state is kept.
struct StatePass
{
    // Members are built in the order they are declared, not in the order written here. The packer
    // is handed the stream, the new state and the address of the previous bytes, so it must stay
    // declared after all three. The previous state is copied first, so those bytes live as long as
    // the pass, even if the caller replaces its own vector.
    StatePass(bool reading, const std::vector<unsigned char>& previous)
        : previousState(previous), packer(stream, &newState, previousState.data(), previousState.size(), reading)
    {
    }
    RakNet::BitStream stream;
    PackedState newState;
    std::vector<unsigned char> previousState;
    ValuePacker packer;
};

float StateFloat(const PackedState& state, size_t at)
{
    // The offset counts bytes, not values, and may follow fields of other sizes, so the float is
    // copied out instead of being read through a cast pointer.
    float value = 0;
    std::memcpy(&value, state.data() + at, 4);
    return value;
}

// Builds a previous state by hand: four bytes for each int in the machine's own byte order,
// without tags or padding. The state never travels, unlike the stream, whose numbers are
// big-endian.
std::vector<unsigned char> IntState(std::initializer_list<int> values)
{
    std::vector<unsigned char> state;
    for (int value : values)
    {
        const size_t at = state.size();
        state.resize(at + 4);
        std::memcpy(state.data() + at, &value, 4);
    }
    return state;
}
} // namespace

TEST(ValuePacker, ADeltaFloatDriftsAgainstTheLastValueSentUntilItReachesTheMaximumDelta)
{
    std::vector<unsigned char> state;
    {
        // There is no previous state yet, so 1.0 is compared with 0. That difference is above the
        // maximum delta of 0.5, and the value is sent behind a set change bit.
        StatePass first(false, state);
        float value = 1.0f;
        first.packer.SerializeFloat(value, 0.5f);
        EXPECT_EQ(ReferenceBits().Bit(true).Float(1.0f).String(), StreamBits(first.stream)) << "against the missing 0";
        state = first.newState.Bytes();
    }
    struct Step
    {
        float value;
        ReferenceBits bits;
        float kept;
    };
    // The state keeps the last value sent, not the last one seen. 1.2 and 1.4 are 0.2 and 0.4 away
    // from 1.0 and cost one clear bit each; 1.6 is 0.6 away and goes out; 1.8 is then only 0.2
    // from 1.6. Were every value kept, steps of 0.2 would never reach 0.5, and the receiver would
    // fall behind without limit.
    const Step steps[] = {
        { 1.2f, ReferenceBits().Bit(false), 1.0f },
        { 1.4f, ReferenceBits().Bit(false), 1.0f },
        { 1.6f, ReferenceBits().Bit(true).Float(1.6f), 1.6f },
        { 1.8f, ReferenceBits().Bit(false), 1.6f },
    };
    for (const Step& step : steps)
    {
        StatePass pass(false, state);
        float value = step.value;
        pass.packer.SerializeFloat(value, 0.5f);
        EXPECT_EQ(step.bits.String(), StreamBits(pass.stream)) << step.value;
        // More than one bit means the value followed its change bit, and only then may the packer
        // call itself changed.
        EXPECT_EQ(step.bits.Size() > 1, pass.packer.HasChanged()) << step.value;
        // The size has to be settled first, because StateFloat copies four bytes without checking.
        ASSERT_EQ(4u, pass.newState.size());
        EXPECT_EQ(step.kept, StateFloat(pass.newState, 0)) << step.value;
        // Each pass starts from what the one before kept, and that makes the small steps add up.
        state = pass.newState.Bytes();
    }
}

TEST(ValuePacker, ChangeRulesOfTheDeltaMode)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct ChangeCase
    {
        const char* name;
        std::vector<unsigned char> previous;
        std::function<void(ValuePacker&)> serialize;
        ReferenceBits bits;
    };
    // The previous value is a NaN as well. Comparisons with NaN are false, so a test for a large
    // enough difference would never send it; it needs a rule of its own.
    std::vector<unsigned char> nanState(4);
    std::memcpy(nanState.data(), &nan, 4);
    std::vector<unsigned char> oneState(4);
    const float one = 1.0f;
    std::memcpy(oneState.data(), &one, 4);
    // With a maximum delta of 0 even an equal value is sent. In the three-int row the previous
    // state covers only the first int: 5 equals 5, the missing second counts as 0 and equals 0,
    // and 7 differs from 0, which gives 1 + 1 + 33 bits. A bool has no change bit, since that
    // would cost as much as the bool. In the last row level prefix and ID match the zeros, so the
    // type alone causes the whole ID to be written.
    const ChangeCase cases[] = {
        { "a NaN is always changed", nanState, [nan](ValuePacker& p) { float v = nan; p.SerializeFloat(v, 10.0f); },
          ReferenceBits().Bit(true).Number(0x7FC00000u, 32) },
        { "a maximum delta of 0 is always changed", oneState,
          [](ValuePacker& p) { float v = 1.0f; p.SerializeFloat(v, 0.0f); }, ReferenceBits().Bit(true).Float(1.0f) },
        { "a previous state shorter than the new one compares with zero", IntState({ 5 }),
          [](ValuePacker& p) {
              int a = 5, b = 0, c = 7;
              p.SerializeInt(a);
              p.SerializeInt(b);
              p.SerializeInt(c);
          },
          ReferenceBits().Bit(false).Bit(false).Bit(true).Number(7, 32) },
        { "a bool costs its one bit, unchanged", std::vector<unsigned char>(1, 1),
          [](ValuePacker& p) { bool v = true; p.SerializeBool(v); }, ReferenceBits().Bit(true) },
        { "a bool costs its one bit, changed", std::vector<unsigned char>(1, 1),
          [](ValuePacker& p) { bool v = false; p.SerializeBool(v); }, ReferenceBits().Bit(false) },
        { "a view ID differing in its type", std::vector<unsigned char>(12, 0),
          [](ValuePacker& p) { NetworkViewID v(0, 0, NetworkViewID::kSceneID); p.SerializeViewID(v); },
          ReferenceBits().Bit(true).Bits("00").RightAligned(0, 4).RightAligned(0, 10) },
    };
    for (const ChangeCase& c : cases)
    {
        StatePass pass(false, c.previous);
        c.serialize(pass.packer);
        EXPECT_EQ(c.bits.String(), StreamBits(pass.stream)) << c.name;
        EXPECT_TRUE(pass.packer.IsOK()) << c.name;
    }

    // The bool's changed flag follows the value, not the bit count.
    StatePass same(false, std::vector<unsigned char>(1, 1));
    bool value = true;
    // The bit written is 1 in this case, yet nothing changed. Code that decides whether to send
    // must ask HasChanged and not look at the stream's length.
    same.packer.SerializeBool(value);
    EXPECT_FALSE(same.packer.HasChanged());
    EXPECT_EQ(std::vector<unsigned char>(1, 1), same.newState.Bytes());
}

TEST(ValuePacker, ReadingWithStateMirrorsTheWriterAndKeepsTheSameState)
{
    // One function for both sides keeps their calls in the same order. That matters because
    // neither the stream nor the state names its fields: a value is found only by what was
    // serialized before it. The arguments are references because the same calls write them or fill
    // them.
    auto serialize = [](ValuePacker& p, int& i, float& f, Vector3f& v, NetworkViewID& id, std::string& s, short& sh,
                        char& ch, bool& b) {
        p.SerializeInt(i);
        p.SerializeFloat(f, 0.1f);
        p.SerializeVector3(v, 0.1f);
        p.SerializeViewID(id);
        p.SerializeString(s);
        p.SerializeShort(sh);
        p.SerializeChar(ch);
        p.SerializeBool(b);
    };
    std::vector<unsigned char> writerState, readerState;
    // The first pass runs against empty states. The second leaves the int alone but changes the
    // vector, ID, string and bool, and the third changes the int and goes back to the shorter
    // string.
    for (int passNumber = 0; passNumber < 3; ++passNumber)
    {
        int i = 10 + (passNumber == 2 ? 1 : 0);
        // In the second pass this is 2.05, only 0.05 from the 2.0 that was sent and below the
        // maximum delta of 0.1. The reader is therefore compared with the writer's state and not
        // with f.
        float f = 2.0f + 0.05f * passNumber;
        Vector3f v(1.0f, passNumber * 1.0f, 3.0f);
        NetworkViewID id(0, 40 + passNumber, NetworkViewID::kAllocatedID);
        std::string s = passNumber == 1 ? "changed" : "text";
        short sh = -3;
        char ch = 'x';
        bool b = passNumber == 1;
        StatePass writer(false, writerState);
        serialize(writer.packer, i, f, v, id, s, sh, ch, b);

        // The targets start from other values than the writer's, so a field that was not sent can
        // only come out right if the reader fills it from its own previous state.
        int ri = 0;
        float rf = 0;
        Vector3f rv;
        NetworkViewID rid;
        std::string rs;
        short rsh = 0;
        char rch = 0;
        bool rb = false;
        StatePass reader(true, readerState);
        // The reader receives the bits alone. Its states are carried on separately and never
        // copied from the writer's.
        reader.stream.Write(writer.stream);
        serialize(reader.packer, ri, rf, rv, rid, rs, rsh, rch, rb);
        EXPECT_TRUE(reader.packer.IsOK()) << passNumber;
        // Both states must match byte for byte after each pass. A clear change bit means "what you
        // had", so a difference here would turn into wrong values in later passes without any read
        // failing.
        EXPECT_EQ(writer.newState.Bytes(), reader.newState.Bytes()) << "pass " << passNumber;
        EXPECT_EQ(i, ri);
        // The float lies at byte 4, right behind the four bytes of the int.
        EXPECT_EQ(StateFloat(writer.newState, 4), rf) << "the reader holds the last value sent";
        EXPECT_EQ(v, rv);
        EXPECT_EQ(id, rid);
        EXPECT_EQ(s, rs);
        EXPECT_EQ(sh, rsh);
        EXPECT_EQ(ch, rch);
        EXPECT_EQ(b, rb);
        EXPECT_EQ(0u, reader.stream.GetNumberOfUnreadBits());
        writerState = writer.newState.Bytes();
        readerState = reader.newState.Bytes();
    }
}

TEST(ValuePacker, FailedReadsClearOkButStringsDecodeToTheirFallback)
{
    // Without state: a cut number clears ok.
    ReadStream tenBits(ReferenceBits().Number(0x3FF, 10));
    ValuePacker plain(tenBits.stream, true);
    int value = 0;
    plain.SerializeInt(value);
    EXPECT_FALSE(plain.IsOK());

    // With state: the change bit says changed but the value is cut; the
    // previous value stands and goes into the new state.
    StatePass cut(true, IntState({ 42 }));
    const std::vector<unsigned char> bits = ReferenceBits().Bit(true).Number(1, 20).Packed();
    // The 21 bits are the change bit and 20 of the value's 32.
    cut.stream.WriteBits(bits.data(), 21, false);
    // The target starts at 0, so the 42 below can only come from the previous state.
    int read = 0;
    cut.packer.SerializeInt(read);
    EXPECT_FALSE(cut.packer.IsOK());
    EXPECT_EQ(42, read);
    EXPECT_EQ(IntState({ 42 }), cut.newState.Bytes());

    // A count beyond the stream fails to decode: the empty text without
    // state, the previous text with it, and ok stays.
    const ReferenceBits badString = ReferenceBits().Number(0xFFFF, 16).Text("ab");
    ReadStream withoutState(badString);
    ValuePacker stringReader(withoutState.stream, true);
    // Text is put in beforehand to show that a failed decode empties the string instead of leaving
    // it as it was.
    std::string text = "left over";
    stringReader.SerializeString(text);
    EXPECT_EQ("", text);
    EXPECT_TRUE(stringReader.IsOK());

    // A string's state is a four-byte length followed by its characters, without a terminator: 3,
    // then "old".
    std::vector<unsigned char> previous = IntState({ 3 });
    previous.insert(previous.end(), { 'o', 'l', 'd' });
    StatePass withState(true, previous);
    // One change bit and the 16-bit count, 17 bits, with no text behind them.
    const std::vector<unsigned char> changed = ReferenceBits().Bit(true).Number(0xFFFF, 16).Packed();
    withState.stream.WriteBits(changed.data(), 17, false);
    std::string stateText;
    withState.packer.SerializeString(stateText);
    EXPECT_EQ("old", stateText);
    EXPECT_TRUE(withState.packer.IsOK());
    // The previous text goes into the new state whole, so a later pass that finds it unchanged
    // still has it to fall back on.
    EXPECT_EQ(previous, withState.newState.Bytes());

    // Texts are cut to the limit less its terminator.
    RakNet::BitStream longText;
    ValuePacker writer(longText, false);
    std::string big(5000, 'q');
    writer.SerializeString(big);
    longText.ResetReadPointer();
    ValuePacker reader(longText, true);
    std::string back;
    reader.SerializeString(back);
    // The limit includes room for a terminator, so at most one character less comes back. A longer
    // text such as these 5000 characters loses its end.
    EXPECT_EQ(std::string(ValuePacker::kMaximumStringLength - 1, 'q'), back);
}

TEST(ValuePacker, AViewIDTheCompactFormCannotHoldIsReportedAndNotWritten)
{
    // One more than 0x1FFFFFFF, the largest ID that the 29-bit field can hold.
    const NetworkViewID tooLarge(0, 0x20000000, NetworkViewID::kAllocatedID);
    RakNet::BitStream stream;
    ValuePacker plain(stream, false);
    NetworkViewID id = tooLarge;
    plain.SerializeViewID(id);
    // IsOK speaks for writes too. Without state nothing in the stream shows that an ID was left
    // out, and a reader would take the next value's bits for it, so the caller has to check.
    EXPECT_FALSE(plain.IsOK());
    EXPECT_EQ(0u, stream.GetNumberOfBitsUsed());

    StatePass delta(false, std::vector<unsigned char>(12, 0));
    delta.packer.SerializeViewID(id);
    EXPECT_FALSE(delta.packer.IsOK());
    // The ID differs from the zeros in the previous state, yet the change bit is written as 0. The
    // stream therefore stays in step for whatever is serialized after it.
    EXPECT_EQ("0", StreamBits(delta.stream)) << "the receiver keeps the last ID it had";
}
