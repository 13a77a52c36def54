#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Network/NetworkManager.h"
#include "Tests/Tools/DataBuilder/DataBuilderTestSupport.h"

TEST(NetworkManagerBuild, ThePrefabMapIsWrittenAmongTheManagersAndReversedAfterLoading)
{
    BundleDescription bundle;
    std::string error;
    ASSERT_TRUE(ParseBundleDescription("file \"mainData\"\n"
                                       "object NetworkManager\n  m_DebugLevel = 1\n  m_Sendrate = 20\n"
                                       "  m_AssetToPrefab = [((1, 2, 3, 4), @Ship), ((4000000000, 0, 0, 1), @Boat)]\n"
                                       "object GameObject name=Ship\nobject GameObject name=Boat\n",
                                       "test.txt", bundle, &error))
        << error;
    std::vector<BuiltFile> files;
    ASSERT_TRUE(BuildBundleFiles(bundle, files, &error)) << error;
    ASSERT_EQ(1u, files.size());
    const BuiltObject* manager = nullptr;
    for (const BuiltObject& object : files[0].objects)
        if (object.classID == ClassID(NetworkManager))
            manager = &object;
    ASSERT_NE(nullptr, manager);
    EXPECT_EQ(ManagerContext::kNetworkManager + 1, manager->localID);

    TemporaryFolder folder;
    ASSERT_TRUE(BuildBundle(bundle, folder.Path(), &error)) << error;
    LoadedBundle loaded(folder.Path() + "/Data", { "mainData" });
    ASSERT_TRUE(loaded.IsOpen());
    NetworkManager* read = loaded.Get<NetworkManager>("mainData", ManagerContext::kNetworkManager + 1);
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(1, read->GetDebugLevel());
    EXPECT_EQ(20.0f, read->GetSendRate());
    GameObject* ship = loaded.Get<GameObject>("mainData", FindBuiltObject(files[0], "Ship")->localID);
    GameObject* boat = loaded.Get<GameObject>("mainData", FindBuiltObject(files[0], "Boat")->localID);
    ASSERT_NE(nullptr, ship);
    ASSERT_NE(nullptr, boat);
    GUID shipGUID, boatGUID;
    shipGUID.data[0] = 1, shipGUID.data[1] = 2, shipGUID.data[2] = 3, shipGUID.data[3] = 4;
    boatGUID.data[0] = 4000000000u, boatGUID.data[1] = 0, boatGUID.data[2] = 0, boatGUID.data[3] = 1;
    ASSERT_EQ(2u, read->GetAssetToPrefab().size());
    EXPECT_EQ(ship->GetInstanceID(), read->GetAssetToPrefab().at(shipGUID).GetInstanceID());
    EXPECT_EQ(boat->GetInstanceID(), read->GetAssetToPrefab().at(boatGUID).GetInstanceID());

    read->PostLoad(0);
    ASSERT_EQ(2u, read->GetPrefabToAsset().size());
    const GUID& back = read->GetPrefabToAsset().at(boat->GetInstanceID());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(boatGUID.data[i], back.data[i]);
}
