#pragma once
// The kit's NAT plug-ins. The punch-through client asks a facilitator it
// is connected to for a path to a peer known by GUID; both sides then punch
// toward the address the facilitator gives, and the client's user gets
// ID_NAT_PUNCHTHROUGH_SUCCEEDED (initiator byte, then the GUID) from the
// punched address, or ID_NAT_PUNCHTHROUGH_FAILED (initiator bit first). The
// facilitator's own refusals (69, 71: the GUID follows) pass through as
// they are. The type-detection client asks a connection tester it is
// connected to; the answer arrives as ID_NAT_TYPE_DETECTION_RESULT with the
// type byte.
#include "Platform/Network/NetworkKit.h"

class NatPunchthroughClient : public PluginInterface
{
public:
    // False when the peer is not connected to the facilitator.
    bool OpenNAT(RakNetGUID destination, SystemAddress facilitator);
    PluginReceiveResult OnReceive(Packet* packet) override;
};

class NatTypeDetectionClient : public PluginInterface
{
public:
    void DetectNATType(SystemAddress tester);
};
