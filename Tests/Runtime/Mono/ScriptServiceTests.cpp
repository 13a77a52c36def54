// The scripts' services outside the scene, through the real runtime:
// preferences over the device's user defaults, system facts against the
// device and the capability record, resources from a bundle written by the
// data builder, scriptable objects, layer names, the stubs, page calls, the
// reflection bridge and the collection surrogates.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Shell/Device.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SimulatedDeviceTestSupport.h"

namespace
{
// The initialiser is there for its effect: the call happens during static initialisation, before
// gtest starts running tests.
const bool gEnvironment = AddMonoTestEnvironment();

// Gives each test one active game object with at most one probe script on it. Tests drive managed
// code by method name through Call and compare the trace text it leaves, so a single string checks
// a whole series of results.
class ScriptServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_GameObject = NewActiveGameObject("Services");
        // Drops whatever trace is pending once the object exists, so the first Call returns only
        // its own text.
        TakeTrace();
    }
    void TearDown() override { DestroyTestGameObject(m_GameObject); }

    // The probe script of that class (added on first use), its call and its trace.
    std::string Call(const char* className, const char* method)
    {
        // The class name counts only while m_Probe is null. Later calls in the same test reuse the
        // first probe whatever name they pass, so a test has to stay with one probe class.
        if (m_Probe == nullptr)
            m_Probe = AddTestScript(*m_GameObject, className);
        CallScript(*m_Probe, method);
        return TakeTrace();
    }

    GameObject* m_GameObject = nullptr;
    // Null until the first Call. gtest builds a new fixture object for each test, so a probe is
    // not carried from one test to the next.
    MonoBehaviour* m_Probe = nullptr;
};

// ---------------------------------------------------------------- preferences

class PreferenceScriptTest : public ScriptServiceTest
{
protected:
    void SetUp() override
    {
        // The defaults are reset before the game object is made and again after it is destroyed,
        // so keys written by one test can't show up in the next.
        ResetStandardUserDefaultsForTests();
        ScriptServiceTest::SetUp();
    }
    void TearDown() override
    {
        ScriptServiceTest::TearDown();
        ResetStandardUserDefaultsForTests();
    }
    // Being a member, it is constructed before SetUp and destroyed after TearDown, so both resets
    // run while this home is in place.
    ScopedDeviceHome m_Home;
};

TEST_F(PreferenceScriptTest, ReadsOfAnotherKindGiveTheDefaultAndHasKeyIsTypeBlind)
{
    // Kinds are not converted into each other: the int key holds 3, yet GetFloat answers 1.5 and
    // not 3. HasKey ignores the kind and is True for all three. The extreme entry is the smallest
    // 32-bit integer, which has to come back without losing its sign.
    EXPECT_EQ("int:GetInt=3|int:GetFloat=1.5|int:GetString=fallback|int:HasKey=True|"
              "float:GetFloat=2.5|float:GetInt=7|float:GetString=fallback|float:HasKey=True|"
              "string:GetString=text|string:GetInt=0|string:GetFloat=0.25|string:HasKey=True|"
              "replaced:GetInt=5|replaced:GetString=now text|"
              "extreme:GetInt=-2147483648|unicode:GetString=Grüße, 世界",
              Call("PreferenceProbe", "TypeTable"));
}

TEST_F(PreferenceScriptTest, MissingKeysGiveTheDefaultsAndTheEmptyStringNotNull)
{
    // The brackets make an empty text visible in the trace. A null default also comes back as
    // empty text, and deleting a key that was not stored raises nothing.
    EXPECT_EQ("GetInt=0|GetFloat=0|GetString=[]False|GetStringDefault=given|GetStringNullDefault=[]|HasKey=False|"
              "afterDeleteKey=False",
              Call("PreferenceProbe", "MissingKeys"));
}

