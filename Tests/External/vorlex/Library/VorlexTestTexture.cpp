/*
 * Supplies the texture class that tests create through Make. A global GoogleTest environment
 * registers it in the class registry before the first test runs, because Make produces its
 * instances through the object system.
 */
#include "Tests/External/vorlex/Library/VorlexTestTexture.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Tests/Support/ClassRegistryStartup.h"

namespace
{
class VorlexTextureEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        StartClassRegistryForTests([] {
            Object::RegisterClassCallbacks(VorlexTestTexture::kClassID, &VorlexTestTexture::RegisterClass, nullptr,
                                           nullptr);
        });
    }
};

::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new VorlexTextureEnvironment());
} // namespace

void VorlexTestTexture::RegisterClass()
{
    Object::RegisterClass(kClassID, ClassID(Texture), "VorlexTestTexture", sizeof(VorlexTestTexture),
                          &ProduceClassInstance<VorlexTestTexture>, false);
}

VorlexTestTexture* VorlexTestTexture::Make(int dimension, int width, int height)
{
    VorlexTestTexture* texture = Object::Produce<VorlexTestTexture>();
    texture->dimension = dimension;
    texture->width = width;
    texture->height = height;
    // Width and height must not be 0, as both are divisors; 32 by 8 gives (0.03125, 0.125).
    texture->SetTexelSize(Vector2f(1.0f / width, 1.0f / height));
    return texture;
}
