/*
 * Turns the facilitator's messages into punch attempts, and the ends of those attempts into
 * messages for the user. OpenNAT only sends the request; the rest happens in OnReceive, which
 * hands the address to the peer's PunchToward and later rewrites the peer's report of the outcome.
 */
#include "Platform/Network/NatPlugins.h"

bool NatPunchthroughClient::OpenNAT(RakNetGUID destination, SystemAddress facilitator)
{
    if (m_Peer == nullptr || !m_Peer->IsConnected(facilitator))
        return false;
    RakNet::BitStream request;
    request.Write((unsigned char)ID_NAT_PUNCHTHROUGH_REQUEST);
    request.Write(destination.g);
    return m_Peer->Send(&request, HIGH_PRIORITY, RELIABLE_ORDERED, 0, facilitator, false);
}

PluginReceiveResult NatPunchthroughClient::OnReceive(Packet* packet)
{
    if (m_Peer == nullptr || packet->length == 0)
        return RR_CONTINUE_PROCESSING;
    RakNet::BitStream in(packet->data, packet->length, false);
    switch (packet->data[0])
    {
    case ID_NAT_CONNECT_AT:
    {
        // From the facilitator: where the other side stands and who starts.
        in.IgnoreBytes(1);
        RakNetGUID remote;
        SystemAddress at;
        unsigned char initiator = 0;
        // A message cut short starts no punch, but is consumed all the same.
        if (in.Read(remote.g) && in.Read(at) && in.Read(initiator))
            m_Peer->PunchToward(at, remote, initiator != 0);
        return RR_STOP_PROCESSING_AND_DEALLOCATE;
    }
    case ID_NAT_PUNCH_ATTEMPT_ENDED:
    {
        if (packet->length < 11)
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        // Copied out now because the buffer holding both flags is deleted below.
        const bool succeeded = packet->data[1] != 0;
        const bool initiator = packet->data[2] != 0;
        // Rewritten in place as the user's message.
        RakNet::BitStream out;
        out.Write((unsigned char)(succeeded ? ID_NAT_PUNCHTHROUGH_SUCCEEDED : ID_NAT_PUNCHTHROUGH_FAILED));
        if (succeeded)
            out.Write((unsigned char)(initiator ? 1 : 0));
        else
        {
            // One bit here, a whole byte on success; the padding makes the GUID start at byte 2
            // either way, and both messages are 10 bytes long.
            out.Write(initiator);
            out.AlignWriteToByteBoundary();
        }
        out.Write(packet->guid.g);
        delete[] packet->data;
        packet->length = out.GetNumberOfBytesUsed();
        packet->bitSize = packet->length * 8u;
        packet->data = new unsigned char[packet->length];
        std::memcpy(packet->data, out.GetData(), packet->length);
        // Handed on, unlike the facilitator's message, so the user receives the rewritten packet
        // with its sender's address and GUID unchanged.
        return RR_CONTINUE_PROCESSING;
    }
    default:
        return RR_CONTINUE_PROCESSING;
    }
}

void NatTypeDetectionClient::DetectNATType(SystemAddress tester)
{
    if (m_Peer == nullptr)
        return;
    const unsigned char request = ID_NAT_TYPE_DETECTION_REQUEST;
    m_Peer->Send(reinterpret_cast<const char*>(&request), 1, HIGH_PRIORITY, RELIABLE, 0, tester, false);
}
