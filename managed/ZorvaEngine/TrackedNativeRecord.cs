using System;

namespace ZorvaEngine
{
    // A handle on a native record that is not an engine object. Equal by
    // the record's address; a zero address (the record is gone) equals null.
    public class TrackedNativeRecord
    {
        internal IntPtr m_Ptr;

        public override bool Equals(object other)
        {
            return AreSame(other as TrackedNativeRecord, this);
        }

        public override int GetHashCode()
        {
            return (int)m_Ptr;
        }

        static bool AreSame(TrackedNativeRecord lhs, TrackedNativeRecord rhs)
        {
            bool lhsNull = (object)lhs == null;
            bool rhsNull = (object)rhs == null;
            if (lhsNull && rhsNull)
                return true;
            if (lhsNull)
                return rhs.m_Ptr == IntPtr.Zero;
            if (rhsNull)
                return lhs.m_Ptr == IntPtr.Zero;
            return lhs.m_Ptr == rhs.m_Ptr;
        }

        public static bool operator ==(TrackedNativeRecord lhs, TrackedNativeRecord rhs)
        {
            return AreSame(lhs, rhs);
        }

        public static bool operator !=(TrackedNativeRecord lhs, TrackedNativeRecord rhs)
        {
            return !AreSame(lhs, rhs);
        }

        public static implicit operator bool(TrackedNativeRecord exists)
        {
            return exists != null;
        }
    }
}
