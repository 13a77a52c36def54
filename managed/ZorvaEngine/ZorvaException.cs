using System;
using System.Runtime.Serialization;

namespace ZorvaEngine
{
    // The engine's own exception: raised by the bindings, with a formatted
    // message, for requests of scripts that they reject.
    [Serializable]
    public class ZorvaException : SystemException
    {
        private const int Result = unchecked((int)0x80004003);
        internal const string DefaultMessage = "An exception was raised by the engine.";

        public ZorvaException() : base(DefaultMessage) { HResult = Result; }
        public ZorvaException(string message) : base(message) { HResult = Result; }
        public ZorvaException(string message, Exception innerException) : base(message, innerException) { HResult = Result; }
        protected ZorvaException(SerializationInfo info, StreamingContext context) : base(info, context) { }
    }

    [Serializable]
    public class EngineExceptionA : SystemException
    {
        private const int Result = unchecked((int)0x80004003);

        public EngineExceptionA() : base(ZorvaException.DefaultMessage) { HResult = Result; }
        public EngineExceptionA(string message) : base(message) { HResult = Result; }
        public EngineExceptionA(string message, Exception innerException) : base(message, innerException) { HResult = Result; }
        protected EngineExceptionA(SerializationInfo info, StreamingContext context) : base(info, context) { }
    }

    [Serializable]
    public class EngineExceptionB : SystemException
    {
        private const int Result = unchecked((int)0x80004003);

        public EngineExceptionB() : base(ZorvaException.DefaultMessage) { HResult = Result; }
        public EngineExceptionB(string message) : base(message) { HResult = Result; }
        public EngineExceptionB(string message, Exception innerException) : base(message, innerException) { HResult = Result; }
        protected EngineExceptionB(SerializationInfo info, StreamingContext context) : base(info, context) { }
    }

    [Serializable]
    public class EngineExceptionC : SystemException
    {
        private const int Result = unchecked((int)0x80004003);

        public EngineExceptionC() : base(ZorvaException.DefaultMessage) { HResult = Result; }
        public EngineExceptionC(string message) : base(message) { HResult = Result; }
        public EngineExceptionC(string message, Exception innerException) : base(message, innerException) { HResult = Result; }
        protected EngineExceptionC(SerializationInfo info, StreamingContext context) : base(info, context) { }
    }
}
