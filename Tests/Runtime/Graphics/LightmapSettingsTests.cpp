// Lightmap settings: the stored form through the serialized-file writer and
// the persistent manager's reader, the texture-ID cache that follows every
// change of the list, the append limit and lookups past the end.
#include "Runtime/Graphics/LightmapSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// The deleter is a plain function pointer, so a pointer of this type can't be made without naming
// one; Make hands it DestroySingleObject, and plain delete is never used on the object.
template<class T>
using ObjectPtr = std::unique_ptr<T, void (*)(Object*)>;

template<class T>
ObjectPtr<T> Make()
{
    T* object = Object::Produce<T>();
    object->Reset();
    return ObjectPtr<T>(object, &DestroySingleObject);
}

// Shares a recording graphics device and a list of textures between the tests. Settings made
// inside a test body die before the fixture's members do, so the textures from NewTexture outlive
// the settings that refer to them.
class LightmapSettingsTest : public ::testing::Test
{
protected:
    // The reference stays good while the list grows: the vector moves only the owning pointers,
    // not the textures. The fixture keeps ownership, so a test that wants a texture gone resets
    // its entry in m_Textures.
    Texture2D& NewTexture()
    {
        m_Textures.push_back(Make<Texture2D>());
        Texture2D& texture = *m_Textures.back();
        texture.InitTexture(4, 4, kTexFormatRGBA32, 0, 1);
        return texture;
    }

    // Either texture may be null; the cache then answers 0 for that half of the pair.
    static LightmapData Pair(Texture2D* lightmap, Texture2D* indirect)
    {
        LightmapData data;
        data.m_Lightmap = PPtr<Texture2D>(lightmap);
        data.m_IndirectLightmap = PPtr<Texture2D>(indirect);
        return data;
    }

    // Members are destroyed in reverse order: the textures first, then the scope, then the device
    // it was given. Moving m_Textures up would let the textures outlive the device.
    RecordingGfxDevice m_Device;
    ScopedGfxDevice m_Scope{ m_Device };
    std::vector<ObjectPtr<Texture2D>> m_Textures;
};
} // namespace

TEST_F(LightmapSettingsTest, TheManagerOfSlotTwentyWithItsDefaults)
{
    const ClassRecord* record = Object::FindClassRecord(157);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ("LightmapSettings", record->className);
    EXPECT_EQ(ClassID(LevelGameManager), record->base->classID);
    EXPECT_NE(nullptr, record->factory);
    EXPECT_EQ(157, GetManagerContext().m_ManagerClassIDs[ManagerContext::kLightmapSettings]);

    ObjectPtr<LightmapSettings> settings = Make<LightmapSettings>();
    EXPECT_EQ(1, settings->GetLightmapsMode());
    EXPECT_FALSE(settings->GetUseDualLightmapsInForward());
    EXPECT_TRUE(settings->GetLightmaps().empty());
    // With an empty list even index 0 is past the end, and the lookup answers a pair of zeros.
    EXPECT_EQ(LightmapSettings::TextureIDs(0, 0), settings->GetLightmapTextureIDs(0));

    // Relies on no earlier test leaving a manager in this slot.
    EXPECT_EQ(nullptr, GetLightmapSettingsPtr());
    SetManagerInContext(ManagerContext::kLightmapSettings, settings.get());
    EXPECT_EQ(settings.get(), GetLightmapSettingsPtr());
    EXPECT_EQ(settings.get(), &GetLightmapSettings());
    // The slot holds a bare pointer, so it is cleared before the settings are destroyed at the end
    // of the test; otherwise the context would point at a dead object.
    SetManagerInContext(ManagerContext::kLightmapSettings, nullptr);
}

