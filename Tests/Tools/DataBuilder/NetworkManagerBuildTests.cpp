/*
 * Round trips small text descriptions through the builder and the engine's reader to see that a
 * NetworkManager and NetworkViews come back as described. Each test parses one description and
 * builds it twice: in memory with BuildBundleFiles, to learn the local IDs the objects were given,
 * and into a temporary folder with BuildBundle, to load it again. Objects are then fetched from
 * the loaded bundle by the local IDs of the in-memory build, so both builds must number the
 * objects alike.
 */
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Tests/Tools/DataBuilder/DataBuilderTestSupport.h"

TEST(NetworkManagerBuild, ThePrefabMapIsWrittenAmongTheManagersAndReversedAfterLoading)
{
    BundleDescription bundle;
    std::string error;
    // The map names @Ship and @Boat before either object is described, so references have to
    // resolve forwards. The GUID word 4000000000 is above 2147483647, the largest signed 32-bit
    // value, and would be spoiled wherever a word was handled as a signed int.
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
    // Found by class, since the description gives the manager no name= to look up.
    for (const BuiltObject& object : files[0].objects)
        if (object.classID == ClassID(NetworkManager))
            manager = &object;
    ASSERT_NE(nullptr, manager);
    // A manager's local ID is its ManagerContext index plus one. The Get further down relies on
    // the same sum.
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
    // The map's references are compared by instance ID: a local ID in the file has to become the
    // instance ID of the object that was loaded for it.
    EXPECT_EQ(ship->GetInstanceID(), read->GetAssetToPrefab().at(shipGUID).GetInstanceID());
    EXPECT_EQ(boat->GetInstanceID(), read->GetAssetToPrefab().at(boatGUID).GetInstanceID());

    // The description sets just the GUID to prefab map. After PostLoad the reverse map must hold
    // both prefabs, keyed by instance ID.
    read->PostLoad(0);
    ASSERT_EQ(2u, read->GetPrefabToAsset().size());
    // Boat is the one looked up because its GUID has the large first word and two zero words in
    // the middle; the loop checks that each word comes back in its own place.
    const GUID& back = read->GetPrefabToAsset().at(boat->GetInstanceID());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(boatGUID.data[i], back.data[i]);
}

TEST(NetworkManagerBuild, NetworkViewsKeepTheirSynchronisationObservedComponentAndSceneIDs)
{
    BundleDescription bundle;
    std::string error;
    // The number in each m_Component pair is the class ID of the object it names: 4 for the
    // Transform, 148 for both NetworkViews. Mover.Quiet describes no m_Observed.
    ASSERT_TRUE(ParseBundleDescription("file \"mainData\"\n"
                                       "object GameObject name=Mover\n"
                                       "  m_Component = [(4, @Mover.Transform), (148, @Mover.View), (148, @Mover.Quiet)]\n"
                                       "object Transform name=Mover.Transform\n  m_GameObject = @Mover\n"
                                       "object NetworkView name=Mover.View\n  m_GameObject = @Mover\n  m_Enabled = true\n"
                                       "  m_StateSynchronization = 2\n  m_Observed = @Mover.Transform\n"
                                       "  m_ViewID.m_ID = 700\n  m_ViewID.m_Type = 1\n"
                                       "object NetworkView name=Mover.Quiet\n  m_GameObject = @Mover\n"
                                       "  m_StateSynchronization = 0\n  m_ViewID.m_ID = 65535\n  m_ViewID.m_Type = 1\n",
                                       "test.txt", bundle, &error))
        << error;
    std::vector<BuiltFile> files;
    ASSERT_TRUE(BuildBundleFiles(bundle, files, &error)) << error;
    TemporaryFolder folder;
    ASSERT_TRUE(BuildBundle(bundle, folder.Path(), &error)) << error;
    LoadedBundle loaded(folder.Path() + "/Data", { "mainData" });
    ASSERT_TRUE(loaded.IsOpen());
    NetworkView* view = loaded.Get<NetworkView>("mainData", FindBuiltObject(files[0], "Mover.View")->localID);
    NetworkView* quiet = loaded.Get<NetworkView>("mainData", FindBuiltObject(files[0], "Mover.Quiet")->localID);
    Transform* transform = loaded.Get<Transform>("mainData", FindBuiltObject(files[0], "Mover.Transform")->localID);
    ASSERT_NE(nullptr, view);
    ASSERT_NE(nullptr, quiet);
    // The described 2 reads back as kUnreliable, and the 0 of Mover.Quiet as
    // kNoStateSynchronization.
    EXPECT_EQ(NetworkView::kUnreliable, view->GetStateSynchronization());
    // Compared as pointers: the view must refer to the very Transform object that the bundle
    // loaded.
    EXPECT_EQ(transform, view->GetObserved());
    EXPECT_EQ(NetworkViewID(0, 700, NetworkViewID::kSceneID), view->GetViewID());
    EXPECT_EQ(NetworkView::kNoStateSynchronization, quiet->GetStateSynchronization());
    // A reference left out of the description loads as null.
    EXPECT_EQ(nullptr, quiet->GetObserved());
    // The ID's 16 bits hold the largest scene ID the compact forms know.
    EXPECT_EQ(NetworkViewID(0, 65535, NetworkViewID::kSceneID), quiet->GetViewID());
}