TEST_F(PreferenceScriptTest, ANullKeyIsTheEmptyKeyAndANullValueTheEmptyText)
{
    EXPECT_EQ("emptyKey=5|nullKeyHas=True|nullValue=[]|afterDelete=False", Call("PreferenceProbe", "NullKeysAndValues"));
    // The store is asked directly as well, so the deletion is shown on the native side and not
    // just by the script's own answer.
    DefaultsValue stored = DefaultsValue::Integer('i', 0);
    EXPECT_FALSE(UserDefaults::Standard().ValueForKey("", &stored));
}

TEST_F(PreferenceScriptTest, NumbersOtherCodeWroteReadByTheirTypeCode)
{
    UserDefaults& defaults = UserDefaults::Standard();
    // These values bypass the script interface and carry type codes of their own. The integer
    // codes c, q and S read through GetInt, while GetFloat gives -1. The double is the mirror
    // case: 0.5 through GetFloat, -1 through GetInt. The value 65535 is telling, because a signed
    // 16-bit read would also turn it into -1 and look like a refused kind.
    defaults.SetObject("bool", DefaultsValue::Integer('c', 1));
    defaults.SetObject("longlong", DefaultsValue::Integer('q', 12));
    defaults.SetObject("ushort", DefaultsValue::Integer('S', 65535));
    defaults.SetObject("double", DefaultsValue::Double(0.5));
    EXPECT_EQ("bool:GetInt=1|bool:GetFloat=-1|longlong:GetInt=12|longlong:GetFloat=-1|"
              "ushort:GetInt=65535|ushort:GetFloat=-1|double:GetInt=-1|double:GetFloat=0.5",
              Call("PreferenceProbe", "ReadForeign"));
}

TEST_F(PreferenceScriptTest, DeleteAllRemovesEveryKeyWhoeverWroteIt)
{
    Call("PreferenceProbe", "WriteProgress");
    // Added natively after the script's own three keys, so DeleteAll meets entries of both
    // origins.
    UserDefaults::Standard().SetObject("foreign", DefaultsValue::Double(1.0));
    EXPECT_EQ("level=False|volume=False|player=False|foreign=False", Call("PreferenceProbe", "DeleteAll"));
    // The trace covers only the four keys the probe asks about; the empty dictionary rules out any
    // others.
    EXPECT_TRUE(UserDefaults::Standard().DictionaryRepresentation().empty());
}

TEST_F(PreferenceScriptTest, SaveWritesTheStoreWithTheThreeKinds)
{
    Call("PreferenceProbe", "WriteProgress");
    const std::string path = UserDefaults::Standard().GetStorePath();
    // access returns 0 only if the file can be found. Without this check the later read could not
    // show that Save, and not WriteProgress, created the file.
    EXPECT_NE(0, access(path.c_str(), F_OK)) << "nothing is written before Save";
    Call("PreferenceProbe", "Save");
    std::string bytes;
    ASSERT_TRUE(ReadFileToString(bytes, path)) << path;
    DefaultsDictionary values;
    std::string error;
    // Decoding the file's bytes, instead of asking UserDefaults again, tests what is on disk and
    // not what is held in memory.
    ASSERT_TRUE(DecodeUserDefaultsStore(bytes, &values, &error)) << error;
    ASSERT_EQ(3u, values.size());
    // The integer may be stored under whichever integer code the writer picks, so only the family
    // is checked. The float has to keep the exact code f.
    EXPECT_TRUE(DefaultsValue::IsIntegerTypeCode(values.at("level").GetTypeCode()));
    EXPECT_EQ(4, values.at("level").IntValue());
    EXPECT_EQ('f', values.at("volume").GetTypeCode());
    // 0.75 has an exact binary form, so plain equality works without a tolerance.
    EXPECT_EQ(0.75f, values.at("volume").FloatValue());
    EXPECT_TRUE(values.at("player").IsString());
    EXPECT_EQ("Ada", values.at("player").GetUTF8String());
}

TEST_F(PreferenceScriptTest, TheWriteExceptionCarriesItsMessage)
{
    EXPECT_EQ("refused:True:0x80131500", Call("PreferenceProbe", "ExceptionType"));
}

// ---------------------------------------------------------------- system facts

