using System;

namespace ZorvaEngine
{
    // The values of a network view's state, read or written in the direction
    // of the serialisation pass the engine binds it to (in
    // OnSerializeNetworkView only: outside it every member raises a
    // null-reference exception). The first field is the pass's packer.
    public sealed partial class BitStream
    {
#pragma warning disable 649
        internal IntPtr m_Ptr;
#pragma warning restore 649

        // Floats closer than this count as unchanged (the 32-bit 0x3727C5AC).
        private const float kDefaultMaxDelta = 0.00001F;

        // One bit.
        public void Serialize(ref bool value)
        {
            int carried = value ? 1 : 0;
            Serializeb(ref carried);
            value = carried != 0;
        }

        public void Serialize(ref char value)
        {
            Serializec(ref value);
        }

        public void Serialize(ref short value)
        {
            Serializes(ref value);
        }

        public void Serialize(ref int value)
        {
            Serializei(ref value);
        }

        public void Serialize(ref float value)
        {
            Serialize(ref value, kDefaultMaxDelta);
        }

        public void Serialize(ref float value, float maxDelta)
        {
            Serializef(ref value, maxDelta);
        }

        public void Serialize(ref Quaternion value)
        {
            Serialize(ref value, kDefaultMaxDelta);
        }

        public void Serialize(ref Quaternion value, float maxDelta)
        {
            INTERNAL_CALL_Serializeq(this, ref value, maxDelta);
        }

        public void Serialize(ref Vector3 value)
        {
            Serialize(ref value, kDefaultMaxDelta);
        }

        public void Serialize(ref Vector3 value, float maxDelta)
        {
            INTERNAL_CALL_Serializev(this, ref value, maxDelta);
        }

        public void Serialize(ref NetworkPlayer value)
        {
            int index = value.index;
            Serializei(ref index);
            value.index = index;
        }

        public void Serialize(ref NetworkViewID viewID)
        {
            INTERNAL_CALL_Serializen(this, ref viewID);
        }
    }
}
