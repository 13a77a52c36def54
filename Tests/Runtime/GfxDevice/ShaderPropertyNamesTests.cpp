/*
 * These tests check the two-way mapping between shader property names and integer IDs, and the
 * generation number that changes when the mapping is cleared. Names met at run time count up from
 * zero, while built-in names get fixed IDs whose top two bits give the kind and whose low bits
 * give a table index. The registry is shared by the whole process, so the expected numbers depend
 * on the clear before each test and on the order of calls inside it. The last test sends a
 * FastPropertyName through a string transfer, because the text keeps its meaning across registries
 * and the number does not.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"

namespace
{
// Every test starts from an empty registry.
class ShaderPropertyNamesTests : public ::testing::Test
{
protected:
    void SetUp() override { ClearShaderPropertyNames(); }
    void TearDown() override { ClearShaderPropertyNames(); }
};

TEST_F(ShaderPropertyNamesTests, RunTimeNamesCountFromZeroAndRepeatWithoutAdvancing)
{
    EXPECT_EQ(0, GetShaderPropertyID("_MainTex"));
    EXPECT_EQ(1, GetShaderPropertyID("_Color"));
    EXPECT_EQ(0, GetShaderPropertyID("_MainTex"));
    EXPECT_EQ(2, GetShaderPropertyID("_BumpMap"));

    EXPECT_STREQ("_MainTex", GetShaderPropertyName(0));
    EXPECT_STREQ("_Color", GetShaderPropertyName(1));
    EXPECT_STREQ("_BumpMap", GetShaderPropertyName(2));
}

struct BuiltinCase
{
    const char* name;
    // The top two bits are the kind and the rest the index, so "_Time" at index 48 of the
    // 0x40000000 kind is 0x40000030.
    int expectedID;
    const char* nameBack;  // what the ID reads back as
};

TEST_F(ShaderPropertyNamesTests, BuiltinNamesTakeTheirTableIndexAndKindBits)
{
    // Values from 0x80000000 up do not fit a positive int, hence the casts. Two of the three
    // built-in kinds therefore have negative IDs, and a sign test cannot tell a bad ID from a good
    // one.
    const BuiltinCase cases[] = {
        {"_Time", 0x40000000 | 48, "_Time"},
        {"zorva_LightColor0", 0x40000000 | 0, "zorva_LightColor0"},
        {"glstate_light2_position", 0x40000000 | 6, "zorva_LightPosition2"},  // alias
        {"_glesFogParams", 0x40000000 | 90, "_glesFogParams"},
        {"_WorldToCamera", int(0x80000000u | 0), "_WorldToCamera"},
        {"zorva_World2Shadow0", int(0x80000000u | 2), "_World2Shadow"},       // alias
        {"_LightMatrix0", int(0x80000000u | 11), "_LightMatrix0"},
        {"white", int(0xC0000000u | 0), "white"},
        {"zorva_LightmapInd", int(0xC0000000u | 10), "zorva_LightmapInd"},
    };
    for (const BuiltinCase& c : cases)
    {
        EXPECT_EQ(c.expectedID, GetShaderPropertyID(c.name)) << c.name;
        EXPECT_STREQ(c.nameBack, GetShaderPropertyName(c.expectedID)) << c.name;
    }
    // None of them advanced the counter.
    EXPECT_EQ(0, GetShaderPropertyID("_FirstOwnName"));
}

TEST_F(ShaderPropertyNamesTests, PerDrawMatricesAreOrdinaryProperties)
{
    // The per-draw matrices are bound by the device, not through property IDs.
    EXPECT_EQ(0, GetShaderPropertyID("_glesNormalMatrix"));
}

TEST_F(ShaderPropertyNamesTests, UnissuedIDsReadAsNoninit)
{
    GetShaderPropertyID("_MainTex");
    // Only ID 0 has been issued here, so 1 is the first free run-time ID. As bits, -1 is the
    // 0xC0000000 kind with index 0x3FFFFFFF, so it has to fail the range check of that kind's
    // table. Indices 91, 12 and 11 each lie one past the highest index used in the built-in cases
    // above.
    const int unissued[] = {
        -1, 1, 1000,
        0x40000000 | 91,               // past the vector table
        int(0x80000000u | 12),
        int(0xC0000000u | 11),
        int(0xC0000000u | 0x3FFFFFFE),
    };
    for (int id : unissued)
        EXPECT_STREQ("<noninit>", GetShaderPropertyName(id)) << std::hex << id;
}

TEST_F(ShaderPropertyNamesTests, NameTextStaysValidAsMoreNamesArrive)
{
    // The pointer is kept across 200 registrations. It would dangle if the registry held its text
    // in storage that moves when it grows.
    const char* text = GetShaderPropertyName(GetShaderPropertyID("_Keep"));
    for (int i = 0; i < 200; ++i)
        GetShaderPropertyID(("_Filler" + std::to_string(i)).c_str());
    EXPECT_STREQ("_Keep", text);
}

TEST_F(ShaderPropertyNamesTests, ClearStartsANewRegistry)
{
    GetShaderPropertyID("_A");
    GetShaderPropertyID("_B");
    const uint32_t generation = GetShaderPropertyNamesGeneration();
    EXPECT_NE(0u, generation);
    ClearShaderPropertyNames();
    EXPECT_STREQ("<noninit>", GetShaderPropertyName(1));
    // "_B" had ID 1 before the clear and gets 0 now, so a kept number can silently mean another
    // name.
    EXPECT_EQ(0, GetShaderPropertyID("_B"));
    // IDs kept from before the clear are told apart by the generation;
    // registering names does not change it.
    EXPECT_NE(generation, GetShaderPropertyNamesGeneration());
    EXPECT_NE(0u, GetShaderPropertyNamesGeneration());
    const uint32_t next = GetShaderPropertyNamesGeneration();
    GetShaderPropertyID("_C");
    EXPECT_EQ(next, GetShaderPropertyNamesGeneration());
}

TEST_F(ShaderPropertyNamesTests, RegistrationFromSeveralThreadsGivesOneIDPerName)
{
    // The loading thread registers names from saved materials while the main
    // thread registers and looks up its own.
    const int kThreads = 4;
    const int kNames = 300;
    // All rows are allocated before the threads start, and each thread writes only its own row, so
    // the results need no lock.
    std::vector<std::vector<int> > ids(kThreads, std::vector<int>(kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([t, &ids]() {
            for (int i = 0; i < kNames; ++i)
            {
                // Each thread walks the names in its own order: rotated, and
                // backwards for every other thread.
                const int rotated = (i + t * 77) % kNames;
                // With i = 0, thread 1 starts at name 299 - 77 = 222 and thread 2 at name 154.
                // Each order is a permutation of the 300 names, so each row ends up full.
                const int n = (t & 1) ? kNames - 1 - rotated : rotated;
                const std::string name = "_Shared" + std::to_string(n);
                ids[t][n] = GetShaderPropertyID(name.c_str());
                GetShaderPropertyName(ids[t][n]);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    // 300 different IDs, all within 0..299, leave no gap, which is why the next new name must get
    // 300. The ASSERTs come before the use of the ID as an index into this vector.
    std::vector<bool> seen(kNames, false);
    for (int n = 0; n < kNames; ++n)
    {
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(ids[0][n], ids[t][n]) << "name " << n;
        ASSERT_GE(ids[0][n], 0);
        ASSERT_LT(ids[0][n], kNames);
        EXPECT_FALSE(seen[ids[0][n]]) << "ID given twice: " << ids[0][n];
        seen[ids[0][n]] = true;
        EXPECT_EQ("_Shared" + std::to_string(n), GetShaderPropertyName(ids[0][n]));
    }
    EXPECT_EQ(kNames, GetShaderPropertyID("_AfterThreads"));
}

// A transfer that reads or writes one string, as the serializer would.
struct StringTransfer
{
    bool reading;
    std::string stored;
    std::string lastName;

    bool IsReading() const { return reading; }
    void Transfer(std::string& value, const char* name, int)
    {
        lastName = name;
        if (reading)
            value = stored;
        else
            stored = value;
    }
};

TEST_F(ShaderPropertyNamesTests, FastPropertyNameTransfersTheName)
{
    GetShaderPropertyID("_Earlier");
    FastPropertyName written("_MainTex");
    StringTransfer writer = {false, "", ""};
    written.Transfer(writer);
    EXPECT_EQ("_MainTex", writer.stored);
    EXPECT_EQ("name", writer.lastName);
    EXPECT_STREQ("FastPropertyName", FastPropertyName::GetTypeString());

    // Another process (here: a fresh registry) gives the name its own ID.
    ClearShaderPropertyNames();
    // "_Other" takes ID 0 first, so the name read below has to be registered as 1.
    GetShaderPropertyID("_Other");
    FastPropertyName read;
    StringTransfer reader = {true, writer.stored, ""};
    read.Transfer(reader);
    EXPECT_EQ(GetShaderPropertyID("_MainTex"), read.index);
    EXPECT_EQ(1, read.index);

    FastPropertyName none;
    StringTransfer noneWriter = {false, "", ""};
    none.Transfer(noneWriter);
    EXPECT_EQ("<noninit>", noneWriter.stored);
}
} // namespace
