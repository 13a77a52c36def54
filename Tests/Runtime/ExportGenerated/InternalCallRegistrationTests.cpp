/*
 * Checks the native table of internal calls against the engine assembly as Mono loads it. Walking
 * the assembly's metadata gives the methods that expect a native implementation, and these are
 * matched with the registrations by full name, in both directions, and then by the function
 * pointer the runtime resolves. The order of the table is checked against two separate lists, one
 * of files and one of the members of each class. Bound value types are compared by size with their
 * native counterparts.
 */
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "Runtime/ExportGenerated/RegisterInternalCalls.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"

namespace
{
const bool gEnvironment = AddMonoTestEnvironment();

// Every method the engine assembly declares as an internal call, by its
// registered name, with its method.
std::multimap<std::string, MonoMethod*> DeclaredInternalCalls()
{
    // A multimap because overloads share a name: two internal calls called the same both stay in,
    // and the count of 2 fails the test that wants one declaration for each registration.
    std::multimap<std::string, MonoMethod*> declared;
    MonoImage* image = GetMonoManager().GetEngineImage();
    const int types = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
    // Metadata rows count from 1, so the last row is included.
    for (int row = 1; row <= types; ++row)
    {
        MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | row);
        if (klass == nullptr)
            continue;
        // Starting from null makes Mono begin with the class's first method; the iterator belongs
        // to this one class and has to be reset for the next.
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        {
            uint32_t implementationFlags = 0;
            mono_method_get_flags(method, &implementationFlags);
            if ((implementationFlags & MONO_METHOD_IMPL_ATTR_INTERNAL_CALL) == 0)
                continue;
            // Has to be spelt exactly as the registrations spell it, Namespace.Class::Method, with
            // no parameter list.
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
    // With nothing declared, the loop over the declarations would pass without checking anything.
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
        // Indexing the map gives null for a name that was not registered, so such a call is
        // compared with null.
        EXPECT_EQ(implementations[entry.first], mono_lookup_internal_call(entry.second));
    }
}

TEST(InternalCallRegistrationTest, FilesRegisterInTheirFixedOrder)
{
    size_t fileCount = 0;
    const char* const* fileOrder = GetInternalCallFileOrder(fileCount);
    ASSERT_EQ(29u, fileCount);
    size_t count = 0;
    const InternalCallRegistration* registrations = GetInternalCallRegistrations(count);
    size_t position = 0;
    std::string current;
    // Follows the runs of registrations from the same file and moves only forward through the
    // order. Files without registrations are passed over: with an order of A, B, C, the runs A, C
    // are fine. In A, B, A the second A is looked for after B, the search reaches the end, and the
    // assertion fails.
    for (size_t i = 0; i < count; ++i)
    {
        if (registrations[i].file == current)
            continue;
        current = registrations[i].file;
        while (position < fileCount && fileOrder[position] != current)
            ++position;
        ASSERT_LT(position, fileCount) << current << " registers out of order or is not a known file";
        ++position;
    }
}

TEST(InternalCallRegistrationTest, EachClassRegistersItsCallsInTheirFixedOrder)
{
    size_t classCount = 0;
    const InternalCallClassOrder* orders = GetInternalCallClassOrders(classCount);
    ASSERT_GT(classCount, 0u);
    size_t count = 0;
    const InternalCallRegistration* registrations = GetInternalCallRegistrations(count);
    size_t listed = 0;
    for (size_t c = 0; c < classCount; ++c)
    {
        const InternalCallClassOrder& order = orders[c];
        SCOPED_TRACE(order.className);
        // The colons belong to the prefix, so that a class whose name merely begins with this
        // one's does not match.
        const std::string prefix = std::string(order.className) + "::";
        std::vector<std::string> registered;
        for (size_t i = 0; i < count; ++i)
        {
            const std::string name = registrations[i].name;
            if (name.compare(0, prefix.size(), prefix) == 0)
                registered.push_back(name.substr(prefix.size()));
        }
        // Registered together, in the class's order.
        EXPECT_EQ(std::vector<std::string>(order.members, order.members + order.memberCount), registered);
        // Added up over all classes, this must reach the size of the table; a registration whose
        // class has no order leaves the sum short.
        listed += order.memberCount;
    }
    EXPECT_EQ(count, listed) << "a registration belongs to no class order";
}

TEST(InternalCallRegistrationTest, EveryValueTypeHasTheSizeOfItsNativeCounterpart)
{
    size_t count = 0;
    const BoundValueType* types = GetBoundValueTypes(count);
    ASSERT_GT(count, 0u);
    for (size_t i = 0; i < count; ++i)
    {
        SCOPED_TRACE(types[i].managedName);
        MonoClass* klass = GetMonoManager().FindClassInAssemblies(types[i].managedNamespace, types[i].managedName);
        ASSERT_NE(nullptr, klass);
        ASSERT_TRUE(mono_class_is_valuetype(klass));
        uint32_t alignment = 0;
        // The value size is that of the unboxed struct, without the object header, which is what a
        // native struct can be compared with.
        EXPECT_EQ(types[i].nativeSize, (size_t)mono_class_value_size(klass, &alignment));
    }
}
}
