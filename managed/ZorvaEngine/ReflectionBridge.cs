using System;
using System.Reflection;
using System.Security;

namespace ZorvaEngine
{
    // Reaches the size check of the limits assembly, which ships beside the
    // engine's without being referenced by it: loaded by name, then called
    // through reflection.
    public static class ReflectionBridge
    {
        private const string TargetTypeName = "ZorvaLimits.SizeLimit";
        private const string TargetAssemblyName = "ZorvaLimits";
        private const string TargetMethodName = "Allows";
        private const string MissingTypeMessage = "The size-limit helper could not be found: its assembly or its type is missing.";
        private const string MissingMethodPrefix = "The size-limit helper has no public method named ";

        // Null when the assembly cannot be loaded or does not hold the type.
        public static Type FindType(string typeName, string assemblyName)
        {
            try
            {
                return Assembly.Load(assemblyName).GetType(typeName);
            }
            catch (Exception)
            {
                return null;
            }
        }

        public static MethodInfo FindMethod(string methodName)
        {
            Type type = FindType(TargetTypeName, TargetAssemblyName);
            if (type == null)
                throw new SecurityException(MissingTypeMessage);
            MethodInfo method = type.GetMethod(methodName);
            if (method == null)
                throw new SecurityException(MissingMethodPrefix + methodName);
            return method;
        }

        public static bool Call(object target, int value, int limit)
        {
            MethodInfo method = FindMethod(TargetMethodName);
            return (bool)method.Invoke(null, new object[] { target, value, limit });
        }

        public static bool Call(object target, int value)
        {
            return Call(target, value, 3000);
        }
    }
}