class SystemInfoScriptTest : public ScriptServiceTest
{
protected:
    void SetUp() override
    {
        // The graphics test overwrites this global record once per table row. The copy is put back
        // after the game object is gone; otherwise later tests in the process would run with the
        // last row's capabilities.
        m_Saved = gGraphicsCaps;
        ScriptServiceTest::SetUp();
    }
    void TearDown() override
    {
        ScriptServiceTest::TearDown();
        gGraphicsCaps = m_Saved;
    }
    GraphicsCapabilities m_Saved;
};

TEST_F(SystemInfoScriptTest, DeviceFactsComeFromTheDevice)
{
    const Device& device = Device::Current();
    // Most of the expected text is built from Device and sysconf at run time, so it follows the
    // machine that runs the test. The cpu name and the memory figure are fixed and do not.
    EXPECT_EQ("os=" + device.GetSystemName() + " " + device.GetSystemVersion() + "|cpu=ARMv7|cpus=" +
                  std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + "|memory=90|id=" + device.GetUniqueIdentifier() +
                  "|name=" + device.GetName() + "|model=" + device.GetModel(),
              Call("SystemInfoProbe", "Facts"));
}

TEST_F(SystemInfoScriptTest, GraphicsFactsFollowTheCapabilityRecord)
{
    // The formats column is -1 to 8: the ends lie outside the table.
    struct Case
    {
        const char* device;
        int shaderCaps;
        bool vertexPrograms;
        bool renderToTexture;
        bool advancedPaths;
        // Of the values used here, 0 switches effects off even with render textures present, while
        // 1 and 2 both leave them on.
        int npot;
        bool depthFormat;
        const char* expected;
    };
    // The first digit of formats stands for -1, so the digit for format n is at position n + 2. In
    // 0110000010 the ones are formats 0, 1 and 7. Format 7 is on in each row with render textures,
    // although the loop sets only entries 0 and 1 itself.
    const Case cases[] = {
        { "ES 2.0 with depth textures", 30, true, true, true, 1, true,
          "level=30|fillrate=-1|shadows=True|rt=True|effects=True|vp=True|formats=0110000010" },
        { "ES 2.0 without depth textures", 30, true, true, true, 2, false,
          "level=30|fillrate=-1|shadows=False|rt=True|effects=True|vp=True|formats=0100000010" },
        { "ES 1.1", 6, false, true, false, 1, false,
          "level=6|fillrate=-1|shadows=False|rt=True|effects=True|vp=False|formats=0100000010" },
        { "no power-of-two textures only", 30, true, true, true, 0, true,
          "level=30|fillrate=-1|shadows=True|rt=True|effects=False|vp=True|formats=0110000010" },
        { "no render textures", 30, true, false, true, 2, true,
          "level=30|fillrate=-1|shadows=False|rt=False|effects=False|vp=True|formats=0000000000" },
    };
    for (const Case& c : cases)
    {
        // A new record for each row keeps a flag set for one row from lingering in the next.
        GraphicsCapabilities caps;
        caps.rendererString = "Software Rasterizer";
        caps.vendorString = "Vendor Name";
        caps.fixedVersionString = "OpenGL ES 2.0 Mesa";
        caps.vendorID = 0;
        caps.rendererID = 0;
        // Comes back as gmemory=24: the fraction is cut off, not rounded.
        caps.videoMemoryMB = 24.9f;
        caps.shaderCaps = c.shaderCaps;
        caps.hasVertexPrograms = c.vertexPrograms;
        // This flag overrides the format entries. In the last row entries 0 and 1 are both set,
        // yet all ten digits are 0 and shadows and effects are False too.
        caps.hasRenderToTexture = c.renderToTexture;
        caps.hasAdvancedRenderingPaths = c.advancedPaths;
        caps.npotSupport = c.npot;
        caps.supportsRenderTextureFormat[0] = true;
        // Entry 1 is the depth format. Clearing it turns the third digit to 0, and both rows
        // without it report shadows=False.
        caps.supportsRenderTextureFormat[1] = c.depthFormat;
        gGraphicsCaps = caps;
        EXPECT_EQ(std::string("gmemory=24|gname=Software Rasterizer|gvendor=Vendor Name|gid=0|gvendorid=0|"
                              "gversion=OpenGL ES 2.0 Mesa|") + c.expected,
                  Call("SystemInfoProbe", "Graphics"))
            << c.device;
    }
}

