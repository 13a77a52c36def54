#pragma once
// The outside services the networking talks to, as small programs on the
// network kit: the NAT facilitator (peers register by connecting, are known
// by GUID, and are told where to punch), the relay proxy (carries a
// client's messages to a server that registered with it, and back), and the
// connection tester (answers NAT-type questions with the type it was given,
// and reaches back to a game peer's port unless told the port is blocked),
// and the master server (a lightweight database with a table per game type:
// hosts update their row, players query the table).
// Each binds 127.0.0.1 only, runs a bounded loop and stops by itself at the
// end of its lifetime.
#include <cstdio>
#include <string>
#include <vector>

struct ServiceOptions
{
    // "facilitator", "proxy", "tester" or "master".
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
    // Master server: the password database requests must carry (80 when
    // they do not; empty: none asked).
    std::string databasePassword;
    // Master server: every request is answered with a redirect (201) to
    // these ports on 127.0.0.1 instead (0: no redirect).
    unsigned short redirectMaster = 0;
    unsigned short redirectFacilitator = 0;
    // Master server: a message (202) to each peer before its first answer,
    // announcing messageLength bytes (-1: the text's length).
    bool sendMessage = false;
    std::string message;
    long messageLength = -1;
    // Master server: rows served with every reply besides the registered
    // ones, each well formed but for what its kind names ("valid", "ip0",
    // "ip15", "ip40", "ip176", "unterminated", "port0", "no-guid", "no-name").
    std::vector<std::string> extraRows;
    // Master server: the rows' IP cells are served as 127.0.0.1, so players
    // reach the hosts on the loopback interface only.
    bool loopbackHosts = false;
};

const double kMaximumLifetime = 600.0;

// The options from the command line; the empty text, else what is wrong.
std::string ParseServiceOptions(const std::vector<std::string>& arguments, ServiceOptions* options);
// Runs the service until its lifetime ends or stop becomes true; prints
// "ready PORT" once it listens. The exit code: 0, or 1 when it cannot start.
int RunService(const ServiceOptions& options, std::FILE* out, const volatile bool* stop);
