// Scripts' property names to IDs: the cached look-up against the general one
// and against the registry itself, over the names each route treats apart.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/ExportGenerated/ScriptingPropertyNames.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"

namespace
{
const bool gEnvironment = AddMonoTestEnvironment();

MonoString* NewString(const std::u16string& units)
{
    return mono_string_new_utf16(mono_domain_get(), reinterpret_cast<const mono_unichar2*>(units.data()),
                                 int(units.size()));
}

std::u16string Widened(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

int SlotOf(const std::u16string& units)
{
    return PropertyNameCacheSlot(reinterpret_cast<const mono_unichar2*>(units.data()), int(units.size()));
}

// Every test starts from an empty registry.
class ScriptingPropertyNamesTest : public ::testing::Test
{
protected:
    void SetUp() override { ClearShaderPropertyNames(); }
    void TearDown() override { ClearShaderPropertyNames(); }
};

struct NameCase
{
    const char* what;
    std::u16string units;
    std::string registered; // the text the registry sees: UTF-8, up to a NUL
};

TEST_F(ScriptingPropertyNamesTest, EveryRouteGivesTheIDOfTheRegisteredName)
{
    const std::string longest(kPropertyNameCacheUnits, 'c');
    const NameCase cases[] = {
        { "short ASCII", u"_Color", "_Color" },
        { "empty", u"", "" },
        { "one unit", u"c", "c" },
        { "three units", u"_Cu", "_Cu" },
        { "four units", u"_Cub", "_Cub" },
        { "five units", u"_Cube", "_Cube" },
        { "eight units", u"_MainTex", "_MainTex" },
        { "nine units", u"_BumpMaps", "_BumpMaps" },
        { "the longest cached", Widened(longest), longest },
        { "one past the cache", Widened(longest + "d"), longest + "d" },
        { "255 ASCII", Widened(std::string(255, 'p')), std::string(255, 'p') },
        { "256 ASCII", Widened(std::string(256, 'p')), std::string(256, 'p') },
        { "300 ASCII", Widened(std::string(300, 'q')), std::string(300, 'q') },
        { "non-ASCII, cached length", u"_Farbe\u00e4", "_Farbe\xc3\xa4" },
        { "non-ASCII, past the cache", Widened(longest) + u"\u00e9", longest + "\xc3\xa9" },
        { "non-ASCII first", u"\u00e9_Tint", "\xc3\xa9_Tint" },
        { "a surrogate pair", u"_Tex\U0001F600", "_Tex\xf0\x9f\x98\x80" },
        { "built-in", u"_Time", "_Time" },
        { "a NUL inside", std::u16string(u"_Col\0or", 7), "_Col" },
    };
    for (const NameCase& c : cases)
    {
        MonoString* name = NewString(c.units);
        const int id = ScriptingStringToPropertyID(name);
        EXPECT_EQ(GetShaderPropertyID(c.registered.c_str()), id) << c.what;
        EXPECT_EQ(id, ScriptingStringToPropertyID(name)) << c.what << ": the same string again";
        EXPECT_EQ(id, ScriptingStringToPropertyID(NewString(c.units))) << c.what << ": another string of that text";
        EXPECT_EQ(id, ScriptingStringToPropertyIDUncached(name)) << c.what << ": uncached";
    }
    // The first name was new to the registry: it was given the first ID.
    EXPECT_EQ(0, ScriptingStringToPropertyID(NewString(u"_Color")));

    const int empty = GetShaderPropertyID("");
    EXPECT_EQ(empty, ScriptingStringToPropertyID(nullptr)) << "null is the empty name";
    EXPECT_EQ(empty, ScriptingStringToPropertyIDUncached(nullptr));

    // A lone surrogate: whatever the runtime's conversion makes of it, both
    // routes agree, the first time and from the cache.
    MonoString* lone = NewString(u"_Bad\xD800");
    const int loneID = ScriptingStringToPropertyID(lone);
    EXPECT_EQ(ScriptingStringToPropertyIDUncached(lone), loneID);
    EXPECT_EQ(loneID, ScriptingStringToPropertyID(lone));
}

TEST_F(ScriptingPropertyNamesTest, NamesSharingASlotKeepTheirOwnIDs)
{
    // Names of one length until three fall in one slot, then names made to
    // share a slot in pairs.
    std::map<int, std::vector<std::u16string> > bySlot;
    std::vector<std::u16string> group;
    for (int i = 0; group.empty(); ++i)
    {
        const std::u16string units = Widened("_Slot" + std::to_string(1000 + i));
        std::vector<std::u16string>& names = bySlot[SlotOf(units)];
        names.push_back(units);
        if (names.size() == 3)
            group = names;
    }
    // A pair of candidates shares a slot one time in 256: 100000 tries find one.
    const auto addPair = [&group](std::u16string (*first)(int), std::u16string (*second)(int)) {
        for (int i = 0; i < 100000; ++i)
        {
            const std::u16string a = first(i), b = second(i);
            if (a != b && SlotOf(a) == SlotOf(b))
            {
                group.push_back(a);
                group.push_back(b);
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(addPair([](int) { return Widened("_Slot1000"); },
                        [](int i) { return Widened("_Longer" + std::to_string(10000 + i)); }))
        << "another length";
    ASSERT_TRUE(addPair([](int i) { return Widened("_Prefix" + std::to_string(i) + "x"); },
                        [](int i) { return Widened("_Prefix" + std::to_string(i)); }))
        << "a name beside its own first units";
    ASSERT_TRUE(addPair([](int i) { return Widened("_Tail" + std::to_string(1000 + i) + "a"); },
                        [](int i) { return Widened("_Tail" + std::to_string(1000 + i) + "b"); }))
        << "names that differ in their last unit only, past a whole four";
    // Names of three units: 676 of them fill more than the 256 slots.
    std::map<int, std::u16string> shortBySlot;
    const size_t beforeShort = group.size();
    for (int i = 0; i < 26 * 26 && group.size() == beforeShort; ++i)
    {
        const std::u16string units = Widened(std::string("_") + char('a' + i % 26) + char('a' + i / 26));
        const auto inserted = shortBySlot.emplace(SlotOf(units), units);
        if (!inserted.second)
        {
            group.push_back(inserted.first->second);
            group.push_back(units);
        }
    }
    for (int round = 0; round < 3; ++round)
    {
        for (const std::u16string& units : group)
        {
            const std::string ascii(units.begin(), units.end());
            EXPECT_EQ(GetShaderPropertyID(ascii.c_str()), ScriptingStringToPropertyID(NewString(units)))
                << ascii << " in round " << round;
        }
    }
}

TEST_F(ScriptingPropertyNamesTest, AStringIsKnownByItsTextNotItsAddress)
{
    // A collected string's memory can come back as another string of other
    // text: here one string object is given new text in place.
    MonoString* name = NewString(u"_First");
    const int first = ScriptingStringToPropertyID(name);
    std::memcpy(mono_string_chars(name), u"_Other", 6 * sizeof(char16_t));
    const int other = ScriptingStringToPropertyID(name);
    EXPECT_EQ(GetShaderPropertyID("_Other"), other);
    EXPECT_NE(first, other);
}

TEST_F(ScriptingPropertyNamesTest, ANewRegistryIsNotAnsweredFromTheOldOne)
{
    MonoString* name = NewString(u"_Kept");
    GetShaderPropertyID("_Before");
    EXPECT_EQ(1, ScriptingStringToPropertyID(name));
    ClearShaderPropertyNames();
    EXPECT_EQ(0, ScriptingStringToPropertyID(name)) << "the first name of the new registry";
    EXPECT_EQ(0, GetShaderPropertyID("_Kept"));
    EXPECT_EQ(1, GetShaderPropertyID("_Before"));
}

TEST_F(ScriptingPropertyNamesTest, AnotherThreadGetsTheSameIDs)
{
    // The main thread has looked up the first names; the other thread meets
    // them and new ones with a cache of its own.
    const std::u16string names[] = { u"_Color", u"_MainTex", u"_Gloss", u"_OnlyThere" };
    for (int i = 0; i < 3; ++i)
        ScriptingStringToPropertyID(NewString(names[i]));
    // On the stack, where the collector sees them.
    MonoString* strings[4];
    for (int i = 0; i < 4; ++i)
        strings[i] = NewString(names[i]);
    std::vector<int> there;
    std::thread other([&] {
        for (int round = 0; round < 2; ++round)
            for (MonoString* name : strings)
                there.push_back(ScriptingStringToPropertyID(name));
    });
    other.join();
    ASSERT_EQ(8u, there.size());
    for (size_t i = 0; i < there.size(); ++i)
    {
        const std::u16string& units = names[i % 4];
        EXPECT_EQ(GetShaderPropertyID(std::string(units.begin(), units.end()).c_str()), there[i]) << i;
    }
    EXPECT_EQ(there[3], ScriptingStringToPropertyID(strings[3])) << "the main thread meets the other's new name";
}
} // namespace