// ---------------------------------------------------------------- resources

class ResourceScriptTest : public ScriptServiceTest
{
protected:
    void SetUp() override
    {
        // The persistent manager has to exist first, because it turns the bundle's path and a
        // local ID into the instance ID looked up below.
        InitPersistentManager();
        const std::string link = AppendPathName(GetTestDataFolder(), "resourcetest.assets");
        // The link is left in the folder after the test, so later tests find it already there.
        // access follows links: if the target is missing, the branch is entered although the link
        // exists, symlink refuses the taken name and the assertion reports it.
        if (access(link.c_str(), F_OK) != 0)
        {
            ASSERT_EQ(0, symlink(ZORVA_RESOURCE_TEST_BUNDLE_DIR "/Data/resourcetest.assets", link.c_str()));
        }
        // Object 1 of the bundle is the resource manager, and dereferencing the pointer is what
        // fetches it.
        ResourceManager* resources = PPtr<ResourceManager>::FromInstanceID(
            GetPersistentManager().PathAndLocalIDToInstanceID("resourcetest.assets", 1)).Dereference();
        // Stops a null manager from being put in the context. After a fatal failure in SetUp gtest
        // skips the test body but still runs TearDown.
        ASSERT_NE(nullptr, resources);
        SetManagerInContext(ManagerContext::kResourceManager, resources);
        ScriptServiceTest::SetUp();
    }
    void TearDown() override
    {
        // The order matters. The context pointer is cleared before the loop, since the manager it
        // refers to is object 1 and is destroyed there with the others. The persistent manager
        // goes after the loop, which needs it to map local IDs, and garbage is collected once the
        // native objects are gone.
        ScriptServiceTest::TearDown();
        SetManagerInContext(ManagerContext::kResourceManager, nullptr);
        // The file's objects go with the test that read them.
        for (int localID = 1; localID <= kResourceFileObjects; ++localID)
            if (Object* stored = Object::FindInstanceInMemory(
                    GetPersistentManager().PathAndLocalIDToInstanceID("resourcetest.assets", localID)))
                DestroySingleObject(stored);
        CleanupPersistentManager();
        CollectGarbageAndRunReleases();
    }
    // The description's objects; the builder numbers them from 1.
    static const int kResourceFileObjects = 14;
};

TEST_F(ResourceScriptTest, LoadFindsLowerCasedPathsAndAStoredGameObjectsComponent)
{
    // The same stored Tower is returned as a GameObject or as its TowerMarker, depending on the
    // type asked for. A missing path and an absent component both give null quietly; a null type
    // raises instead.
    EXPECT_EQ("capitals=Tower:GameObject|component=Tower:TowerMarker|gameObject=Tower:GameObject|noComponent=null|"
              "missing=null|nullType=raised NullReferenceException: |atPath=null",
              Call("ResourceProbe", "LoadByPath"));
}

// Ghost appears under sibling and in the full listing but not under folder, so a search stays
// within the named folder. A partial name gives an empty array and not null. The array type is
// Object[] even when a component type was asked for.
TEST_F(ResourceScriptTest, LoadAllTakesTheFolderAndWhatLiesBelowIt)
{
    // A stored game object gives itself and, for the type Object, its first component too.
    EXPECT_EQ("folder=Object[Root:GameObject,Tower:GameObject,Wall:GameObject]|"
              "components=Object[Tower:TowerMarker]|"
              "sibling=Object[Ghost:GameObject]|"
              "partial=Object[]|"
              "everything=Object[Tower:TowerMarker,Ghost:TowerMarker]|"
              "all=Object[Root:GameObject,Tower:GameObject,Wall:GameObject,Ghost:GameObject]|"
              "untyped=2|nullType=raised NullReferenceException: ",
              Call("ResourceProbe", "LoadAllInFolders"));
}

