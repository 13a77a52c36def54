#pragma once
// The first byte of the kit's own messages. The engine reacts to these;
// the engine's own messages start at ID_USER_PACKET_ENUM.
enum KitMessageID
{
    // Kit traffic the engine ignores.
    ID_INTERNAL_PING = 1,
    ID_RPC = 11,
    ID_CONNECTION_REQUEST_ACCEPTED = 14,
    ID_CONNECTION_ATTEMPT_FAILED = 15,
    ID_ALREADY_CONNECTED = 16,
    ID_NEW_INCOMING_CONNECTION = 17,
    ID_NO_FREE_INCOMING_CONNECTIONS = 18,
    ID_DISCONNECTION_NOTIFICATION = 19,
    ID_CONNECTION_LOST = 20,
    ID_RSA_PUBLIC_KEY_MISMATCH = 21,
    ID_CONNECTION_BANNED = 22,
    ID_INVALID_PASSWORD = 23,
    ID_MODIFIED_PACKET = 26,
    ID_TIMESTAMP = 27,
    ID_PONG = 28,

    // The NAT plug-ins' own protocol: a client asks the facilitator to
    // open a path to a GUID (the 64-bit GUID follows), the facilitator
    // tells both sides where to punch (GUID, 48-bit address, initiator
    // byte), and a tester peer asks its tester for the NAT type.
    ID_NAT_PUNCHTHROUGH_REQUEST = 60,
    ID_NAT_CONNECT_AT = 61,
    ID_NAT_TYPE_DETECTION_REQUEST = 62,
    // Never on the wire: a punch attempt's end, from the kit to its plug-in.
    ID_NAT_PUNCH_ATTEMPT_ENDED = 63,

    ID_NAT_TARGET_NOT_CONNECTED = 69,
    ID_NAT_CONNECTION_TO_TARGET_LOST = 71,
    ID_NAT_PUNCHTHROUGH_FAILED = 73,
    ID_NAT_PUNCHTHROUGH_SUCCEEDED = 74,

    // The lightweight-database plug-in of the master server.
    ID_DATABASE_QUERY_REQUEST = 75,
    ID_DATABASE_UPDATE_ROW = 76,
    ID_DATABASE_REMOVE_ROW = 77,
    ID_DATABASE_QUERY_REPLY = 78,
    ID_DATABASE_UNKNOWN_TABLE = 79,
    ID_DATABASE_INCORRECT_PASSWORD = 80,

    ID_NAT_TYPE_DETECTION_RESULT = 108,

    ID_USER_PACKET_ENUM = 127,
};
