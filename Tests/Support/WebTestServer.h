#pragma once
// The web tests' HTTP server on 127.0.0.1 (Tests/Support/WebTestServer.py,
// which lists its paths), run as a child process for the test's life: it
// listens on a port the system picks and ends by itself after its lifetime
// should the test not stop it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ChildProcess;

class WebTestServer
{
public:
    struct Options
    {
        // The folder /file/<name> serves from.
        std::string root = ".";
        double lifetimeSeconds = 120.0;
        // HTTPS with this certificate and key (PEM files) when both are set.
        std::string certificateFile;
        std::string keyFile;
    };

    WebTestServer();
    explicit WebTestServer(const Options& options);
    // Plain HTTP, /file/ serving from that folder, which is deleted with
    // the server.
    explicit WebTestServer(const std::string& root);
    ~WebTestServer();
    WebTestServer(const WebTestServer&) = delete;
    WebTestServer& operator=(const WebTestServer&) = delete;

    bool Running() const { return m_Port > 0; }
    int Port() const { return m_Port; }
    // "http://127.0.0.1:<port>" (or https) followed by the path.
    std::string URL(const std::string& path) const;

    // The control paths, over a plain connection of the test's own.
    int RequestCount() const;
    std::string LastRequest() const;
    void Reset() const;
    // A plain GET of the path: the response body, or empty.
    std::string Get(const std::string& path) const;

private:
    std::unique_ptr<ChildProcess> m_Process;
    int m_Port = 0;
    bool m_TLS = false;
    std::string m_OwnedRoot;
};

// A loopback port nobody listens on (one the system just handed out and
// took back).
int UnusedLoopbackPort();

// A new empty folder under /tmp; empty when it cannot be made.
std::string MakeTemporaryWebFolder();
// Writes folder/name with the bytes; whether it could.
bool WriteWebTestFile(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes);

// The bytes /bytes?size=N serves.
std::vector<uint8_t> WebTestBytes(size_t size);

// A new key and a certificate signed by itself for the names (DNS names,
// or IP addresses when they parse as one), written as PEM files; false when
// that fails.
bool MakeSelfSignedCertificate(const std::vector<std::string>& names, const std::string& certificateFile,
                               const std::string& keyFile);