TEST_F(ResourceScriptTest, UnloadUnusedAssetsIsAnOperationACoroutineCanYield)
{
    // Call only starts the operation. The coroutine waiting on it must stay silent for one whole
    // frame, and its unloaded entry may appear only in the frame after the pass has finished.
    EXPECT_EQ("operation=True:False", Call("ResourceProbe", "Unload"));
    RunFrame();
    EXPECT_EQ("#1|eof", TakeTrace()) << "the pass has not run yet";
    // Finishing the pass between two frames fixes the point at which it completes, so the traces
    // don't depend on loading time.
    GetPreloadManager().UpdateUntilIdle();
    // The frame's update hands the finished pass its completion.
    GetPreloadManager().Update();
    RunFrame();
    EXPECT_EQ("unloaded=True:1|#2|eof", TakeTrace());
}

TEST_F(ResourceScriptTest, ScriptableObjectsAreCreatedOrRefusedWithTheirMessages)
{
    // Fetched before the capture opens, so anything logged while getting this script stays out of
    // the entries compared below.
    GetTestScript("BalanceSheet");
    LogCapture log;
    EXPECT_EQ("generic=True:3|byName=True|nullType=True|noScript=True|notScriptable=True|notScriptableByName=True|"
              "cast=null|new=True:3|dirty|destroyedDirty=raised NullReferenceException: ",
              Call("ResourceProbe", "CreateScriptableObjects"));
    struct Expected
    {
        const char* message;
        int mode;
    };
    // The rows are in the order of the calls. The two equal ResourceProbe rows come from the
    // refusals by type and by name. The five refusals are errors, while using new still yields an
    // object (new=True:3) and therefore only warns.
    const Expected expected[] = {
        { "Instance couldn't be created because type was null.", kLogModeError },
        { "Instance of Hashtable couldn't be created because there is no script with that name.", kLogModeError },
        { "Instance of ResourceProbe couldn't be created. The the script class needs to derive from ScriptableObject.", kLogModeError },
        { "Instance of ResourceProbe couldn't be created. The the script class needs to derive from ScriptableObject.", kLogModeError },
        { "Instance of ScriptableObject couldn't be created because there is no script with that name.", kLogModeError },
        { "BalanceSheet must be instantiated using the ScriptableObject.CreateInstance method instead of new BalanceSheet.",
          kLogModeWarning },
    };
    const std::vector<CapturedLogEntry> entries = log.Entries();
    // The loop runs over the captured entries but also indexes expected, so a differing count has
    // to end the test here.
    ASSERT_EQ(sizeof(expected) / sizeof(expected[0]), entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
    {
        EXPECT_EQ(expected[i].message, entries[i].message) << i;
        EXPECT_EQ(expected[i].mode, entries[i].mode) << i;
    }
}

// ---------------------------------------------------------------- layers and stubs

TEST_F(ScriptServiceTest, LayerNamesOutOfRangeLogAndGiveTheEmptyString)
{
    LogCapture log;
    // Only -1 and 32 are out of range, hence two log entries; 31 is valid and merely unnamed.
    // Looking up a name is case-sensitive, so water gives -1 where Water gives 4, and a failed
    // lookup logs nothing.
    EXPECT_EQ("-1=[]|0=[Default]|4=[Water]|31=[]|32=[]|[Default]=0|[Water]=4|[water]=-1|[No Such Layer]=-1|[]=-1",
              Call("ResourceProbe", "LayerNames"));
    ASSERT_EQ(2u, log.Count());
    for (const CapturedLogEntry& entry : log.Entries())
    {
        EXPECT_EQ("Layer index out of bounds", entry.message);
        EXPECT_EQ(kLogModeError, entry.mode);
    }
}

TEST_F(ScriptServiceTest, TheProfilerIsAbsentAndReproductionRefuses)
{
    LogCapture log;
    // Profiler reads answer with neutral values instead of raising. The capture call does the
    // opposite: its refusal reaches the script as an exception and adds no log entry, so both
    // captured entries are the profiler's.
    EXPECT_EQ("supported=False|enabled=False|logFile=null|heap=0|"
              "capture=raised ZorvaException: This method only works with internal development builds.",
              Call("ResourceProbe", "ProfilerAndReproduction"));
    ASSERT_EQ(2u, log.Count());
    for (const CapturedLogEntry& entry : log.Entries())
    {
        EXPECT_EQ("Profiler is not supported in this build", entry.message);
        EXPECT_EQ(kLogModeError, entry.mode);
        EXPECT_EQ("Runtime/ExportGenerated/iPhonePlayer-armv7/BaseClass", entry.file);
    }
}

// ---------------------------------------------------------------- page calls

TEST_F(ScriptServiceTest, ScriptLiteralsFollowTheirRulesInOrder)
{
    EXPECT_EQ("f(null);|"
              "f(\"plain\");|"
              "f(\"say \\\"hi\\\"\");|"
              "f(\"two\\nlines\");|"
              "f(\"back\\\\slash\");|"
              "f(\"mixed \\\\\\\"\\n\");|"
              "f(42);|f(-7);|f(-3);|f(7);|f(8);|f(255);|"
              "f(\"123456789012\");|"
              "f(2.5);|f(-0.125);|f(1E+10);|f(2.5);|f(0.333333333333333);|"
              "f(\"x\");|f(\"\\\"\");|f(\"\\\\\");|f(\"\\n\");|"
              "f(\"True\");|f(\"-1\");|f(\"1,5\");|"
              "f(Array.of (1, \"a\", Array.of (2, 3)));|f(Array.of ());|f(Array.of (null, \"q\"));",
              Call("PageCallProbe", "Literals"));
}

TEST_F(ScriptServiceTest, ExternalCallsAndScriptsReachTheLogAsPlainMessages)
{
    LogCapture log;
    EXPECT_EQ("noArguments();|two(1, \"b\");|raised NullReferenceException|a;|a;|", Call("PageCallProbe", "Calls"));
    // Asserted because entries 0 and 4 are indexed next. The null call raised before logging, so
    // the six parts of the trace leave five entries. The last one is the bare prefix: a call with
    // nothing to show is still logged.
    ASSERT_EQ(5u, log.Count());
    EXPECT_EQ("External Call: noArguments();", log.Entries()[0].message);
    EXPECT_EQ(kLogModeLog, log.Entries()[0].mode);
    EXPECT_EQ("External Call: ", log.Entries()[4].message);
}

// ---------------------------------------------------------------- bridge and surrogates

TEST_F(ScriptServiceTest, TheBridgeCallsTheLimitsAssemblyByName)
{
    // An unknown assembly or type gives null, whereas an unknown method on a type that was found
    // raises an exception naming the method.
    EXPECT_EQ("list=True|tooMany=False|full=True,False|limit=True,False|null=True|type=ZorvaLimits.SizeLimit|"
              "noAssembly=null|noType=null|"
              "noMethod=raised SecurityException: The size-limit helper has no public method named Nothing",
              Call("BridgeAndSurrogateProbe", "Bridge"));
}

TEST_F(ScriptServiceTest, SurrogatesRoundTripListsAndDictionaries)
{
    // The names after the values are the stored fields. An empty dictionary stores no
    // KeyValuePairs, so reading one back has to cope with that field being absent, while an empty
    // list still stores _items. A stored count larger than the stored items raises instead of
    // giving a shortened list.
    EXPECT_EQ("list=ash,birch,cedar:True:_size,_items,_version:version 0:String[]|"
              "empty=0:_size,_items,_version|"
              "dictionary=2:3:5:True:Version,Comparer,HashSize,KeyValuePairs|"
              "emptyDictionary=0:Version,Comparer,HashSize|"
              "plain=True:True|otherGeneric=True:True|"
              "chain=raised NotImplementedException: The method or operation is not implemented.|"
              "next=raised NotImplementedException: The method or operation is not implemented.|"
              "short=raised InvalidOperationException: The list's stored items are fewer than its stored count.|"
              "notAList=raised InvalidCastException: Specified cast is not valid.",
              Call("BridgeAndSurrogateProbe", "Surrogates"));
}
}
