#pragma once
// The outside services the networking talks to, as small programs on the
// network kit: the NAT facilitator (peers register by connecting, are known
// by GUID, and are told where to punch), the relay proxy (carries a
// client's messages to a server that registered with it, and back), and the
// connection tester (answers NAT-type questions with the type it was given,
// and reaches back to a game peer's port unless told the port is blocked).
// Each binds 127.0.0.1 only, runs a bounded loop and stops by itself at the
// end of its lifetime.
#include <cstdio>
#include <string>
#include <vector>

struct ServiceOptions
{
    // "facilitator", "proxy" or "tester".
    std::string kind;
    unsigned short port = 0;
    // Seconds until the service stops by itself (at most kMaximumLifetime).
    double lifetime = 60.0;
    // The proxy's own password for connections to it.
    std::string password;
    // Facilitator: answer every punch-through request with 71, or send the
    // requester punching toward a silent address (73); 0 for neither.
    int fail = 0;
    // Tester: the NAT type it reports (108) and whether it reports a game
    // peer's port as blocked (254) instead of connecting to it.
    int natType = 1;
    bool portBlocked = false;
    // Proxy: how many relay ports it can hand out (0: servers get none).
    int relayPorts = 8;
};

const double kMaximumLifetime = 600.0;

// The options from the command line; the empty text, else what is wrong.
std::string ParseServiceOptions(const std::vector<std::string>& arguments, ServiceOptions* options);
// Runs the service until its lifetime ends or stop becomes true; prints
// "ready PORT" once it listens. The exit code: 0, or 1 when it cannot start.
int RunService(const ServiceOptions& options, std::FILE* out, const volatile bool* stop);
