#pragma once
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Utilities/LogAssert.h"

// Tag and layer names live in global tables: built-in names registered at
// start-up, user names read from the tag manager of the main data file.
enum
{
    kUntagged = 0,
    kRespawnTag = 1,
    kFinishTag = 2,
    kEditorOnlyTag = 3,
    kMainCameraTag = 5,
    kPlayerTag = 6,
    kGameControllerTag = 7,
    kFirstUserTag = 20000,
    kLastUserTag = 29999,
};

enum
{
    kDefaultLayer = 0,
    kTransparentFXLayer = 1,
    kIgnoreRaycastLayer = 2,
    kWaterLayer = 4,
    kNumLayers = 32,
    kFirstUserLayer = 8,
};

// Clears the tables, then registers the built-in tags and layers.
void RegisterDefaultTagsAndLayers();
void RegisterTag(unsigned tag, const std::string& name);
void RegisterLayer(unsigned layer, const std::string& name);

// The empty string for an unknown tag.
const std::string& TagToString(unsigned tag);
// -1 when no tag has exactly that name.
int StringToTag(const std::string& name);
// The empty string, with an error, for an index outside 0-31.
const std::string& LayerToString(int layer);
int StringToLayer(const std::string& name);

// Index of the highest set bit, -1 for 0.
int HighestBitIndex(uint32_t value);

// The tag manager keeps no tag or layer data of its own: its transfer moves
// the global tables.
class TagManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(TagManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    TagManager(BaseAllocator* allocator, int mode) : GlobalGameManager(allocator, mode) {}

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // The user tags as written: IDs 20000-29999 ascending, always ending with an empty name.
    static std::vector<std::string> GetUserTagsForWriting();
    // Re-registers the built-ins, then the user tags and the user layers 8-31.
    static void ApplyReadTagsAndLayers(const std::vector<std::string>& tags, const std::string* layerNames);
};

template<class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);

    std::vector<std::string> tags;
    std::string layers[kNumLayers];
    if (!transfer.IsReading())
    {
        tags = GetUserTagsForWriting();
        for (int i = 0; i < kNumLayers; ++i)
            layers[i] = LayerToString(i);
    }

    transfer.Transfer(tags, "tags", 0x800);
    for (int i = 0; i < kNumLayers; ++i)
    {
        const bool builtin = i < kFirstUserLayer;
        const std::string name = FormatString(builtin ? "Builtin Layer %d" : "User Layer %d", i);
        transfer.Transfer(layers[i], name.c_str(), builtin ? 0x810 : 0x800);
    }

    if (transfer.IsReading())
        ApplyReadTagsAndLayers(tags, layers);
}
