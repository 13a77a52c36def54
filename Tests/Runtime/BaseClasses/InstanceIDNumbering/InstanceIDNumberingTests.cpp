// Its own program: the run-time ID counter must be untouched when it starts.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/EngineClasses.h"

TEST(InstanceIDNumbering, RunTimeIDsStartAtMinus12AndMoveBelowMinus10000)
{
    RegisterAllClasses();
    Object::InitializeAllClasses();

    std::vector<int> ids;
    for (int i = 0; i < 2; ++i)
        ids.push_back(Object::ProduceObject(ClassID(GameObject), 0, nullptr, kCreateObjectDefault)->GetInstanceID());
    Object::SetMinimumRunTimeInstanceID();
    for (int i = 0; i < 2; ++i)
        ids.push_back(Object::ProduceObject(ClassID(GameObject), 0, nullptr, kCreateObjectDefault)->GetInstanceID());
    // Lowering again changes nothing: the counter only decreases.
    Object::SetMinimumRunTimeInstanceID();
    ids.push_back(Object::ProduceObject(ClassID(GameObject), 0, nullptr, kCreateObjectDefault)->GetInstanceID());

    EXPECT_EQ(std::vector<int>({ -12, -14, -10002, -10004, -10006 }), ids);
}
