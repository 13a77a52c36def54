/*
 * Keeps two-way lookup tables between tag names and IDs and between layer names and indices,
 * shared by the whole process through GetTables. RegisterDefaultTagsAndLayers empties them and
 * enters the built-in names; ApplyReadTagsAndLayers does the same, then adds the user names read
 * from data. Lookups answer unknown names with -1 and unknown IDs with an empty string. The first
 * registration of a name or an ID wins, so the built-ins have to go in before the user names.
 */
#include "Runtime/BaseClasses/Tags.h"

#include <map>

IMPLEMENT_CLASS(TagManager, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(TagManager)

namespace
{
struct TagTables
{
    std::map<std::string, unsigned> tagNameToID;
    std::map<unsigned, std::string> tagIDToName;
    std::map<std::string, int> layerNameToIndex;
    std::string layerNames[kNumLayers];
};

TagTables& GetTables()
{
    // Built on first use, so code that runs during static initialization can already register
    // names.
    static TagTables tables;
    return tables;
}

const std::string& EmptyString()
{
    static const std::string empty;
    return empty;
}

// The registration messages name the tag manager, when there is one yet.
void LogRegistration(const std::string& message, int line)
{
    Object* tagManager = GetManagerPtrFromContext(ManagerContext::kTagManager);
    LogMessageString(message, 0, ZORVA_SOURCE_FILE, line, kLogModeLog, tagManager ? tagManager->GetInstanceID() : 0, 0);
}
}

void RegisterDefaultTagsAndLayers()
{
    TagTables& tables = GetTables();
    tables.tagNameToID.clear();
    tables.tagIDToName.clear();
    tables.layerNameToIndex.clear();
    for (std::string& name : tables.layerNames)
        name.clear();

    RegisterTag(kUntagged, "Untagged");
    RegisterTag(kRespawnTag, "Respawn");
    RegisterTag(kFinishTag, "Finish");
    RegisterTag(kEditorOnlyTag, "EditorOnly");
    RegisterTag(kMainCameraTag, "MainCamera");
    RegisterTag(kGameControllerTag, "GameController");
    RegisterTag(kPlayerTag, "Player");

    RegisterLayer(kDefaultLayer, "Default");
    RegisterLayer(kTransparentFXLayer, "TransparentFX");
    RegisterLayer(kIgnoreRaycastLayer, "Ignore Raycast");
    RegisterLayer(kWaterLayer, "Water");
}

void RegisterTag(unsigned tag, const std::string& name)
{
    TagTables& tables = GetTables();
    // A repeated name keeps its first ID, yet the second table still gets the new ID, so
    // TagToString knows both. Empty names may repeat without a message, since user lists end with
    // one.
    if (!tables.tagNameToID.insert(std::make_pair(name, tag)).second && !name.empty())
        LogRegistration("Default GameObject Tag: " + name + " already registered", 53);
    if (!tables.tagIDToName.insert(std::make_pair(tag, name)).second)
        LogRegistration("Default GameObject Tag for name: " + name + " already registered", 56);
}

void RegisterLayer(unsigned layer, const std::string& name)
{
    // Because the parameter is unsigned, a negative index cast to it becomes huge and is dropped
    // here too.
    if (layer >= (unsigned)kNumLayers)
        return;
    TagTables& tables = GetTables();
    if (!tables.layerNameToIndex.insert(std::make_pair(name, (int)layer)).second && !name.empty())
        LogRegistration("Default GameObject BitMask: " + name + " already registered", 155);
    if (!tables.layerNames[layer].empty())
        LogRegistration("Default GameObject BitMask for name: " + name + " already registered", 160);
    else
        tables.layerNames[layer] = name;
}

const std::string& TagToString(unsigned tag)
{
    const TagTables& tables = GetTables();
    std::map<unsigned, std::string>::const_iterator it = tables.tagIDToName.find(tag);
    return it == tables.tagIDToName.end() ? EmptyString() : it->second;
}

int StringToTag(const std::string& name)
{
    const TagTables& tables = GetTables();
    std::map<std::string, unsigned>::const_iterator it = tables.tagNameToID.find(name);
    return it == tables.tagNameToID.end() ? -1 : (int)it->second;
}

const std::string& LayerToString(int layer)
{
    if (layer < 0 || layer >= kNumLayers)
    {
        LogMessage("Layer index out of bounds", 0, ZORVA_SOURCE_FILE, 136, kLogModeError, 0, 0);
        return EmptyString();
    }
    return GetTables().layerNames[layer];
}

int StringToLayer(const std::string& name)
{
    const TagTables& tables = GetTables();
    std::map<std::string, int>::const_iterator it = tables.layerNameToIndex.find(name);
    return it == tables.layerNameToIndex.end() ? -1 : it->second;
}

int HighestBitIndex(uint32_t value)
{
    // Halves the search at each step until one nibble is left for the table. For 0x5000 the second
    // test adds 8 and leaves 0x50, the third adds 4 and leaves 5, and entry 5 is 2: 8 + 4 + 2 =
    // 14.
    static const int kHighestBitOfNibble[16] = { -1, 0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3 };
    int base = 0;
    if (value & 0xFFFF0000u)
    {
        base += 16;
        value >>= 16;
    }
    if (value & 0xFF00u)
    {
        base += 8;
        value >>= 8;
    }
    if (value & 0xF0u)
    {
        base += 4;
        value >>= 4;
    }
    return value == 0 ? -1 : base + kHighestBitOfNibble[value];
}

std::vector<std::string> TagManager::GetUserTagsForWriting()
{
    std::vector<std::string> tags;
    const TagTables& tables = GetTables();
    // Only the names are written, and reading numbers them from 20000 by position, so their order
    // carries the IDs.
    for (std::map<unsigned, std::string>::const_iterator it = tables.tagIDToName.lower_bound(kFirstUserTag);
         it != tables.tagIDToName.end() && it->first <= (unsigned)kLastUserTag; ++it)
        tags.push_back(it->second);
    // Adds the closing empty name only when the last one isn't empty already. Otherwise the list
    // would grow by one entry with each load and save.
    if (tags.empty() || !tags.back().empty())
        tags.push_back(std::string());
    return tags;
}

void TagManager::ApplyReadTagsAndLayers(const std::vector<std::string>& tags, const std::string* layerNames)
{
    RegisterDefaultTagsAndLayers();
    // The position gives the ID: the third entry, j = 2, becomes tag 20002.
    for (size_t j = 0; j < tags.size(); ++j)
        RegisterTag(kFirstUserTag + (unsigned)j, tags[j]);
    // The built-in layers keep their names whatever the file says.
    for (int i = kFirstUserLayer; i < kNumLayers; ++i)
        RegisterLayer((unsigned)i, layerNames[i]);
}