TEST_F(LightmapSettingsTest, TheTypeTreeAndTheBinaryFormInOrder)
{
    ObjectPtr<LightmapSettings> settings = Make<LightmapSettings>();
    TypeTree tree;
    GenerateTypeTree(*settings, tree);
    EXPECT_EQ("LightmapSettings", tree.m_Type);
    // The list is checked as the front child and the flag as the back one; with exactly three
    // children that leaves the mode in the middle, which fixes the stored order.
    ASSERT_EQ(3u, tree.m_Children.size());
    const TypeTree& lightmaps = tree.m_Children.front();
    EXPECT_EQ("m_Lightmaps", lightmaps.m_Name);
    EXPECT_EQ("vector", lightmaps.m_Type);
    const TypeTree* data = FindTypeTreeByPath(tree, "m_Lightmaps.Array.data");
    ASSERT_NE(nullptr, data);
    EXPECT_EQ("LightmapData", data->m_Type);
    ASSERT_EQ(2u, data->m_Children.size());
    EXPECT_EQ("m_Lightmap", data->m_Children.front().m_Name);
    EXPECT_EQ("PPtr<Texture2D>", data->m_Children.front().m_Type);
    EXPECT_EQ("m_IndirectLightmap", data->m_Children.back().m_Name);
    const TypeTree* mode = FindTypeTreeByPath(tree, "m_LightmapsMode");
    ASSERT_NE(nullptr, mode);
    EXPECT_EQ("int", mode->m_Type);
    const TypeTree& flag = tree.m_Children.back();
    EXPECT_EQ("m_UseDualLightmapsInForward", flag.m_Name);
    EXPECT_EQ("bool", flag.m_Type);
    EXPECT_NE(0, flag.m_MetaFlag & 0x4000);

    // Count, each entry's two references (instance ID, 0 without a file),
    // mode, flag and padding to a multiple of four.
    Texture2D& a = NewTexture();
    settings->SetLightmaps({ Pair(&a, nullptr) });
    settings->SetLightmapsMode(2);
    std::vector<uint8_t> bytes;
    WriteObjectToVector(*settings, bytes);
    // One entry takes two references of 8 bytes each, so the sum is 4 for the count, 16 for the
    // entry, 4 for the mode and 4 for the padded flag: 28 bytes.
    ASSERT_EQ(4u + 16u + 4u + 4u, bytes.size());
    // Six words cover the first 24 bytes, up to and including the mode. The flag is a single byte
    // at offset 24 and is checked in the byte vector instead.
    int32_t words[6];
    std::memcpy(words, bytes.data(), sizeof(words));
    EXPECT_EQ(1, words[0]);
    EXPECT_EQ(a.GetInstanceID(), words[1]);
    EXPECT_EQ(0, words[2]);
    // The null indirect lightmap still takes its full 8 bytes, both words zero.
    EXPECT_EQ(0, words[3]);
    EXPECT_EQ(0, words[4]);
    EXPECT_EQ(2, words[5]);
    EXPECT_EQ(0, bytes[24]);
}

