#pragma once
// A live physics scene for script tests: the physics manager set up afresh,
// game objects made by name with their components, all gone at the end.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Vector3.h"

class LivePhysicsScriptTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    GameObject& Make(const char* name, const Vector3f& at, std::initializer_list<const char*> components);

private:
    std::vector<int> m_Made;
};
