#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "Runtime/ExportGenerated/RegisterInternalCalls.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"

namespace
{
const bool gEnvironment = AddMonoTestEnvironment();

// Every method the engine assembly declares as an internal call, by its
// registered name, with its method.
std::multimap<std::string, MonoMethod*> DeclaredInternalCalls()
{
    std::multimap<std::string, MonoMethod*> declared;
    MonoImage* image = GetMonoManager().GetEngineImage();
    const int types = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
    for (int row = 1; row <= types; ++row)
    {
        MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | row);
        if (klass == nullptr)
            continue;
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        {
            uint32_t implementationFlags = 0;
            mono_method_get_flags(method, &implementationFlags);
            if ((implementationFlags & MONO_METHOD_IMPL_ATTR_INTERNAL_CALL) == 0)
                continue;
            const std::string name = std::string(mono_class_get_namespace(klass)) + "." + mono_class_get_name(klass) +
                                     "::" + mono_method_get_name(method);
            declared.insert(std::make_pair(name, method));
        }
    }
    return declared;
}

TEST(InternalCallRegistrationTest, EveryDeclaredInternalCallHasExactlyOneRegistrationAndEveryRegistrationADeclaration)
{
    size_t count = 0;
    const InternalCallRegistration* registrations = GetInternalCallRegistrations(count);
    std::map<std::string, int> registered;
    for (size_t i = 0; i < count; ++i)
        ++registered[registrations[i].name];

    const std::multimap<std::string, MonoMethod*> declared = DeclaredInternalCalls();
    ASSERT_FALSE(declared.empty());
    for (const auto& entry : registered)
    {
        SCOPED_TRACE(entry.first);
        EXPECT_EQ(1, entry.second) << "registered more than once";
        EXPECT_EQ(1u, declared.count(entry.first)) << "declared " << declared.count(entry.first) << " times";
    }
    for (const auto& entry : declared)
        EXPECT_EQ(1u, registered.count(entry.first)) << entry.first << " is declared but not registered";
}

TEST(InternalCallRegistrationTest, TheRuntimeFindsEachRegistrationsOwnImplementation)
{
    size_t count = 0;
    const InternalCallRegistration* registrations = GetInternalCallRegistrations(count);
    std::map<std::string, const void*> implementations;
    for (size_t i = 0; i < count; ++i)
        implementations[registrations[i].name] = registrations[i].implementation;

    for (const auto& entry : DeclaredInternalCalls())
    {
        SCOPED_TRACE(entry.first);
        EXPECT_EQ(implementations[entry.first], mono_lookup_internal_call(entry.second));
    }
}

TEST(InternalCallRegistrationTest, FilesRegisterInTheirFixedOrder)
{
    const std::vector<std::string> fileOrder = {
        "Utils", "Animations", "BaseClass", "Graphics", "GUI", "GUIUtility", "GUIGizmos", "Device", "Math",
        "Networking", "Physics", "TextAsset", "ProceduralMaterial", "Terrain", "Utils", "AsyncOperation",
        "ZorvaEngineApplication", "ZorvaEngineBehaviour", "ZorvaEngineCamera", "ZorvaEngineDebug",
        "ZorvaEngineMonoBehaviour", "ZorvaEngineInput", "ZorvaEngineObject", "ZorvaEngineComponent", "ZorvaEngineLight",
        "ZorvaEngineGameObject", "ZorvaEngineTransform", "ZorvaEngineTime", "ZorvaEngineRandom",
    };
    size_t count = 0;
    const InternalCallRegistration* registrations = GetInternalCallRegistrations(count);
    size_t position = 0;
    std::string current;
    for (size_t i = 0; i < count; ++i)
    {
        if (registrations[i].file == current)
            continue;
        current = registrations[i].file;
        while (position < fileOrder.size() && fileOrder[position] != current)
            ++position;
        ASSERT_LT(position, fileOrder.size()) << current << " registers out of order or is not a known file";
        ++position;
    }
}
}