TEST_F(LightmapSettingsTest, ReadFromASerializedFileItsCacheNamesTheLoadedTextures)
{
    InitPersistentManager();
    std::vector<uint8_t> file;
    {
        // The scope ends the life of the source objects before anything is loaded, so what the
        // test reads later can come only from the bytes in the file.
        SerializedFileWriter writer;
        ObjectPtr<Texture2D> near = Make<Texture2D>();
        ObjectPtr<Texture2D> far = Make<Texture2D>();
        near->InitTexture(4, 4, kTexFormatRGBA32, 0, 1);
        far->InitTexture(8, 8, kTexFormatRGBA32, 0, 1);
        ObjectPtr<LightmapSettings> settings = Make<LightmapSettings>();
        // The far texture is used twice, as the indirect half of entry 0 and the lightmap of entry
        // 2, so two stored references have to resolve to one loaded texture. The empty middle
        // entry must keep its place.
        settings->SetLightmaps({ Pair(near.get(), far.get()), Pair(nullptr, nullptr), Pair(far.get(), nullptr) });
        settings->SetLightmapsMode(3);
        writer.AddObject(1, *near);
        writer.AddObject(2, *far);
        // The settings are written under local ID 3, the one looked up after loading.
        writer.AddObject(3, *settings);
        ASSERT_TRUE(writer.WriteToVector(file));
    }
    uint8_t* blocks[] = { file.data() };
    ASSERT_TRUE(GetPersistentManager().LoadMemoryStream("lightmapped.level", blocks, file.size(), 0));
    const int id = GetPersistentManager().PathAndLocalIDToInstanceID("lightmapped.level", 3);
    LightmapSettings* loaded = dynamic_cast<LightmapSettings*>(Object::LoadPersistentObject(id));
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(3, loaded->GetLightmapsMode());
    ASSERT_EQ(3u, loaded->GetLightmaps().size());
    Texture2D* near = loaded->GetLightmaps()[0].m_Lightmap.Dereference();
    Texture2D* far = loaded->GetLightmaps()[0].m_IndirectLightmap.Dereference();
    ASSERT_NE(nullptr, near);
    ASSERT_NE(nullptr, far);
    // The widths 4 and 8 tell the two textures apart, so swapped references would show here.
    EXPECT_EQ(4, near->GetDataWidth());
    EXPECT_EQ(8, far->GetDataWidth());
    EXPECT_EQ(LightmapSettings::TextureIDs(near->GetTextureID(), far->GetTextureID()), loaded->GetLightmapTextureIDs(0));
    EXPECT_EQ(LightmapSettings::TextureIDs(0, 0), loaded->GetLightmapTextureIDs(1));
    EXPECT_EQ(LightmapSettings::TextureIDs(far->GetTextureID(), 0), loaded->GetLightmapTextureIDs(2));
    EXPECT_EQ(LightmapSettings::TextureIDs(0, 0), loaded->GetLightmapTextureIDs(3));
    // No ObjectPtr owns the loaded objects, so they are destroyed by hand, before the persistent
    // manager goes.
    DestroySingleObject(loaded);
    DestroySingleObject(near);
    DestroySingleObject(far);
    CleanupPersistentManager();
}

TEST_F(LightmapSettingsTest, TheCacheFollowsEveryChangeOfTheList)
{
    Texture2D& a = NewTexture();
    Texture2D& b = NewTexture();
    Texture2D& c = NewTexture();
    Texture2D& d = NewTexture();
    ObjectPtr<LightmapSettings> settings = Make<LightmapSettings>();
    settings->SetLightmaps({ Pair(&a, &b), Pair(nullptr, nullptr), Pair(&c, &d) });
    const LightmapSettings::TextureIDs expected[] = {
        { a.GetTextureID(), b.GetTextureID() }, { 0, 0 }, { c.GetTextureID(), d.GetTextureID() }, { 0, 0 }, { 0, 0 },
    };
    // The first three indices lie in the list; 3 is the first one past its end and 255 lies far
    // beyond it.
    const unsigned indices[] = { 0, 1, 2, 3, 255 };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(expected[i], settings->GetLightmapTextureIDs(indices[i])) << indices[i];
    // The largest unsigned value would be -1 if the index were compared as a signed number, and
    // would then pass a check against the size alone.
    EXPECT_EQ(LightmapSettings::TextureIDs(0, 0), settings->GetLightmapTextureIDs(0xFFFFFFFFu));

    // Appending rebuilds it; a texture gone since gives 0 at the next rebuild.
    settings->AppendLightmaps({ Pair(&d, &a) });
    // The list held three entries, so the appended one lands at index 3.
    EXPECT_EQ(LightmapSettings::TextureIDs(d.GetTextureID(), a.GetTextureID()), settings->GetLightmapTextureIDs(3));
    // Entry 2 of the vector is texture c. Resetting the pointer keeps its place in the vector, so
    // the other textures stay put.
    m_Textures[2].reset();
    // PostLoad rebuilds the cache from an unchanged list: entry 2 loses its lightmap half and
    // keeps d as the indirect one.
    settings->PostLoad(0);
    EXPECT_EQ(LightmapSettings::TextureIDs(0, d.GetTextureID()), settings->GetLightmapTextureIDs(2));
    settings->SetLightmaps({});
    EXPECT_EQ(LightmapSettings::TextureIDs(0, 0), settings->GetLightmapTextureIDs(0));
}

