// A script asset's stored bytes as a file made elsewhere holds them: laid
// out here byte by byte, not by the engine's writer, then read through a
// serialized file (which reports any size mismatch) and compared with what
// the engine's writer makes of the same asset.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/HandLaidBytes.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const bool gEnvironment = AddMonoTestEnvironment();

typedef std::vector<uint8_t> Bytes;

struct StoredScript
{
    const char* name;
    int32_t executionOrder;
    uint32_t propertiesHash;
    const char* className;
    const char* nameSpace;
    const char* assemblyName;
    bool isEditorScript;
};

// The fields in stored order; the flag ends the class, so three zero bytes
// bring the stream back to a multiple of 4.
Bytes HandLaidBytes(const StoredScript& s)
{
    Bytes bytes;
    AppendString(bytes, s.name);
    AppendWord(bytes, uint32_t(s.executionOrder));
    AppendWord(bytes, s.propertiesHash);
    AppendString(bytes, s.className);
    AppendString(bytes, s.nameSpace);
    AppendString(bytes, s.assemblyName);
    bytes.insert(bytes.end(), { uint8_t(s.isEditorScript ? 1 : 0), 0, 0, 0 });
    return bytes;
}

class ScriptAssetFile
{
public:
    explicit ScriptAssetFile(const Bytes& objectBytes)
    {
        char pattern[] = "/tmp/zorva-script-asset-XXXXXX";
        const int fd = mkstemp(pattern);
        close(fd);
        m_Path = pattern;
        SerializedFileWriter writer;
        writer.AddObjectData(1, ClassID(MonoScript), objectBytes);
        m_Written = writer.WriteToFile(m_Path);
    }
    ~ScriptAssetFile() { std::remove(m_Path.c_str()); }
    const std::string& Path() const { return m_Path; }
    bool Written() const { return m_Written; }

private:
    std::string m_Path;
    bool m_Written = false;
};

TEST(ScriptAssetLayout, HandLaidBytesReadWholeAndMatchTheWriter)
{
    const StoredScript cases[] = {
        { "Mover", -5, 0xA1B2C3D4u, "Mover", "Game.Units", "Game.dll", false },
        { "", 0, 0, "Tool", "", "Editor.dll", true },
        { "Spawner", 100, 7, "Spawner", "Waves", "Assembly-CSharp.dll", true },
    };
    for (const StoredScript& c : cases)
    {
        SCOPED_TRACE(c.className);
        const Bytes stored = HandLaidBytes(c);
        ScriptAssetFile file(stored);
        ASSERT_TRUE(file.Written());
        SerializedFile serialized;
        ResourceImage* const noImages[kResourceImageCount] = { nullptr, nullptr, nullptr };
        ASSERT_TRUE(serialized.InitializeFile(file.Path(), noImages, 16384, 2, kSerializedFileOptions));

        Object* object = nullptr;
        LogCapture log;
        serialized.ReadObject(1, 0, kCreateObjectDefault, false, object);
        ASSERT_NE(nullptr, object);
        EXPECT_EQ(0u, log.Count()) << (log.Count() ? log.Entries()[0].message : "");
        MonoScript& script = *static_cast<MonoScript*>(object);
        EXPECT_EQ(std::string(c.name), script.GetName());
        EXPECT_EQ(c.executionOrder, script.GetExecutionOrder());
        EXPECT_EQ(c.propertiesHash, script.GetPropertiesHash());
        EXPECT_EQ(c.className, script.GetScriptClassName());
        EXPECT_EQ(c.nameSpace, script.GetNameSpace());
        EXPECT_EQ(c.assemblyName, script.GetAssemblyName());
        EXPECT_EQ(c.isEditorScript, script.IsEditorScript());

        Bytes written;
        WriteObjectToVector(script, written);
        EXPECT_EQ(stored, written);
        DestroySingleObject(object);
    }
}
}