TEST_F(LightmapSettingsTest, AppendingStopsAt254WithAMessage)
{
    struct Case
    {
        size_t present;
        size_t appended;
        size_t after;
        // The number of lightmaps the message says it appends: 254 less those present, but not
        // below 0. With 250 present and 10 more that is 4; with 300 present it is 0, and the 300
        // stay.
        int room;  // -1: no message
    };
    // The pairs sit on both sides of the limit: 250 + 4 fills it exactly and stays silent, while 0
    // + 255 is one too many and reports 254.
    const Case cases[] = {
        { 250, 10, 254, 4 }, { 254, 3, 254, 0 }, { 300, 2, 300, 0 }, { 250, 4, 254, -1 }, { 0, 254, 254, -1 },
        { 0, 255, 254, 254 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.present << " + " << c.appended);
        ObjectPtr<LightmapSettings> settings = Make<LightmapSettings>();
        // A script may set any number.
        settings->SetLightmaps(std::vector<LightmapData>(c.present));
        Texture2D& texture = NewTexture();
        // Capturing starts after SetLightmaps, so the count covers the append alone.
        LogCapture log;
        settings->AppendLightmaps(std::vector<LightmapData>(c.appended, Pair(&texture, nullptr)));
        EXPECT_EQ(c.after, settings->GetLightmaps().size());
        if (c.room < 0)
        {
            EXPECT_EQ(0u, log.Count());
            continue;
        }
        ASSERT_EQ(1u, log.Count());
        const CapturedLogEntry entry = log.Entries()[0];
        EXPECT_EQ(FormatString("Can't append %d lightmaps, since that would exceed the 254 lightmaps limit. "
                               "Appending only %d lightmaps. Objects that use lightmaps past that limit won't get "
                               "proper lightmaps.",
                               int(c.appended), c.room),
                  entry.message);
        EXPECT_EQ(kLogModeError, entry.mode);
        EXPECT_EQ("Runtime/Graphics/LightmapSettings", entry.file);
        // The appended ones that fit are in the cache; none past them.
        if (c.room > 0)
        {
            // Whenever there was room and a message, the list ends at 254 entries, so index 253 is
            // the last one appended. The entries set beforehand are empty and can't supply this
            // texture's ID.
            EXPECT_EQ(texture.GetTextureID(), settings->GetLightmapTextureIDs(253).first);
        }
        // The new size is also the first index past the end.
        EXPECT_EQ(LightmapSettings::TextureIDs(0, 0), settings->GetLightmapTextureIDs(unsigned(c.after)));
    }
}

TEST_F(LightmapSettingsTest, TheLoadingHooksCountAndAppendOnlyLightmapSettings)
{
    Texture2D& a = NewTexture();
    ObjectPtr<LightmapSettings> scene = Make<LightmapSettings>();
    ObjectPtr<LightmapSettings> level = Make<LightmapSettings>();
    scene->SetLightmaps(std::vector<LightmapData>(2));
    level->SetLightmaps({ Pair(&a, nullptr) });
    EXPECT_EQ(2, GetLightmapCountOf(*scene));
    AppendLightmapsOf(*scene, *level);
    EXPECT_EQ(3, GetLightmapCountOf(*scene));
    // The two empty entries keep indices 0 and 1, so the level's single lightmap follows at 2.
    EXPECT_EQ(a.GetTextureID(), scene->GetLightmapTextureIDs(2).first);
    // Another kind of object holds none and takes none.
    EXPECT_EQ(0, GetLightmapCountOf(a));
    // The texture is tried as the target and then as the source; the scene's count must stay at 3
    // after both.
    AppendLightmapsOf(a, *level);
    AppendLightmapsOf(*scene, a);
    EXPECT_EQ(3, GetLightmapCountOf(*scene));
}
